// SPDX-License-Identifier: MIT
#pragma once

#include <QCoreApplication>
#include <QImage>

#include <algorithm>
#include <functional>
#include <memory>
#include <vector>

#include "base/Clock.h"
#include "display/ChimeiCtl_C2.h"
#include "display/ChimeiSurface.h"

namespace ChimeiTest {

inline const QString kStop = QStringLiteral("止");

// Runs act the n-th time pending events run from now on (1: the next time), wherever that is:
// an event posted while events run waits for the next run, so each run passes the chain on once.
inline void atYield(int n, std::function<void()> act)
{
    QMetaObject::invokeMethod(
        QCoreApplication::instance(),
        [n, act = std::move(act)]() mutable {
            if (n > 1)
                atYield(n - 1, std::move(act));
            else
                act();
        },
        Qt::QueuedConnection);
}

// A clock that moves only while the program waits: a blocking wait by its length, a frame wait by
// one frame, after which the pending events and then onFrame run. Installed for its lifetime.
class VirtualClock final : public Clock
{
public:
    VirtualClock() : m_previous(Clock::install(this)) {}
    ~VirtualClock() override { Clock::install(m_previous); }

    qint64 nowNs() override { return m_now; }
    qint64 nowMs() const { return m_now / 1'000'000; }
    void sleep(std::chrono::nanoseconds duration) override
    {
        m_now += std::max<qint64>(0, duration.count());
        if (onSleep)
            onSleep(duration);
    }
    std::unique_ptr<Frames> frames(int intervalMs) override
    {
        m_intervalMs = intervalMs;
        return std::make_unique<VirtualFrames>(*this, intervalMs);
    }
    int intervalMs() const { return m_intervalMs; }

    std::function<void()> onFrame;
    // Runs at the end of every blocking wait: what arrives meanwhile is queued, as input is.
    std::function<void(std::chrono::nanoseconds)> onSleep;

private:
    class VirtualFrames final : public Frames
    {
    public:
        VirtualFrames(VirtualClock &clock, int intervalMs)
            : m_clock(clock), m_intervalNs(qint64(intervalMs) * 1'000'000)
        {
        }
        bool wait() override
        {
            m_clock.m_now += m_intervalNs;
            QCoreApplication::processEvents();
            if (m_clock.onFrame)
                m_clock.onFrame();
            return !m_ended;
        }
        void end() override { m_ended = true; }
        qint64 intervalNs() const override { return m_intervalNs; }

    private:
        VirtualClock &m_clock;
        qint64 m_intervalNs;
        bool m_ended = false;
    };

    Clock *m_previous;
    qint64 m_now = 0;
    int m_intervalMs = 0;
};

// One step of a script run from inside a running cycle: wait `afterMs` (after the cycle has
// started, or after the step before), then act. The cycle moves only between steps.
struct Step
{
    int afterMs;
    std::function<void()> act;
};

// Shows `name` (long enough to scroll) on a virtual clock, installed meanwhile, and runs the steps
// at the cycle's display frames; after the last step the cycle is stopped with a short name.
// Returns false when the cycle never ran (the call is ended after timeoutMs on the clock all the
// same, so a fault fails the test instead of hanging it).
inline bool whileScrolling(ChimeiCtl_C2 &c, const QString &name, const std::vector<Step> &steps, int timeoutMs = 5000)
{
    VirtualClock clock;
    bool ran = false;
    bool stopped = false;
    size_t next = 0;
    qint64 stepMs = 0;
    clock.onFrame = [&] {
        if (stopped)
            return;
        if (!ran && c.isScrolling()) {
            ran = true;
            stepMs = clock.nowMs();
        }
        if (ran && next < steps.size() && clock.nowMs() - stepMs >= steps[next].afterMs) {
            steps[next++].act();
            stepMs = clock.nowMs();
        }
        if ((ran && next >= steps.size()) || clock.nowMs() > timeoutMs) {
            stopped = true;
            c.SetChimei(kStop);
        }
    };
    c.SetChimei(name);
    return ran;
}

inline bool whileScrolling(ChimeiCtl_C2 &c, const QString &name, const std::function<void()> &inside)
{
    return whileScrolling(c, name, {{0, inside}});
}

// What the text surface held at one display frame.
struct Shot
{
    qint64 ms;
    int x;
    int width;
    QImage image;
};

// Shows `name` with `english` on a virtual clock and notes the first `count` display frames of
// the cycle it starts; then a short name stops it. No frames when the call returns by itself.
inline std::vector<Shot> record(ChimeiCtl_C2 &c, const QString &name, const QString &english, int count)
{
    VirtualClock clock;
    std::vector<Shot> shots;
    clock.onFrame = [&] {
        if (int(shots.size()) >= count)
            return;
        shots.push_back({clock.nowMs(), c.Picture1->x(), c.Picture1->width(), c.Picture1->image()});
        if (int(shots.size()) == count)
            c.SetChimei(kStop);
    };
    c.SetChimei(name, english);
    return shots;
}

} // namespace ChimeiTest
