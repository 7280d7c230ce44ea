// SPDX-License-Identifier: MIT
#pragma once

#include <atomic>
#include <deque>
#include <mutex>

#include <QByteArray>
#include <QElapsedTimer>

// Installs an audio sink factory that plays into fakesink sync=true (real time, no sound card)
// through a converter to 16-bit mono cut into 20 ms buffers, and records what reaches each sink it made. Removes the
// factory again when it goes.
class AudioProbe
{
public:
    struct Sink
    {
        std::atomic<qint64> bytes{0};
        std::atomic<int> peak{0};              // largest sample magnitude seen, 0 … 32767
        std::atomic<qint64> firstBufferNs{-1}; // since the probe's clock started, first buffer rendered
        std::atomic<qint64> firstAudioNs{-1};  // … first buffer that is not silence
        std::atomic<qint64> lastEndNs{-1};     // … end of the last buffer rendered (its start and duration)
        // What reached the sink, when the probe keeps it.
        QByteArray samples() const
        {
            std::lock_guard lock(samplesMutex);
            return kept;
        }
        mutable std::mutex samplesMutex;
        QByteArray kept;
    };

    AudioProbe();
    ~AudioProbe();
    AudioProbe(const AudioProbe &) = delete;
    AudioProbe &operator=(const AudioProbe &) = delete;

    int sinkCount() const;
    Sink &sink(int index); // in the order the sinks were made
    Sink &last() { return sink(sinkCount() - 1); }
    qint64 totalBytes() const;
    int peak() const;
    // Waits (without window events) until a sample louder than minPeak has reached a sink. False
    // only when none has after half a minute: a guard against a hang, not a bound on the time.
    bool waitForPeak(int minPeak) const;
    void restartClock() { m_clock.start(); }
    // Keeps every sample that reaches a sink made from now on (Sink::samples()).
    void keepSamples(bool keep) { m_keep = keep; }
    qint64 elapsedNs() const { return m_clock.nsecsElapsed(); }

private:
    friend struct AudioProbeAccess;
    mutable std::mutex m_mutex;
    std::deque<Sink> m_sinks;
    QElapsedTimer m_clock;
    std::atomic<bool> m_keep{false};
};

// Sleeps without running window events, as a blocked UI thread would.
void sleepMs(int ms);
