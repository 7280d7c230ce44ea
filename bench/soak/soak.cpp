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

    QElapsedTimer clock;
    clock.start();
    std::vector<Sample> samples;
    long steps = 0, dialogs = 0, turns = 0;
    int direction = 1;
    bool inDialog = false;

    QTimer step;
    step.setInterval(o.stepMs);
    QObject::connect(&step, &QTimer::timeout, [&] {
        if (inDialog || DataIo::StopCount <= 0)
            return;
        if (DataIo::CurStop >= DataIo::StopCount - 1 && direction == 1) {
            direction = 0;
            ++turns;
        } else if (DataIo::CurStop == 0 && direction == 0) {
            direction = 1;
            ++turns;
        }
        ++steps;
        ctl->Command2_Click(direction);
    });

    // The options dialog: "設定..." on the control panel, closed with its "OK" (its only way out) a
    // second later.
    QTimer dialog;
    dialog.setInterval(o.dialogEveryS * 1000);
    QObject::connect(&dialog, &QTimer::timeout, [&] {
        if (inDialog)
            return;
        inDialog = true;
        ++dialogs;
        QTimer::singleShot(1000, ctl, [] {
            frmOption *opt = Windows::option();
            if (opt && opt->isVisible())
                opt->Command4->click();
        });
        ctl->Command4->click();
        inDialog = false;
    });

    auto report = [&] {
        const Sample s{clock.nsecsElapsed() / 1e9, BenchRoute::residentMiB()};
        samples.push_back(s);
        std::printf("%8.0f s  rss %7.1f MiB  steps %6ld  turns %4ld  dialogs %4ld  row %3d\n", s.seconds, s.rssMiB,
                    steps, turns, dialogs, DataIo::CurStop + 1);
        std::fflush(stdout);
    };
    QTimer reporter;
    reporter.setInterval(o.reportEveryS * 1000);
    QObject::connect(&reporter, &QTimer::timeout, report);

    // A name that fits ends the scroll cycle, and with it the route setting below. The end may
    // come inside a display update that then shows its own long name again, so the short name is
    // shown until no cycle runs.
    bool ending = false;
    QTimer stopper;
    stopper.setInterval(100);
    QObject::connect(&stopper, &QTimer::timeout, [&] {
        if (chimei->isScrolling())
            chimei->SetChimei(QStringLiteral("終了"));
        else
            stopper.stop();
    });
    QTimer end;
    end.setSingleShot(true);
    end.setInterval(int(o.minutes * 60000));
    QObject::connect(&end, &QTimer::timeout, [&] {
        ending = true;
        step.stop();
        dialog.stop();
        reporter.stop();
        report();
        stopper.start();
    });

    std::printf("soak: 300 stops of 24-character names, a step every %d ms, start wait %d ms, options dialog "
                "every %d s, %.1f minutes, speech %s\n",
                o.stepMs, o.startWaitMs, o.dialogEveryS, o.minutes, o.speech ? "on" : "off");
    report();
    step.start();
    dialog.start();
    reporter.start();
    end.start();
    // Route setting shows the first long name, whose scroll cycle runs until the end timer.
    if (!BenchRoute::setRoute(dir.path(), QStringLiteral("300")) && samples.size() < 2) {
        std::printf("route setting refused the route\n");
        return 1;
    }
    // Route setting may come back before the end (a cycle that ended by itself): keep running.
    while (!ending || stopper.isActive())
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);

    // Flat: after the first minute (caches, fonts, the speech engine's dictionary) the resident
    // memory grows by less than 5 MiB and 5 %.
    double warm = samples.back().rssMiB, peak = 0;
    for (auto s = samples.rbegin(); s != samples.rend(); ++s) {
        if (s->seconds >= 60)
            warm = s->rssMiB; // ends at the first sample of the second minute
        peak = std::max(peak, s->rssMiB);
    }
    const double last = samples.back().rssMiB;
    const double growth = last - warm;
    const bool flat = growth < 5.0 && growth < warm * 0.05;
    std::printf("soak done: %ld steps, %ld turns, %ld dialogs, %ld message boxes; rss after the first minute "
                "%.1f MiB, at the end %.1f MiB, peak %.1f MiB: %s\n",
                steps, turns, dialogs, boxes, warm, last, peak, flat ? "flat" : "GROWING");
    BenchRoute::stopWindows();
    return flat ? 0 : 1;
}
