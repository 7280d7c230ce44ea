// SPDX-License-Identifier: MIT
// The route's times file over arbitrary bytes, for routes of every length: what comes back is one
// step per pair of stops or nothing, each step a number of seconds within the longest step, and
// each wait made of it within the timer's bounds.
#include "FuzzFile.h"
#include "core/AutoTrip.h"

#include <cmath>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QString path = fuzzFile(data, size, QStringLiteral("1times.json"));
    // The stop count from the input's length, so that long lists meet routes that fit them.
    for (const int stops : {0, 1, 2, 5, int(size % 303)}) {
        const QList<double> times = AutoTrip::readTimes(path, stops);
        if (!times.isEmpty() && times.size() != stops - 1)
            std::abort();
        for (const double s : times) {
            if (!std::isfinite(s) || s < 0 || s > AutoTrip::kLongestStepSeconds)
                std::abort();
            const int ms = AutoTrip::stepMs(s);
            if (ms < AutoTrip::kShortestStepMs || ms > int(AutoTrip::kLongestStepSeconds * 1000))
                std::abort();
        }
    }
    return 0;
}
