// SPDX-License-Identifier: MIT
#include "core/AutoTrip.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QTimer>

#include <algorithm>
#include <cmath>

#include "base/FileLookup.h"
#include "core/DataIo.h"
#include "core/OptionsView.h"
#include "core/Windows.h"
#include "core/frmCtl.h"
#include "route/RouteExtras.h"
#include "sound/mdlM_Tape.h"

namespace {

// How soon a step that could not be made (a box open, the display cleared) is tried again.
constexpr int kRetryMs = 250;

constexpr double kMaxSeconds = 3600;
constexpr double kMaxSpeedup = 1000;
// A thousandth: slower would stretch a timetable's step past any wait.
constexpr double kMinSpeedup = 0.001;

class MachineTimer final : public AutoTrip::Timer
{
public:
    MachineTimer()
    {
        m_timer.setSingleShot(true);
        m_timer.setTimerType(Qt::PreciseTimer);
        QObject::connect(&m_timer, &QTimer::timeout, &m_timer, [this] {
            // A copy: the call may start the timer again with another function.
            const std::function<void()> due = m_due;
            if (due)
                due();
        });
    }
    void start(int ms, std::function<void()> due) override
    {
        m_due = std::move(due);
        m_timer.start(ms);
    }
    void stop() override { m_timer.stop(); }
    bool isActive() const override { return m_timer.isActive(); }
    int remainingMs() const override { return m_timer.remainingTime(); }

private:
    QTimer m_timer;
    std::function<void()> m_due;
};

} // namespace

std::optional<AutoTrip::Pace> AutoTrip::parsePace(const QString &text, QString *error, const QString &option)
{
    Pace pace;
    bool ok = false;
    const QString t = text.trimmed();
    if (t == QLatin1String("gtfs") || t.startsWith(QLatin1String("gtfs:"))) {
        pace.timetable = true;
        if (t.startsWith(QLatin1String("gtfs:"))) {
            pace.speedup = t.mid(5).toDouble(&ok);
            if (!ok || !(pace.speedup >= kMinSpeedup) || pace.speedup > kMaxSpeedup) {
                if (error)
                    *error = QStringLiteral("the speed-up of gtfs:SPEEDUP must be a number from %1 to %2, not \"%3\"")
                                 .arg(kMinSpeedup)
                                 .arg(kMaxSpeedup)
                                 .arg(t.mid(5));
                return std::nullopt;
            }
        }
        return pace;
    }
    pace.seconds = t.toDouble(&ok);
    if (!ok || !(pace.seconds >= 1) || pace.seconds > kMaxSeconds) {
        if (error)
            *error = QStringLiteral("%1 takes the seconds between stops (1 to %2), gtfs or gtfs:SPEEDUP, not \"%3\"")
                         .arg(option)
                         .arg(kMaxSeconds)
                         .arg(text);
        return std::nullopt;
    }
    return pace;
}

QString AutoTrip::timesFile() const
{
    const QString folder = DataIo::normaliseFolder(Windows::options()->fareDataFolder());
    return folder + DataIo::fareFileName(m_ctl->route().RouteNo) + QStringLiteral("times.json");
}

QList<double> AutoTrip::readTimes(const QString &path, int stopCount)
{
    if (path.isEmpty())
        return {};
    const std::optional<RouteTimes> times = RouteTimes::read(path, nullptr);
    if (!times)
        return {};
    // One entry per step: a file made for another route, or another version of this one, is not used.
    const QList<double> &seconds = times->seconds;
    if (seconds.size() != stopCount - 1 || seconds.isEmpty())
        return {};
    for (double v : seconds) {
        if (!(v >= 0) || v > kLongestStepSeconds)
            return {};
    }
    return seconds;
}

AutoTrip::AutoTrip(frmCtl *ctl) : QObject(ctl), m_ctl(ctl), m_timer(std::make_unique<MachineTimer>())
{
    m_toggle = new QCheckBox(tr("自動運行"), ctl);
    m_toggle->setObjectName(QStringLiteral("chkAutoTrip"));
    m_toggle->setGeometry(236, 164, 74, 22);
    // The look of the other push-button toggles of the panel.
    m_toggle->setStyleSheet(ctl->Check1->styleSheet());
    connect(m_toggle, &QCheckBox::clicked, this, [this](bool on) { setOn(on); });

    for (QAbstractButton *button : ctl->findChildren<QAbstractButton *>())
        if (button != m_toggle)
            watch(button);
    // Not on the リセット button's click: that returns only once a first name that scrolls is
    // stopped, which the trip's own step would do.
    connect(ctl, &frmCtl::routeSet, this, [this] { setOn(m_on); });
    describe();
}

AutoTrip::~AutoTrip() = default;

void AutoTrip::setTimer(std::unique_ptr<Timer> timer)
{
    m_timer->stop();
    m_timer = std::move(timer);
}

void AutoTrip::setPace(const Pace &pace)
{
    m_pace = pace;
    describe();
}

void AutoTrip::setOn(bool on)
{
    ++m_trip;
    m_on = on;
    m_toggle->setChecked(on);
    m_timer->stop();
    m_running = false;
    m_suspended = false;
    m_settingOff = false;
    if (on && m_ctl->route().StopCount > 0)
        startTrip();
}

void AutoTrip::startTrip()
{
    m_times.clear();
    if (m_pace.timetable)
        m_times = readTimes(FileLookup::find(timesFile()), m_ctl->route().StopCount);
    m_running = m_ctl->route().CurStop < m_ctl->route().StopCount - 1;
    describe();
    if (!m_running)
        return;
    // It sets off once the route's stop is shown: a route setting starts the trip before that.
    m_settingOff = true;
    schedule(0);
}

void AutoTrip::setOff()
{
    m_settingOff = false;
    // The tape's opening words (those that move no stop) are said as the trip sets off.
    if (tapeUsable() && m_ctl->tape().AnnounceIndex() == 0) {
        while (tapeUsable() && m_ctl->tape().StepFlag(m_ctl->tape().AnnounceIndex() + 1) != 1)
            m_ctl->tape().cmdTapeNext_Click();
    }
    schedule(waitMs());
}

int AutoTrip::waitMs() const
{
    return waitFrom(m_ctl->route().CurStop);
}

int AutoTrip::waitFrom(int from) const
{
    if (!m_pace.timetable)
        return qMax(1, int(std::lround(m_pace.seconds * 1000)));
    // Without timings of its own the route goes at the usual pace.
    const double seconds = (from >= 0 && from < m_times.size()) ? m_times.at(from) / m_pace.speedup : Pace().seconds;
    return stepMs(seconds);
}

int AutoTrip::stepMs(double seconds)
{
    // Bounded as a double: a step too long for an int would wrap to a short one.
    const double ms = std::isnan(seconds) ? kShortestStepMs : seconds * 1000;
    return int(std::lround(std::clamp(ms, double(kShortestStepMs), kLongestStepSeconds * 1000)));
}

void AutoTrip::schedule(int ms)
{
    if (m_suspended) {
        m_remainingMs = ms;
        return;
    }
    m_timer->start(ms, [this] { tick(); });
}

bool AutoTrip::tapeUsable() const
{
    return m_ctl->grpM_Tape->isEnabled() && m_ctl->cmdTapeNext->isEnabled() &&
           m_ctl->tape().AnnounceIndex() < m_ctl->tape().AnnounceCount();
}

bool AutoTrip::blocked() const
{
    return QApplication::activeModalWidget() != nullptr || !m_ctl->Command2(1)->isEnabled();
}

void AutoTrip::tick()
{
    if (!m_running)
        return;
    if (blocked()) {
        schedule(kRetryMs);
        return;
    }
    if (m_settingOff) {
        setOff();
        return;
    }
    // The next step is due from this one's start, and is set going first: a long name scrolls
    // inside this step's SetChimei until the next step's name stops it, and a sound played to its
    // end is part of the wait.
    const int from = m_ctl->route().CurStop;
    if (from + 1 < m_ctl->route().StopCount - 1)
        schedule(waitFrom(from + 1));
    else
        m_running = false; // this step reaches the end; the toggle stays on for the next route
    step();
}

void AutoTrip::step()
{
    const qint16 from = m_ctl->route().CurStop;
    const quint64 trip = m_trip;
    Q_EMIT stepping(from);
    // The tape's 送り until one of its entries moves the display: the stop is announced first.
    for (int guard = m_ctl->tape().AnnounceCount(); guard > 0 && m_ctl->route().CurStop == from && tapeUsable();
         --guard)
        m_ctl->tape().cmdTapeNext_Click();
    // Unless the driver took over meanwhile.
    if (m_ctl->route().CurStop == from && trip == m_trip)
        m_ctl->Command2_Click(1);
}

// The driver's click on a control-panel button: nothing steps by itself while its handler runs,
// and what it was decides what the trip does next.
void AutoTrip::watch(QAbstractButton *button)
{
    connect(button, &QAbstractButton::pressed, this, &AutoTrip::suspend);
    connect(button, &QAbstractButton::released, this, [this] {
        // Let go away from the button (still held): no click follows.
        if (QGuiApplication::mouseButtons() != Qt::NoButton)
            resume();
    });
    connect(button, &QAbstractButton::clicked, this, [this, button] { clicked(button); });
}

void AutoTrip::suspend()
{
    if (m_suspended)
        return;
    m_suspended = true;
    m_remainingMs = m_timer->isActive() ? m_timer->remainingMs() : kRetryMs;
    m_timer->stop();
}

void AutoTrip::resume()
{
    if (!m_suspended)
        return;
    m_suspended = false;
    if (m_running)
        m_timer->start(qMax(0, m_remainingMs), [this] { tick(); });
}

void AutoTrip::clicked(QAbstractButton *button)
{
    const bool handStep = button == m_ctl->Command2(0) || button == m_ctl->Command2(1) ||
                          button == m_ctl->cmdTapeNext || button == m_ctl->cmdTapeBack;
    if (handStep && m_on) {
        setOn(false);
        return;
    }
    // A route setting that went through has started its trip already (routeSet); a refused one
    // leaves the trip under way where it was.
    resume();
}

void AutoTrip::describe()
{
    QString tip;
    if (!m_pace.timetable)
        tip = tr("%1 秒ごとに停留所を送ります").arg(m_pace.seconds);
    else if (m_running && m_times.isEmpty())
        tip = tr("この系統には時刻（times.json）がないため %1 秒ごとに送ります").arg(Pace().seconds);
    else
        tip = tr("系統の時刻（times.json）に合わせて %1 倍速で送ります").arg(m_pace.speedup);
    m_toggle->setToolTip(tr("自動運行: %1。手で送るか戻すと止まります").arg(tip));
}
