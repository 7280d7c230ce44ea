// SPDX-License-Identifier: MIT
#pragma once

// The automatic trip (自動運行): the control panel's toggle chkAutoTrip, and `ved4 --auto`. While it
// is on, every route setting starts a trip that steps the display by itself, every N seconds
// (default 20) or at the route's own timings (<route>times.json, written by ved4-hy3 from-gtfs),
// and ends at the last stop; the toggle stays on for the next route. When the route's
// announcements are loaded, each step is the announcement button 送り (its sound, the speech, then
// the step), so the stop is announced before the display moves; otherwise it is データ送り.
//
// The driver always wins: a step by hand (データ送り / データ戻し, the announcement buttons, or their
// keys) switches it off; a route setting ends the running trip (and, the toggle on, starts the
// new route's). While the driver's click on any control-panel button runs, and while a modal box
// is open or stepping is refused (the display cleared, the options dialog open), no step happens:
// it follows as soon as it can.

#include <QList>
#include <QObject>
#include <QString>

#include <functional>
#include <memory>
#include <optional>

class frmCtl;
class QAbstractButton;
class QCheckBox;

class AutoTrip : public QObject
{
    Q_OBJECT

public:
    // How fast a trip goes: a fixed wait between stops, or the route's timings sped up.
    struct Pace
    {
        bool timetable = false;
        double seconds = 20; // between two stops, when not timetable
        double speedup = 1;  // timetable seconds are divided by this
        bool operator==(const Pace &) const = default;
    };
    // "SECONDS" (1 to 3600), "gtfs" or "gtfs:SPEEDUP" (0.001 to 1000), as `--auto` takes it; the
    // message names the option it came with.
    static std::optional<Pace> parsePace(const QString &text, QString *error,
                                         const QString &option = QStringLiteral("--auto"));

    // Where the route set now keeps its timings (<route>times.json beside the fare data file),
    // whether the file is there or not.
    QString timesFile() const;

    // The seconds between stops of a times file for a route of stopCount stops; empty when the
    // file is missing, damaged, made for another number of stops or holds a step longer than
    // kLongestStepSeconds.
    static QList<double> readTimes(const QString &path, int stopCount);

    // The shortest wait, so that a step of 0 seconds in a timetable still shows.
    static constexpr int kShortestStepMs = 1000;
    // The longest step a times file may hold, and the longest wait a timetable makes: ten hours.
    static constexpr double kLongestStepSeconds = 36000;
    // A timetable's wait of that many seconds (sped up; any number, infinite too) in milliseconds,
    // from kShortestStepMs to kLongestStepSeconds.
    static int stepMs(double seconds);

    // The wait before a step. Live it is a precise timer on the machine's clock; a recording,
    // whose clock moves only frame by frame, gives one that keeps to its own time.
    class Timer
    {
    public:
        virtual ~Timer() = default;
        // Calls due once, ms from now, in place of any wait in progress.
        virtual void start(int ms, std::function<void()> due) = 0;
        virtual void stop() = 0;
        virtual bool isActive() const = 0;
        virtual int remainingMs() const = 0;
    };

    explicit AutoTrip(frmCtl *ctl);
    ~AutoTrip() override;

    // Replaces the timer (before a trip starts).
    void setTimer(std::unique_ptr<Timer> timer);

    QCheckBox *toggle() const { return m_toggle; }
    void setPace(const Pace &pace);
    Pace pace() const { return m_pace; }

    // As the toggle does: on starts a trip at once when a route is set (else at the next route
    // setting); off ends it.
    void setOn(bool on);
    bool isOn() const { return m_on; }
    // A trip is under way (a step is due).
    bool isRunning() const { return m_running; }
    // The wait before the step from the current stop, in milliseconds.
    int waitMs() const;
    // The wait before the step from stop `from` (0-based) of the trip under way.
    int waitFrom(int from) const;

Q_SIGNALS:
    // A step of the trip begins, from the stop shown (0-based).
    void stepping(int fromStop);

private:
    void startTrip();
    void setOff();
    void schedule(int ms);
    void tick();
    void step();
    bool tapeUsable() const;
    bool blocked() const;
    void watch(QAbstractButton *button);
    void suspend();
    void resume();
    void clicked(QAbstractButton *button);
    void describe();

    frmCtl *m_ctl;
    QCheckBox *m_toggle = nullptr;
    std::unique_ptr<Timer> m_timer;
    Pace m_pace;
    QList<double> m_times; // the route's timings, when the pace follows them and it has them
    bool m_on = false;
    bool m_running = false;
    bool m_settingOff = false; // started, its opening words not yet said
    quint64 m_trip = 0;        // counts the trips begun and ended, to notice one ended inside a step
    bool m_suspended = false;
    int m_remainingMs = 0;
};
