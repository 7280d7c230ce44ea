// SPDX-License-Identifier: MIT
#include "Trip.h"

#include <algorithm>
#include <cmath>
#include <optional>

#include "AudioTrack.h"
#include "Recording.h"
#include "app/Windows.h"
#include "base/FileLookup.h"
#include "core/AutoTrip.h"
#include "core/DataIo.h"
#include "core/Form1.h"
#include "core/frmCtl.h"
#include "display/ChimeiCtl_C2.h"
#include "display/ChimeiSurface.h"

namespace Render {

namespace {

// The trip's waits as calls on the recording's clock.
class RecordingTimer final : public AutoTrip::Timer
{
public:
    explicit RecordingTimer(Recording &recording) : m_recording(recording) {}
    ~RecordingTimer() override { stop(); }

    void start(int ms, std::function<void()> due) override
    {
        stop();
        m_id = m_recording.at(m_recording.nowNs() + qint64(ms) * 1'000'000, [this, due = std::move(due)] {
            m_id = 0;
            due();
        });
    }
    void stop() override
    {
        if (m_id)
            m_recording.cancel(m_id);
        m_id = 0;
    }
    bool isActive() const override { return m_id && m_recording.dueNs(m_id); }
    int remainingMs() const override
    {
        const std::optional<qint64> at = m_id ? m_recording.dueNs(m_id) : std::nullopt;
        if (!at)
            return 0;
        return int(std::max<qint64>(0, (*at - m_recording.nowNs() + 999'999) / 1'000'000));
    }

private:
    Recording &m_recording;
    quint64 m_id = 0;
};

} // namespace

Trip::Trip(const Options &options, Recording &recording, AudioTrack &track)
    : m_options(options), m_recording(recording), m_track(track)
{
    AutoTrip *trip = Windows::ctl()->autoTrip;
    trip->setTimer(std::make_unique<RecordingTimer>(recording));
    QObject::connect(trip, &AutoTrip::stepping, trip, [this](int from) {
        if (from + 1 >= Windows::ctl()->route().StopCount - 1)
            m_lastBegun = true;
    });
    // The first wait for a frame after the last step has begun comes once its sounds that hold
    // the display have played and the last name is on show, resting or in its scroll cycle.
    recording.setWaitWatch([this] { m_settled = m_lastBegun; });
    recording.setFrameWatch([this] { watch(); });
}

void Trip::switchOn()
{
    AutoTrip *trip = Windows::ctl()->autoTrip;
    trip->setPace(m_options.pace);
    trip->setOn(true);
}

void Trip::started(const std::function<void(const QString &)> &fail)
{
    if (m_options.pace.timetable) {
        const QString expected = Windows::ctl()->autoTrip->timesFile();
        const QString found = FileLookup::find(expected);
        if (found.isEmpty())
            fail(QStringLiteral("route %1 has no times for --every gtfs: there is no %2 (ved4-hy3 from-gtfs writes "
                                "one); give --every SECONDS")
                     .arg(m_options.route, expected));
        else if (AutoTrip::readTimes(found, Windows::ctl()->route().StopCount).isEmpty())
            fail(QStringLiteral("%1 cannot be used for --every gtfs: it is damaged, it does not hold %2 "
                                "\"seconds\", one for each step of the route's %3 stops, or a step is longer than %4 "
                                "hours")
                     .arg(found)
                     .arg(Windows::ctl()->route().StopCount - 1)
                     .arg(Windows::ctl()->route().StopCount)
                     .arg(AutoTrip::kLongestStepSeconds / 3600));
    }
    const AutoTrip *trip = Windows::ctl()->autoTrip;
    if (!trip->isRunning()) {
        // Set at its last stop: nothing to step, the name shown is the last.
        m_lastBegun = true;
        return;
    }
    qint64 ns = m_recording.nowNs() + kTailNs;
    for (int from = Windows::ctl()->route().CurStop; from < Windows::ctl()->route().StopCount - 1; ++from)
        ns += qint64(trip->waitFrom(from)) * 1'000'000;
    // The waits alone past the limit: refused now, not after hours of frames.
    if (ns > qint64(kMaxDurationSeconds) * 1'000'000'000)
        fail(QStringLiteral("the trip takes at least %1 s at this pace (its waits between stops), more than the %2 "
                            "hours a recording may last; give a faster --every")
                 .arg(ns / 1'000'000'000)
                 .arg(kMaxDurationSeconds / 3600));
    m_recording.expect(ns);
}

// Each frame once the last name is on show.
void Trip::watch()
{
    if (m_ended || !m_settled)
        return;
    const ChimeiCtl_C2 *chimei = Windows::form1()->ChimeiCtl;
    if (chimei->isScrolling()) {
        // Its first pass: the name moves out of its place, then comes back to it.
        if (chimei->Picture1->x() < 0) {
            m_moved = true;
            return;
        }
        if (!m_moved)
            return;
    }
    m_ended = true;
    m_recording.endAt(std::max(m_recording.nowNs(), m_track.silentFromNs()) + kTailNs);
}

} // namespace Render
