// SPDX-License-Identifier: MIT
#pragma once

// The automatic trip's waits on a test's virtual clock: a wait is due when the clock reaches its
// time, moved on by the test (runUntil) or by the display frames of a scroll cycle (poll from the
// clock's onFrame).

#include <QCoreApplication>

#include <algorithm>
#include <chrono>
#include <functional>
#include <utility>

#include "core/AutoTrip.h"
#include "display/ChimeiTestSupport.h"

class FrameTimer final : public AutoTrip::Timer
{
public:
    explicit FrameTimer(ChimeiTest::VirtualClock &clock) : m_clock(clock) {}
    void start(int ms, std::function<void()> due) override
    {
        m_dueNs = m_clock.nowNs() + qint64(ms) * 1'000'000;
        m_due = std::move(due);
    }
    void stop() override { m_due = {}; }
    bool isActive() const override { return bool(m_due); }
    int remainingMs() const override { return m_due ? int((m_dueNs - m_clock.nowNs()) / 1'000'000) : 0; }
    qint64 dueNs() const { return m_dueNs; }

    // Calls the wait's function once its time has come.
    void poll()
    {
        if (m_due && m_clock.nowNs() >= m_dueNs) {
            // Taken first: the call may start the next wait.
            const std::function<void()> due = std::exchange(m_due, {});
            due();
        }
    }

    // Moves the clock on until done() holds or limitMs have passed on it, a display frame at most
    // at once and straight to the wait's time, letting pending events and then the wait run at
    // each move. Whether done() came.
    bool runUntil(const std::function<bool()> &done, int limitMs)
    {
        constexpr qint64 frameNs = 16'000'000;
        const qint64 endNs = m_clock.nowNs() + qint64(limitMs) * 1'000'000;
        while (!done()) {
            const qint64 now = m_clock.nowNs();
            if (now >= endNs)
                return false;
            qint64 next = std::min(endNs, now + frameNs);
            if (isActive())
                next = std::clamp(m_dueNs, now, next);
            m_clock.sleep(std::chrono::nanoseconds(next - now));
            QCoreApplication::processEvents();
            poll();
        }
        return true;
    }
    void runFor(int ms)
    {
        runUntil([] { return false; }, ms);
    }

private:
    ChimeiTest::VirtualClock &m_clock;
    qint64 m_dueNs = 0;
    std::function<void()> m_due;
};
