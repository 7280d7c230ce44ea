// SPDX-License-Identifier: MIT
#pragma once

// The child's side of bench_startup: the monotonic clock at named moments of the start-up, and at
// the first paint of both windows, written to standard output as "name nanoseconds" lines. After
// the paints the process ends at once, so nothing after start-up is counted.

#include <QEvent>
#include <QObject>
#include <QTimer>
#include <QWidget>

#include <cstdio>
#include <cstdlib>
#include <ctime>

namespace StartupClock {

inline long long nowNs()
{
    timespec t{};
    clock_gettime(CLOCK_MONOTONIC, &t);
    return t.tv_sec * 1000000000LL + t.tv_nsec;
}

inline void stamp(const char *name)
{
    std::printf("%s %lld\n", name, nowNs());
}

} // namespace StartupClock

class StartupWatch : public QObject
{
public:
    StartupWatch(QWidget *a, QWidget *b) : m_a(a), m_b(b)
    {
        a->installEventFilter(this);
        b->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::Paint && !m_done) {
            m_seenA = m_seenA || watched == m_a;
            m_seenB = m_seenB || watched == m_b;
            if (m_seenA && m_seenB) {
                m_done = true;
                // Once the paint has been handed over, after this event.
                QTimer::singleShot(0, [] {
                    StartupClock::stamp("painted");
                    std::fflush(stdout);
                    std::_Exit(0);
                });
            }
        }
        return false;
    }

private:
    QWidget *m_a, *m_b;
    bool m_seenA = false, m_seenB = false, m_done = false;
};
