// SPDX-License-Identifier: MIT
#include "Yardstick.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QLabel>
#include <QThread>
#include <QWidget>
#include <QWindow>

#include <sched.h>

#include <algorithm>
#include <array>
#include <string>
#include <vector>

#include "base/MainGrid.h"

namespace Yardstick {
namespace {

// Times two fixed pieces of work, an integer loop and a repainted window of labels, and prints
// other timings as ratios to them. In a benchmark run, runBenchmarks prints the sticks measured
// earlier, a reporter gathers figures while the console table appears, and printRatios measures
// again and divides each figure by the mean of both measurements. A labelsMs of 0 means not
// measured and drops the label column throughout.
double median(std::vector<double> runs)
{
    std::sort(runs.begin(), runs.end());
    return runs.empty() ? 0 : runs[runs.size() / 2];
}

double mean(double a, double b)
{
    // A missing measurement must not halve the other: mean(0, 30) gives 30, and two zeros give 0,
    // which ratio() prints as a dash.
    return a > 0 && b > 0 ? (a + b) / 2 : std::max(a, b);
}

// Collects what the console prints, to print it again as ratios at the end.
class RatioReporter : public benchmark::ConsoleReporter
{
public:
    std::vector<Figure> figures;

    void ReportRuns(const std::vector<Run> &runs) override
    {
        for (const Run &run : runs) {
            if (run.error_occurred || run.aggregate_unit == benchmark::kPercentage)
                continue;
            const std::string name = run.benchmark_name();
            // The adjusted time is in the run's own unit; dividing by the units per second and
            // multiplying by 1e3 gives milliseconds, so 250 µs becomes 250 / 1e6 * 1e3 = 0.25.
            figures.push_back(
                {name, run.GetAdjustedRealTime() / benchmark::GetTimeUnitMultiplier(run.time_unit) * 1e3});
            for (const auto &[counter, value] : run.counters) {
                // The length test comes first because size() - 3 would wrap round for a shorter
                // name and make compare() throw.
                if (counter.size() > 3 && counter.compare(counter.size() - 3, 3, "_ms") == 0)
                    figures.push_back({"  " + counter, value.value});
            }
        }
        ConsoleReporter::ReportRuns(runs);
    }
};

} // namespace

double loopOnceMs()
{
    QElapsedTimer t;
    t.start();
    quint64 x = 1;
    for (int i = 0; i < 20'000'000; ++i) {
        // Each step needs the result of the one before, so the steps cannot be done side by side;
        // the unsigned product wraps modulo 2^64.
        x = x * 6364136223846793005ull + 1442695040888963407ull;
        benchmark::DoNotOptimize(x);
    }
    return double(t.nsecsElapsed()) / 1e6;
}

double loopMs()
{
    // Of seven sorted runs the median is the fourth, so up to three runs slowed by other load
    // cannot set the result.
    std::vector<double> runs;
    for (int i = 0; i < 7; ++i)
        runs.push_back(loopOnceMs());
    return median(runs);
}

double labelsMs()
{
    QWidget window;
    window.setWindowTitle(QStringLiteral("yardstick"));
    window.resize(MainGrid::kWidth, MainGrid::kHeight);
    std::array<QLabel *, kCellCount> labels{};
    for (int k = 1; k <= kCellCount; ++k) {
        // The window is the parent and deletes the labels when it goes out of scope.
        labels[k - 1] = new QLabel(&window);
        labels[k - 1]->setGeometry(MainGrid::cellRect(k));
        labels[k - 1]->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    }
    window.show();
    // Painting starts once the window is exposed (at once offscreen; when mapped on X).
    QElapsedTimer exposing;
    exposing.start();
    // The wait is limited to five seconds; a window still not exposed by then is measured all the
    // same.
    while (!(window.windowHandle() && window.windowHandle()->isExposed()) && exposing.elapsed() < 5000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    // One repaint before the clock starts keeps the costs of the first painting out of the runs.
    window.repaint();
    int base = 100;
    std::vector<double> runs;
    for (int run = 0; run < 7; ++run) {
        QElapsedTimer t;
        t.start();
        constexpr int kRepaints = 20;
        for (int r = 0; r < kRepaints; ++r) {
            // base moves between repaints, so every label gets a text different from its last one:
            // the first label shows 100, then 110, up to 500 and back to 100.
            for (int i = 0; i < kCellCount; ++i)
                labels[i]->setText(QString::number(base + 10 * i));
            // repaint() paints before it returns, where update() would leave the painting to the
            // event loop, outside the timed stretch.
            window.repaint();
            base = base >= 500 ? 100 : base + 10;
        }
        runs.push_back(double(t.nsecsElapsed()) / 1e6 / kRepaints);
    }
    return median(runs);
}

double loadAverage()
{
    double load = 0;
    if (std::FILE *f = std::fopen("/proc/loadavg", "r")) {
        // An unreadable file or number is reported as a load of 0.
        if (std::fscanf(f, "%lf", &load) != 1)
            load = 0;
        std::fclose(f);
    }
    return load;
}

int processors()
{
    cpu_set_t set;
    CPU_ZERO(&set);
    // The affinity mask counts only the processors allowed here, so a pinned run reports 2 even on
    // a larger machine.
    if (sched_getaffinity(0, sizeof set, &set) == 0)
        return CPU_COUNT(&set);
    return QThread::idealThreadCount();
}

Sticks measure(bool widgets)
{
    Sticks s;
    s.loopMs = loopMs();
    if (widgets)
        s.labelsMs = labelsMs();
    return s;
}

void print(const char *when, const Sticks &sticks, std::FILE *out)
{
    std::fprintf(out, "yardstick %s: loop (20,000,000 steps of a 64-bit LCG, median of 7) %.2f ms", when,
                 sticks.loopMs);
    if (sticks.labelsMs > 0)
        std::fprintf(out, ", forty QLabels set and painted (median of 7 x 20) %.3f ms", sticks.labelsMs);
    std::fprintf(out, "; load average %.2f, %d processors\n", loadAverage(), processors());
    std::fflush(out);
}

QString ratio(double valueMs, double yardstickMs)
{
    if (yardstickMs <= 0)
        return QStringLiteral("—");
    const double r = valueMs / yardstickMs;
    // Three significant digits, whatever the size.
    return QString::number(r, 'g', r >= 1000 ? 6 : 3);
}

void printRatios(const Sticks &before, const std::vector<Figure> &figures)
{
    const bool widgets = before.labelsMs > 0;
    // The same choice of yardsticks as before the run, so that each mean has both its halves.
    const Sticks after = measure(widgets);
    print("after", after);
    const Sticks both{mean(before.loopMs, after.loopMs), mean(before.labelsMs, after.labelsMs)};
    std::printf("\nevery figure as a ratio to the yardsticks (mean of before and after: loop %.2f ms", both.loopMs);
    if (widgets)
        std::printf(", labels %.3f ms", both.labelsMs);
    std::printf(")\n%-52s %12s %10s", "figure", "ms", "loop");
    if (widgets)
        std::printf(" %10s", "labels");
    std::printf("\n");
    for (const Figure &f : figures) {
        std::printf("%-52s %12.4f %10s", f.name.c_str(), f.ms, qPrintable(ratio(f.ms, both.loopMs)));
        if (widgets)
            std::printf(" %10s", qPrintable(ratio(f.ms, both.labelsMs)));
        std::printf("\n");
    }
    std::fflush(stdout);
}

void runBenchmarks(const Sticks &before)
{
    print("before", before);
    RatioReporter reporter;
    // ReportRuns fills reporter.figures during this call, so the ratios can only be printed after
    // it.
    benchmark::RunSpecifiedBenchmarks(&reporter);
    printRatios(before, reporter.figures);
}

QString pinToTwo()
{
    cpu_set_t set;
    CPU_ZERO(&set);
    if (sched_getaffinity(0, sizeof set, &set) != 0)
        return QStringLiteral("not pinned");
    cpu_set_t two;
    CPU_ZERO(&two);
    QStringList chosen;
    // Takes the lowest-numbered allowed processors: from 4, 5 and 7 it picks 4 and 5. If just one
    // is allowed, the process is pinned to that one.
    for (int cpu = 0; cpu < CPU_SETSIZE && chosen.size() < 2; ++cpu) {
        if (CPU_ISSET(cpu, &set)) {
            CPU_SET(cpu, &two);
            chosen << QString::number(cpu);
        }
    }
    // Pid 0 is the calling thread. Threads and processes it starts later inherit the mask, but
    // threads already running keep theirs, so call this early.
    if (sched_setaffinity(0, sizeof two, &two) != 0)
        return QStringLiteral("not pinned");
    return QStringLiteral("pinned to processors ") + chosen.join(u',');
}

} // namespace Yardstick
