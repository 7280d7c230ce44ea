// SPDX-License-Identifier: MIT
#include "base/Clock.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QThread>
#include <QTimer>

namespace {

// A real event loop, so that exit() from outside (the application quitting) ends the wait, left
// when the frame timer fires. The timer runs from the start, so frames stay evenly spaced
// whatever each one costs.
class TimerFrames final : public Clock::Frames
{
public:
    explicit TimerFrames(int intervalMs)
    {
        m_timer.setTimerType(Qt::PreciseTimer);
        m_timer.setInterval(intervalMs);
        QObject::connect(&m_timer, &QTimer::timeout, &m_loop, [this] {
            m_due = true;
            if (m_loop.isRunning())
                m_loop.exit(0);
        });
        m_timer.start();
    }

    bool wait() override
    {
        // Qt drops the posted quits when a loop starts: one posted since the last wait (the last
        // window closed in a handler that ran there) would be lost, and the program would never end.
        // Delivered here, it is handled as the main loop would: accepted, it ends this loop at once.
        QCoreApplication::sendPostedEvents(QCoreApplication::instance(), QEvent::Quit);
        m_due = false;
        m_loop.exec();
        return m_due;
    }

    void end() override { m_loop.exit(0); }

    qint64 intervalNs() const override { return qint64(m_timer.interval()) * 1'000'000; }

private:
    QEventLoop m_loop;
    QTimer m_timer;
    bool m_due = false;
};

class MachineClock final : public Clock
{
public:
    MachineClock() { m_origin.start(); }

    qint64 nowNs() override { return m_origin.nsecsElapsed(); }

    void sleep(std::chrono::nanoseconds duration) override
    {
        if (duration.count() <= 0)
            return;
        const auto us = std::chrono::duration_cast<std::chrono::microseconds>(duration).count();
        if (us % 1000 == 0)
            QThread::msleep(static_cast<unsigned long>(us / 1000));
        else
            QThread::usleep(static_cast<unsigned long>(us));
    }

    std::unique_ptr<Frames> frames(int intervalMs) override { return std::make_unique<TimerFrames>(intervalMs); }

private:
    QElapsedTimer m_origin;
};

Clock *&installed()
{
    static Clock *clock = nullptr;
    return clock;
}

} // namespace

Clock &Clock::current()
{
    static MachineClock machine;
    Clock *clock = installed();
    return clock ? *clock : machine;
}

Clock *Clock::install(Clock *clock)
{
    Clock *previous = installed();
    installed() = clock;
    return previous;
}
