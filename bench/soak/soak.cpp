// SPDX-License-Identifier: MIT
// Soak runs. Prints the resident memory as it goes and says at the end whether it stayed flat.
// The timed run: a 300-stop route of long names stepped back and forth every 200 ms while the
// names scroll, with the options dialog opened and closed now and then, for a given time.
//   ved4-soak [--minutes M=60] [--step-ms 200] [--start-wait-ms 100] [--dialog-every-s 10]
//             [--report-every-s 10] [--no-speech]
// A day of service: sample route 21 and its announcements, 1,920 steps back and forth (sixteen
// hours at one step every 30 s, compressed to one every --step-ms), each the tape's "送り" or
// "戻し" (its chime, MP3; its announcement spoken; the display step with its step sound, WAV) and
// a keypad key's sound (MIDI); the options dialog opened every 100 steps. Flat: the growth after
// the warm-up stays within --limit-mib. The resident memory is
// read after every step (the heap trimmed first); the growth counts from the end of the warm-up.
//   ved4-soak --day [--steps 1920] [--step-ms 100] [--warm-up 250] [--dialog-every 100]
//                   [--limit-mib 1] [--csv FILE]
#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTimer>

#include <malloc.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "BenchRoute.h"
#include "app/Windows.h"
#include "base/AppInfo.h"
#include "core/DataIo.h"
#include "core/Form1.h"
#include "core/frmCtl.h"
#include "display/ChimeiCtl_C2.h"
#include "settings/frmOption.h"
#include "sound/mdlM_Tape.h"
#include "sound/mdlSndAPI.h"
#include "supportlib/MsgBox.h"

namespace {

struct Options
{
    double minutes = 60;
    int stepMs = 200;
    int startWaitMs = 100;
    int dialogEveryS = 10;
    int reportEveryS = 10;
    bool speech = true;
    // A day of service.
    bool day = false;
    int steps = 1920;
    int warmUp = 250;
    int dialogEverySteps = 100;
    double limitMiB = 1.0;
    QString csv;
};

Options parse(int argc, char **argv)
{
    Options o;
    bool stepGiven = false;
    for (int i = 1; i < argc; ++i) {
        auto next = [&] { return i + 1 < argc ? argv[++i] : "0"; };
        if (!std::strcmp(argv[i], "--minutes"))
            o.minutes = std::atof(next());
        else if (!std::strcmp(argv[i], "--step-ms")) {
            o.stepMs = std::max(1, std::atoi(next()));
            stepGiven = true;
        } else if (!std::strcmp(argv[i], "--start-wait-ms"))
            o.startWaitMs = std::max(0, std::atoi(next()));
        else if (!std::strcmp(argv[i], "--dialog-every-s"))
            o.dialogEveryS = std::max(1, std::atoi(next()));
        else if (!std::strcmp(argv[i], "--report-every-s"))
            o.reportEveryS = std::max(1, std::atoi(next()));
        else if (!std::strcmp(argv[i], "--no-speech"))
            o.speech = false;
        else if (!std::strcmp(argv[i], "--day"))
            o.day = true;
        else if (!std::strcmp(argv[i], "--steps"))
            o.steps = std::max(1, std::atoi(next()));
        else if (!std::strcmp(argv[i], "--warm-up"))
            o.warmUp = std::max(0, std::atoi(next()));
        else if (!std::strcmp(argv[i], "--dialog-every"))
            o.dialogEverySteps = std::max(1, std::atoi(next()));
        else if (!std::strcmp(argv[i], "--limit-mib"))
            o.limitMiB = std::atof(next());
        else if (!std::strcmp(argv[i], "--csv"))
            o.csv = QString::fromLocal8Bit(next());
        else {
            std::fprintf(stderr, "usage: ved4-soak [--minutes M] [--step-ms N] [--start-wait-ms N] "
                                 "[--dialog-every-s N] [--report-every-s N] [--no-speech]\n"
                                 "       ved4-soak --day [--steps N] [--step-ms N] [--warm-up N] [--dialog-every N] "
                                 "[--limit-mib M] [--csv FILE]\n");
            std::exit(2);
        }
    }
    if (o.day && !stepGiven)
        o.stepMs = 100;
    return o;
}

struct Sample
{
    double seconds;
    double rssMiB;
};

// A name that fits ends the scroll cycle, and with it the route setting in main. The end may come
// inside a display update that then shows its own long name again, so the short name is shown
// (stopper ticking) until no cycle runs.
void stopScrollingWith(ChimeiCtl_C2 *chimei, QTimer &stopper)
{
    if (chimei->isScrolling())
        chimei->SetChimei(QStringLiteral("終了"));
    else
        stopper.stop();
}

// The run: a step every stepMs, the options dialog every dialogEveryS, a memory sample every
// reportEveryS, and at the end the short name that stops the scroll cycle.
class Soak
{
public:
    Soak(const Options &o, frmCtl *ctl, ChimeiCtl_C2 *chimei) : m_o(o), m_ctl(ctl), m_chimei(chimei)
    {
        every(m_step, o.stepMs, [this] { step(); });
        every(m_dialog, o.dialogEveryS * 1000, [this] { openDialog(); });
        every(m_reporter, o.reportEveryS * 1000, [this] { report(); });
        every(m_stopper, 100, [this] { stopScrolling(); });
        m_end.setSingleShot(true);
        every(m_end, int(o.minutes * 60000), [this] { end(); });
    }

    void start()
    {
        std::printf("soak: 300 stops of 24-character names, a step every %d ms, start wait %d ms, options dialog "
                    "every %d s, %.1f minutes, speech %s\n",
                    m_o.stepMs, m_o.startWaitMs, m_o.dialogEveryS, m_o.minutes, m_o.speech ? "on" : "off");
        m_clock.start();
        report();
        m_step.start();
        m_dialog.start();
        m_reporter.start();
        m_end.start();
    }

    bool running() const { return !m_ending || m_stopper.isActive(); }
    qsizetype samples() const { return m_samples.size(); }

    // Flat: after the first minute (caches, fonts, the speech engine's dictionary) the resident
    // memory grows by less than 5 MiB and 5 %.
    bool verdict(long boxes) const
    {
        double warm = m_samples.back().rssMiB, peak = 0;
        for (auto s = m_samples.rbegin(); s != m_samples.rend(); ++s) {
            if (s->seconds >= 60)
                warm = s->rssMiB; // ends at the first sample of the second minute
            peak = std::max(peak, s->rssMiB);
        }
        const double last = m_samples.back().rssMiB;
        const double growth = last - warm;
        const bool flat = growth < 5.0 && growth < warm * 0.05;
        std::printf("soak done: %ld steps, %ld turns, %ld dialogs, %ld message boxes; rss after the first minute "
                    "%.1f MiB, at the end %.1f MiB, peak %.1f MiB: %s\n",
                    m_steps, m_turns, m_dialogs, boxes, warm, last, peak, flat ? "flat" : "GROWING");
        return flat;
    }

private:
    template <typename F> void every(QTimer &timer, int ms, F f)
    {
        timer.setInterval(ms);
        QObject::connect(&timer, &QTimer::timeout, f);
    }

    // Back and forth along the route, turning at its ends.
    void step()
    {
        if (m_inDialog || Windows::ctl()->route().StopCount <= 0)
            return;
        if (Windows::ctl()->route().CurStop >= Windows::ctl()->route().StopCount - 1 && m_direction == 1) {
            m_direction = 0;
            ++m_turns;
        } else if (Windows::ctl()->route().CurStop == 0 && m_direction == 0) {
            m_direction = 1;
            ++m_turns;
        }
        ++m_steps;
        m_ctl->Command2_Click(m_direction);
    }

    // "設定..." on the control panel, closed with its "OK" (its only way out) a second later.
    void openDialog()
    {
        if (m_inDialog)
            return;
        m_inDialog = true;
        ++m_dialogs;
        QTimer::singleShot(1000, m_ctl, [] {
            frmOption *opt = Windows::option();
            if (opt && opt->isVisible())
                opt->Command4->click();
        });
        m_ctl->Command4->click();
        m_inDialog = false;
    }

    void report()
    {
        const Sample s{m_clock.nsecsElapsed() / 1e9, BenchRoute::residentMiB()};
        m_samples.push_back(s);
        std::printf("%8.0f s  rss %7.1f MiB  steps %6ld  turns %4ld  dialogs %4ld  row %3d\n", s.seconds, s.rssMiB,
                    m_steps, m_turns, m_dialogs, Windows::ctl()->route().CurStop + 1);
        std::fflush(stdout);
    }

    void end()
    {
        m_ending = true;
        m_step.stop();
        m_dialog.stop();
        m_reporter.stop();
        report();
        m_stopper.start();
    }

    void stopScrolling() { stopScrollingWith(m_chimei, m_stopper); }

    const Options m_o;
    frmCtl *m_ctl;
    ChimeiCtl_C2 *m_chimei;
    QElapsedTimer m_clock;
    std::vector<Sample> m_samples;
    long m_steps = 0, m_dialogs = 0, m_turns = 0;
    int m_direction = 1;
    bool m_inDialog = false;
    bool m_ending = false;
    QTimer m_step, m_dialog, m_reporter, m_stopper, m_end;
};

// Resident memory with the heap's free pages handed back first, so that a reading shows what is
// held, not what malloc keeps for later.
double heldMiB()
{
    malloc_trim(0);
    return BenchRoute::residentMiB();
}

// A day of service on the sample route: every step is one press of the tape's "送り" or "戻し"
// (turning at the tape's ends) and one keypad key's sound; every 100th step the options dialog
// is opened and closed with its "OK".
class DaySoak
{
public:
    DaySoak(const Options &o, frmCtl *ctl, ChimeiCtl_C2 *chimei) : m_o(o), m_ctl(ctl), m_chimei(chimei)
    {
        // Started again at every step: a new timer can fire inside a scroll cycle that the step
        // before left running, a repeating one not inside its own call.
        m_step.setSingleShot(true);
        m_step.setInterval(o.stepMs);
        QObject::connect(&m_step, &QTimer::timeout, [this] { step(); });
        m_stopper.setInterval(100);
        QObject::connect(&m_stopper, &QTimer::timeout, [this] { stopScrolling(); });
    }

    // Steps start once route setting has loaded the route; it may show a long name and come back
    // only when a later name ends its scroll cycle, so the steps run inside it.
    void start() { m_step.start(); }

    bool running() const { return m_step.isActive() || m_stopper.isActive(); }
    bool started() const { return m_steps > 0; }

    // Flat: from the end of the warm-up to the last step the held memory grows by at most the limit.
    // True when it stayed flat, every step ran and no message box came up.
    bool verdict(long boxes) const
    {
        if (m_rss.empty()) {
            std::printf("day done: no step ran\n");
            return false;
        }
        const double warm = m_rss.at(std::min<size_t>(size_t(m_o.warmUp), m_rss.size() - 1));
        const double last = m_rss.back();
        const double peak = *std::max_element(m_rss.begin(), m_rss.end());
        // Least squares over the steps after the warm-up: the growth per step.
        double n = 0, sx = 0, sy = 0, sxx = 0, sxy = 0;
        for (size_t i = size_t(m_o.warmUp); i < m_rss.size(); ++i) {
            n += 1;
            sx += double(i);
            sy += m_rss[i];
            sxx += double(i) * double(i);
            sxy += double(i) * m_rss[i];
        }
        const double slope = n > 1 ? (n * sxy - sx * sy) / (n * sxx - sx * sx) : 0;
        const bool flat = last - warm <= m_o.limitMiB;
        const bool whole = m_steps == m_o.steps && boxes == 0;
        std::printf("day done: %ld steps, %ld turns, %ld dialogs, %ld sounds, %ld announcements, %ld message boxes "
                    "in %.0f s, steps nested %d deep at most\n",
                    m_steps, m_turns, m_dialogs, m_sounds, m_spoken, boxes, m_clock.elapsed() / 1000.0, m_maxDepth);
        std::printf("rss before %.2f MiB, after the warm-up (step %d) %.2f MiB, at the end %.2f MiB, peak %.2f MiB; "
                    "growth after the warm-up %.3f MiB (%.3f KiB per step): %s\n",
                    m_before, m_o.warmUp, warm, last, peak, last - warm, slope * 1024, flat ? "flat" : "GROWING");
        // Before the leak checker's report at exit, which ends the process without flushing.
        std::fflush(stdout);
        // A message box says a step went wrong (a route refused, a file unreadable).
        return flat && whole;
    }

    void writeCsv(const QString &path) const
    {
        QFile f(path);
        if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
            std::printf("cannot write %s\n", qPrintable(path));
            return;
        }
        f.write("step,rss_mib\n");
        for (size_t i = 0; i < m_rss.size(); ++i)
            f.write(QByteArray::number(qulonglong(i)) + ',' + QByteArray::number(m_rss[i], 'f', 4) + '\n');
    }

private:
    void step()
    {
        if (m_steps < m_o.steps)
            m_step.start();
        // A step runs inside the scroll cycle a step before left running (depth 2), never inside
        // the event pass of a step that has not reached its name: there it would start a cycle of
        // its own and hold every later step, and a step slower than the interval would nest
        // without end.
        const bool nestable = m_depth == 0 || (m_depth == 1 && m_chimei->isScrolling());
        if (m_inDialog || !nestable || Windows::ctl()->route().StopCount <= 0 ||
            Windows::ctl()->tape().AnnounceCount() < 2)
            return;
        ++m_depth;
        m_maxDepth = std::max(m_maxDepth, m_depth);
        struct Leave
        {
            int &depth;
            ~Leave() { --depth; }
        } leave{m_depth};
        if (m_steps == 0) {
            m_before = heldMiB();
            std::printf(
                "day of service: route 21, %d stops, %d tape entries, %d steps, one every %d ms, warm-up %d "
                "steps, options dialog every %d steps, speech %s\nrss after start-up and route setting %.2f MiB\n",
                Windows::ctl()->route().StopCount, Windows::ctl()->tape().AnnounceCount(), m_o.steps, m_o.stepMs,
                m_o.warmUp, m_o.dialogEverySteps, Windows::ctl()->tape().Engine() ? "on" : "off", m_before);
            m_clock.start();
        }
        if (m_steps >= m_o.steps) {
            m_stopper.start();
            return;
        }
        // Counted at once: a step nested inside this one sees it.
        const long number = ++m_steps;
        const int index = Windows::ctl()->tape().AnnounceIndex();
        if (m_forward && index >= Windows::ctl()->tape().AnnounceCount()) {
            m_forward = false;
            ++m_turns;
        } else if (!m_forward && index <= 1) {
            m_forward = true;
            ++m_turns;
        }
        // The chime and the announcement, and the display step with its step sound.
        if (m_forward)
            Windows::ctl()->tape().cmdTapeNext_Click();
        else
            Windows::ctl()->tape().cmdTapeBack_Click();
        if (Windows::ctl()->tape().AnnounceIndex() != index) {
            m_sounds += 2;
            ++m_spoken;
        }
        // A keypad key sounds on S1 as the keys do.
        mdlSndAPI::PlaySnd(Windows::option()->soundFile(1), QStringLiteral("S1"), 0, 0);
        ++m_sounds;
        if (number % m_o.dialogEverySteps == 0)
            openDialog();
        m_rss.push_back(heldMiB());
        if (number % 100 == 0 || number == m_o.steps) {
            std::printf("%8.1f s  step %5ld  rss %8.2f MiB  row %3d  tape %2d\n", m_clock.elapsed() / 1000.0, number,
                        m_rss.back(), Windows::ctl()->route().CurStop + 1, Windows::ctl()->tape().AnnounceIndex());
            std::fflush(stdout);
        }
    }

    // "設定..." on the control panel, closed with its "OK" soon after.
    void openDialog()
    {
        m_inDialog = true;
        ++m_dialogs;
        QTimer::singleShot(std::max(50, m_o.stepMs), m_ctl, [] {
            frmOption *opt = Windows::option();
            if (opt && opt->isVisible())
                opt->Command4->click();
        });
        m_ctl->Command4->click();
        m_inDialog = false;
    }

    void stopScrolling() { stopScrollingWith(m_chimei, m_stopper); }

    const Options m_o;
    frmCtl *m_ctl;
    ChimeiCtl_C2 *m_chimei;
    QElapsedTimer m_clock;
    QTimer m_step, m_stopper;
    std::vector<double> m_rss{}; // after step i + 1
    double m_before = 0;
    long m_steps = 0, m_turns = 0, m_dialogs = 0, m_sounds = 0, m_spoken = 0;
    int m_depth = 0, m_maxDepth = 0;
    bool m_forward = true;
    bool m_inDialog = false;
};

// The options a day of service runs with, set in the options dialog as the operator sets them:
// the sample routes, every sound asynchronous, the step sound on every step.
void setDayOptions(frmOption *opt)
{
    const QString routes = QStringLiteral(VED4_SAMPLE_ROUTES);
    const QString sounds = QStringLiteral(VED4_SOURCE_ROOT "/data/sounds/");
    opt->Text2(0)->setText(routes);
    opt->Text2(1)->setText(routes);
    opt->txtSelectSound(1)->setText(sounds + QStringLiteral("chime-glocken.mid")); // keypad keys
    for (int i = 3; i <= 6; ++i)                                                   // the tape's chimes
        opt->txtSelectSound(i)->setText(sounds + QStringLiteral("chime3.mp3"));
    opt->txtSelectSound(7)->setText(sounds + QStringLiteral("chime.wav")); // the step sound
    opt->Option2(0)->setChecked(true);                                     // step sound on every step
    opt->Option6(1)->setChecked(true);                                     // not synchronous
    opt->Option7(1)->setChecked(true);                                     // the tape's chime neither
}

bool runDay(const Options &o, long &boxes)
{
    setDayOptions(Windows::option());
    DaySoak soak(o, Windows::ctl(), Windows::form1()->ChimeiCtl);
    soak.start();
    if (!BenchRoute::setRoute(QStringLiteral(VED4_SAMPLE_ROUTES), QStringLiteral("21")) && !soak.started()) {
        std::printf("route setting refused route 21 in %s\n", VED4_SAMPLE_ROUTES);
        return false;
    }
    if (Windows::ctl()->tape().AnnounceCount() < 2 && !soak.started()) {
        std::printf("no announcements for route 21\n");
        return false;
    }
    while (soak.running())
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    if (!o.csv.isEmpty())
        soak.writeCsv(o.csv);
    return soak.verdict(boxes);
}

} // namespace

int main(int argc, char **argv)
{
    const Options o = parse(argc, argv);
    // On the X server when there is one (xvfb-run), else offscreen.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM") && qEnvironmentVariableIsEmpty("DISPLAY"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QApplication::setQuitOnLastWindowClosed(false);
    AppInfo::installFontSubstitutions();

    // Every message box is counted and answered, so none can hold the run.
    long boxes = 0;
    MsgBox::setHook([&boxes](const MsgBox::Request &r) {
        ++boxes;
        std::printf("message box: %s\n", qPrintable(r.text));
        return QMessageBox::Ok;
    });

    if (o.day) {
        BenchRoute::startWindows(o.speech);
        const bool flat = runDay(o, boxes);
        BenchRoute::stopWindows();
        return flat ? 0 : 1;
    }

    QTemporaryDir dir;
    BenchRoute::writeRoute(dir.path(), QStringLiteral("300"), BenchRoute::stops(300, 24));
    BenchRoute::startWindows(o.speech);
    frmCtl *ctl = Windows::ctl();
    ChimeiCtl_C2 *chimei = Windows::form1()->ChimeiCtl;
    // The operator's "ｽｸﾛｰﾙ間隔" (start wait) scroll bar, then the display itself in case the
    // bar does not reach it.
    ctl->HScroll1(1)->setValue(o.startWaitMs);
    chimei->setScrollStartWait(o.startWaitMs);

    Soak soak(o, ctl, chimei);
    soak.start();
    // Route setting shows the first long name, whose scroll cycle runs until the end timer.
    if (!BenchRoute::setRoute(dir.path(), QStringLiteral("300")) && soak.samples() < 2) {
        std::printf("route setting refused the route\n");
        return 1;
    }
    // Route setting may come back before the end (a cycle that ended by itself): keep running.
    while (soak.running())
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);

    const bool flat = soak.verdict(boxes);
    BenchRoute::stopWindows();
    return flat ? 0 : 1;
}
