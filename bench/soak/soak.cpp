// SPDX-License-Identifier: MIT
// Soak run: a 300-stop route of long names stepped back and forth every 200 ms while the names
// scroll, with the options dialog opened and closed now and then, for a given time. Prints the
// resident memory at intervals and says at the end whether it stayed flat. Not part of CI.
//   ved4-soak [--minutes M=60] [--step-ms 200] [--start-wait-ms 100] [--dialog-every-s 10]
//             [--report-every-s 10] [--no-speech]
#include <QApplication>
#include <QElapsedTimer>
#include <QPushButton>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "BenchRoute.h"
#include "app/Windows.h"
#include "base/AppInfo.h"
#include "base/MsgBox.h"
#include "core/DataIo.h"
#include "core/Form1.h"
#include "core/frmCtl.h"
#include "display/ChimeiCtl_C2.h"
#include "settings/frmOption.h"

namespace {

struct Options
{
    double minutes = 60;
    int stepMs = 200;
    int startWaitMs = 100;
    int dialogEveryS = 10;
    int reportEveryS = 10;
    bool speech = true;
};

Options parse(int argc, char **argv)
{
    Options o;
    for (int i = 1; i < argc; ++i) {
        auto next = [&] { return i + 1 < argc ? argv[++i] : "0"; };
        if (!std::strcmp(argv[i], "--minutes"))
            o.minutes = std::atof(next());
        else if (!std::strcmp(argv[i], "--step-ms"))
            o.stepMs = std::max(1, std::atoi(next()));
        else if (!std::strcmp(argv[i], "--start-wait-ms"))
            o.startWaitMs = std::max(0, std::atoi(next()));
        else if (!std::strcmp(argv[i], "--dialog-every-s"))
            o.dialogEveryS = std::max(1, std::atoi(next()));
        else if (!std::strcmp(argv[i], "--report-every-s"))
            o.reportEveryS = std::max(1, std::atoi(next()));
        else if (!std::strcmp(argv[i], "--no-speech"))
            o.speech = false;
        else {
            std::fprintf(stderr, "usage: ved4-soak [--minutes M] [--step-ms N] [--start-wait-ms N] "
                                 "[--dialog-every-s N] [--report-every-s N] [--no-speech]\n");
            std::exit(2);
        }
    }
    return o;
}

struct Sample
{
    double seconds;
    double rssMiB;
};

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
        if (m_inDialog || DataIo::StopCount <= 0)
            return;
        if (DataIo::CurStop >= DataIo::StopCount - 1 && m_direction == 1) {
            m_direction = 0;
            ++m_turns;
        } else if (DataIo::CurStop == 0 && m_direction == 0) {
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
                    m_steps, m_turns, m_dialogs, DataIo::CurStop + 1);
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

    // A name that fits ends the scroll cycle, and with it the route setting in main. The end may
    // come inside a display update that then shows its own long name again, so the short name is
    // shown until no cycle runs.
    void stopScrolling()
    {
        if (m_chimei->isScrolling())
            m_chimei->SetChimei(QStringLiteral("終了"));
        else
            m_stopper.stop();
    }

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
