// SPDX-License-Identifier: MIT
// A running scroll cycle of the main window's stop-name display: frames per second, the worst
// gap between two frames while the name travels, and the processor share, over a given time.
// Meant to run under Xvfb (`make bench` does when xvfb-run is there). The times are printed also as
// ratios to the yardsticks measured before and after the run (common/Yardstick.h): a frame's gap
// follows the display, the processor time per second of scrolling follows the machine.
//   bench_scroll [SECONDS=10] [START_WAIT_MS=1500]
#include <QApplication>
#include <QElapsedTimer>
#include <QScreen>
#include <QTimer>

#include <sys/resource.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "BenchRoute.h"
#include "Yardstick.h"
#include "app/Windows.h"
#include "base/AppInfo.h"
#include "core/Form1.h"
#include "display/ChimeiCtl_C2.h"
#include "display/ChimeiSurface.h"

namespace {

double cpuSeconds()
{
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return double(u.ru_utime.tv_sec + u.ru_stime.tv_sec) + double(u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
}

struct Frame
{
    qint64 ns;
    int x;
};

// Records every move of the text surface (the cycle moves it once per frame) with its position,
// and counts its paints (none while the surface is wholly outside the frame).
class FrameWatch : public QObject
{
public:
    explicit FrameWatch(QWidget *surface) : m_surface(surface)
    {
        surface->installEventFilter(this);
        m_clock.start();
    }
    std::vector<Frame> frames;
    long paints = 0;
    bool recording = false;

protected:
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (recording && event->type() == QEvent::Move)
            frames.push_back({m_clock.nsecsElapsed(), m_surface->x()});
        if (recording && event->type() == QEvent::Paint)
            ++paints;
        return false;
    }

private:
    QWidget *m_surface;
    QElapsedTimer m_clock;
};

} // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    QApplication::setQuitOnLastWindowClosed(false);
    AppInfo::installFontSubstitutions();
    const double seconds = argc > 1 ? std::atof(argv[1]) : 10.0;
    const int startWait = argc > 2 ? std::atoi(argv[2]) : 1500;
    const Yardstick::Sticks sticks = Yardstick::measure(true);
    Yardstick::print("before", sticks);

    BenchRoute::startWindows(false);
    ChimeiCtl_C2 *chimei = Windows::form1()->ChimeiCtl;
    chimei->setScrollStartWait(startWait);
    FrameWatch watch(chimei->Picture1);

    double cpu0 = 0;
    QElapsedTimer wall;
    // Let the windows settle, then measure from inside the running cycle.
    QTimer::singleShot(500, chimei, [&] {
        watch.recording = true;
        cpu0 = cpuSeconds();
        wall.start();
        QTimer::singleShot(int(seconds * 1000), chimei, [&] {
            watch.recording = false;
            chimei->SetChimei(QStringLiteral("止"));
        });
    });
    chimei->SetChimei(QStringLiteral("市立総合病院前バスターミナル東口のりば"));
    const double cpu = cpuSeconds() - cpu0;
    const double elapsed = wall.nsecsElapsed() / 1e9;

    const auto &f = watch.frames;
    qint64 worst = 0, worstAll = 0;
    int waits = 0;
    for (size_t i = 1; i < f.size(); ++i) {
        const qint64 gap = f[i].ns - f[i - 1].ns;
        worstAll = std::max(worstAll, gap);
        // A frame at the start position before a long gap is the start wait, which blocks by design.
        if (startWait > 0 && f[i - 1].x == 0 && gap >= qint64(startWait) * 900000) {
            ++waits;
            continue;
        }
        worst = std::max(worst, gap);
    }
    // The long gaps themselves, to see where they fall.
    int shown = 0;
    for (size_t i = 1; i < f.size() && shown < 8; ++i) {
        const qint64 gap = f[i].ns - f[i - 1].ns;
        if (gap > 50000000) {
            std::printf("  gap %.1f ms after frame %zu at %.2f s (x %d -> %d)\n", gap / 1e6, i - 1,
                        (f[i - 1].ns - f.front().ns) / 1e9, f[i - 1].x, f[i].x);
            ++shown;
        }
    }
    const double waited = startWait / 1000.0 * waits;
    const double travelling = std::max(1e-9, elapsed - waited);
    const QScreen *screen = QGuiApplication::primaryScreen();
    std::printf("scroll cycle over %.1f s (%s, screen %.0f Hz, start wait %d ms, speed %d)\n", elapsed,
                qPrintable(QGuiApplication::platformName()), screen ? screen->refreshRate() : 0.0, startWait,
                chimei->Speed());
    std::printf("  frames %zu, %.1f per second while travelling (%d start waits left out); %ld paints\n", f.size(),
                double(f.size()) / travelling, waits, watch.paints);
    std::printf("  worst gap while travelling %.1f ms (target under 50 ms); worst gap overall %.1f ms\n", worst / 1e6,
                worstAll / 1e6);
    std::printf("  processor %.2f %% of one core over the whole time (target under 5 %%)\n",
                100.0 * cpu / std::max(1e-9, elapsed));
    BenchRoute::stopWindows();
    const double frameMs = f.size() > 1 ? travelling * 1e3 / double(f.size()) : 0;
    Yardstick::printRatios(sticks, {{"mean frame interval while travelling", frameMs},
                                    {"worst gap while travelling", worst / 1e6},
                                    {"processor time per second of scrolling", 1e3 * cpu / std::max(1e-9, elapsed)}});
    return f.size() < 2 ? 1 : 0;
}
