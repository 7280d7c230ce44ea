// SPDX-License-Identifier: MIT
#pragma once

#include <QtGlobal>

#include <chrono>
#include <memory>

// Clock: the time the program's timed behaviour follows: the passes and waits of the stop-name
// display's scroll cycle, the all-lit hold of route setting, a sound played to its end. Live it
// is the machine's monotonic clock: waits block the UI thread and display frames come from a
// precise timer. A recording installs a clock of its own that moves one video frame per frame,
// so the same input gives the same pictures however long each frame takes to save.
class Clock
{
public:
    // The waits between display frames of one running loop, pending events running meanwhile.
    class Frames
    {
    public:
        virtual ~Frames() = default;
        // Lets events run until the next frame is due. False when the wait was ended otherwise
        // (end(), or the application leaving its loops): the caller stops.
        virtual bool wait() = 0;
        // Ends the wait in progress.
        virtual void end() = 0;
        // The time from one frame to the next.
        virtual qint64 intervalNs() const = 0;
    };

    virtual ~Clock() = default;

    // Monotonic nanoseconds from an origin of the clock's own.
    virtual qint64 nowNs() = 0;
    // Blocks the calling thread for duration without letting events run.
    virtual void sleep(std::chrono::nanoseconds duration) = 0;
    // Frames about intervalMs apart (the screen's refresh when live; a recording keeps to its own
    // frame rate).
    virtual std::unique_ptr<Frames> frames(int intervalMs) = 0;

    // The clock in force: the machine's unless another one was installed.
    static Clock &current();
    // Installs clock (nullptr: the machine's again) and returns the one it replaces (nullptr for
    // the machine's). The caller keeps ownership.
    static Clock *install(Clock *clock);
};
