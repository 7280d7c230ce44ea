// SPDX-License-Identifier: MIT
// The display elements: a fare cell's value set, forty of them, a 20-character stop name, and
// the processor time a running scroll costs; every figure also as a ratio to the loop and to the
// forty-label yardstick (common/Yardstick.h).
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QTimer>

#include <sys/resource.h>

#include <array>
#include <memory>

#include "base/AppInfo.h"
#include "display/ChimeiCtl_C2.h"
#include "display/ChimeiSurface.h"
#include "display/V_Edavo.h"

#include "Yardstick.h"

namespace {

double cpuSeconds()
{
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return u.ru_utime.tv_sec + u.ru_utime.tv_usec / 1e6 + u.ru_stime.tv_sec + u.ru_stime.tv_usec / 1e6;
}

V_Edavo *fareCell()
{
    auto *d = new V_Edavo;
    d->setKeta(3);
    d->setDegitSize(2);
    d->ResetDegit(false);
    return d;
}

void BM_ValueSet(benchmark::State &state)
{
    std::unique_ptr<V_Edavo> d(fareCell());
    int fare = 100;
    for (auto _ : state) {
        d->setValue(fare);
        fare = fare >= 990 ? 100 : fare + 10;
    }
}
BENCHMARK(BM_ValueSet);

void BM_FortyCellsOneStep(benchmark::State &state)
{
    std::array<std::unique_ptr<V_Edavo>, 40> cells;
    for (auto &c : cells)
        c.reset(fareCell());
    int base = 100;
    for (auto _ : state) {
        for (size_t i = 0; i < cells.size(); ++i)
            cells[i]->setValue(base + static_cast<int>(i) * 10);
        base = base >= 500 ? 100 : base + 10;
    }
}
BENCHMARK(BM_FortyCellsOneStep);

// SetChimei of a long name up to where its scroll cycle starts: run from inside a cycle, the
// call draws the name, restarts that cycle and returns.
ChimeiCtl_C2 *g_running = nullptr;

void BM_Name20(benchmark::State &state)
{
    const QString names[2] = {QStringLiteral("市立総合病院前バスターミナル東口のりば１"),
                              QStringLiteral("ＪＲ中央駅北口ロータリー３番のりば前広場")};
    if (names[0].size() != 20 || names[1].size() != 20 || !g_running->isScrolling()) {
        state.SkipWithError("needs two 20-character names and a running cycle");
        return;
    }
    int k = 0;
    for (auto _ : state)
        g_running->SetChimei(names[k++ & 1]);
    state.counters["in_cycle"] = g_running->isScrolling() ? 1 : 0;
}
BENCHMARK(BM_Name20)->Unit(benchmark::kMicrosecond);

// The longest name a fare file can hold (32,767 characters), set again and again from inside the
// cycle: its cost per step, and the size of its text surface.
void BM_NameLongest(benchmark::State &state)
{
    const QString names[2] = {QString(32767, QChar(u'駅')), QString(32767, QChar(u'前'))};
    int k = 0;
    for (auto _ : state)
        g_running->SetChimei(names[k++ & 1]);
    state.counters["surface_mb"] = double(std::as_const(*g_running->Picture1).image().sizeInBytes()) / (1 << 20);
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    state.counters["peak_rss_mb"] = double(u.ru_maxrss) / 1024;
}
BENCHMARK(BM_NameLongest)->Iterations(4)->Unit(benchmark::kMillisecond);

// Processor time per second of a running scroll cycle (shown, at the default speed).
void BM_ScrollCpu(benchmark::State &state)
{
    for (auto _ : state) {
        ChimeiCtl_C2 c;
        c.setScrollStartWait(0);
        c.show();
        QTimer::singleShot(3000, &c, [&c] { c.SetChimei(QStringLiteral("止")); });
        const double cpu0 = cpuSeconds();
        QElapsedTimer wall;
        wall.start();
        c.SetChimei(QString(40, QChar(u'駅')));
        const double cpu = cpuSeconds() - cpu0;
        state.counters["cpu_percent_of_core"] = 100.0 * cpu / (wall.nsecsElapsed() / 1e9);
        state.SetIterationTime(wall.nsecsElapsed() / 1e9);
    }
}
BENCHMARK(BM_ScrollCpu)->Iterations(1)->UseManualTime()->Unit(benchmark::kSecond);

} // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    AppInfo::installFontSubstitutions();
    benchmark::Initialize(&argc, argv);
    const Yardstick::Sticks sticks = Yardstick::measure(true);

    // Every benchmark runs from inside the scroll cycle of one shown display, as the program's
    // handlers do while a long name scrolls.
    ChimeiCtl_C2 running;
    running.setScrollStartWait(0);
    running.show();
    g_running = &running;
    QTimer::singleShot(50, &running, [&running, sticks] {
        Yardstick::runBenchmarks(sticks);
        running.SetChimei(QStringLiteral("止"));
    });
    running.SetChimei(QString(20, QChar(u'駅')));
    benchmark::Shutdown();
    return 0;
}
