// SPDX-License-Identifier: MIT
#pragma once

// The yardsticks every measuring program runs beside its own figures, so that a figure from a
// loaded or a different machine can be read: each is printed also as a ratio to a fixed amount of
// work measured in the same run.
//   - the loop: 20,000,000 steps of a 64-bit linear congruential generator;
//   - the labels (display work): forty plain QLabels at the fare cells' places in a window of the
//     main window's size, each given a new number and the window repainted.

#include <QString>

#include <cstdio>
#include <string>
#include <vector>

namespace Yardstick {

// One run of the loop, and the median of seven, in milliseconds.
double loopOnceMs();
double loopMs();

// The forty labels set and painted, the median of seven runs of twenty, in milliseconds. Needs a
// QApplication.
double labelsMs();

// The one-minute load average and the processors this process may run on.
double loadAverage();
int processors();

// Keeps this process and the ones it starts to the first two processors it may run on (the target is
// a two-core machine); says which, or "not pinned".
QString pinToTwo();

// Both yardsticks (labels only with widgets), measured once.
struct Sticks
{
    double loopMs = 0;
    double labelsMs = 0; // 0 when not measured
};
Sticks measure(bool widgets);

// "yardstick WHEN: loop 31.2 ms, forty labels 0.412 ms; load average 6.1, 15 processors"
void print(const char *when, const Sticks &sticks, std::FILE *out = stdout);

// value in milliseconds as a ratio to a yardstick of ms milliseconds: "0.0123" (or "—" without one).
QString ratio(double valueMs, double yardstickMs);

// A figure in milliseconds, to be printed as a ratio to the yardsticks.
struct Figure
{
    std::string name;
    double ms;
};

// Measures the yardsticks again (before: measured at the start of the run, labels when widgets),
// prints them, then every figure as a ratio to the mean of each yardstick.
void printRatios(const Sticks &before, const std::vector<Figure> &figures);

// Runs the registered Google Benchmarks (after benchmark::Initialize) with the console's table,
// then prints every benchmark's time, and every counter of it named *_ms, with printRatios (a
// coefficient of variation, a percentage, has none).
void runBenchmarks(const Sticks &before);

} // namespace Yardstick
