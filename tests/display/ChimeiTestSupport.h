// SPDX-License-Identifier: MIT
#pragma once

#include <QElapsedTimer>
#include <QImage>
#include <QTimer>

#include <functional>
#include <vector>

#include "display/ChimeiCtl_C2.h"
#include "display/ChimeiSurface.h"

namespace ChimeiTest {

inline const QString kStop = QStringLiteral("止");

// One step of a script run from inside a running cycle: wait `afterMs` (after the cycle has
// started, or after the step before), then act. The cycle moves only between steps.
struct Step
{
    int afterMs;
    std::function<void()> act;
};

// Shows `name` (long enough to scroll) and runs the steps from within its cycle; after the last
// step the cycle is stopped with a short name. Returns false when the cycle never ran (the call
// is ended after timeoutMs all the same, so a fault fails the test instead of hanging it).
inline bool whileScrolling(ChimeiCtl_C2 &c, const QString &name, const std::vector<Step> &steps, int timeoutMs = 5000)
{
    bool ran = false;
    bool stopped = false;
    size_t next = 0;
    QElapsedTimer clock, sinceStep;
    clock.start();
    QTimer poll;
    poll.setTimerType(Qt::PreciseTimer);
    poll.setInterval(1);
    QObject::connect(&poll, &QTimer::timeout, &poll, [&] {
        if (stopped)
            return;
        if (!ran && c.isScrolling()) {
            ran = true;
            sinceStep.start();
        }
        if (ran && next < steps.size() && sinceStep.elapsed() >= steps[next].afterMs) {
            steps[next++].act();
            sinceStep.start();
        }
        if ((ran && next >= steps.size()) || clock.elapsed() > timeoutMs) {
            stopped = true;
            c.SetChimei(kStop);
        }
    });
    poll.start();
    c.SetChimei(name);
    poll.stop();
    return ran;
}

inline bool whileScrolling(ChimeiCtl_C2 &c, const QString &name, const std::function<void()> &inside)
{
    return whileScrolling(c, name, {{0, inside}});
}

// Runs pending events for ms milliseconds (from inside a cycle too).
inline void spin(int ms)
{
    QElapsedTimer t;
    t.start();
    while (t.elapsed() < ms)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
}

} // namespace ChimeiTest
