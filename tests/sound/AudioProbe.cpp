// SPDX-License-Identifier: MIT
#include "AudioProbe.h"

#include <QThread>

#include <gst/gst.h>

#include "sound/ApiLib.h"

// Captures the program's audio for tests. The constructor gives ApiLib a factory that builds a bin
// ending in a fakesink and adds a Sink record for it. GStreamer's streaming thread then calls the
// handoff handler for each buffer to update that record, while the test thread reads it through
// the probe. m_mutex guards the list of sinks, samplesMutex the kept bytes, and the other figures
// are atomics. The bins hold plain pointers into the probe, so they must stop playing before it
// goes.
struct AudioProbeAccess
{
    AudioProbe *probe;
    AudioProbe::Sink *sink;
    bool keep;

    static void onHandoff(GstElement *, GstBuffer *buffer, GstPad *, gpointer data)
    {
        auto *self = static_cast<AudioProbeAccess *>(data);
        GstMapInfo map;
        if (!gst_buffer_map(buffer, &map, GST_MAP_READ))
            return;
        int peak = 0;
        const auto *samples = reinterpret_cast<const qint16 *>(map.data);
        for (gsize i = 0; i < map.size / 2; ++i)
            peak = std::max(peak, std::abs(int(samples[i])));
        if (self->keep) {
            std::lock_guard lock(self->sink->samplesMutex);
            self->sink->kept.append(reinterpret_cast<const char *>(map.data), qsizetype(map.size));
        }
        self->sink->bytes += qint64(map.size);
        if (peak > self->sink->peak)
            self->sink->peak = peak;
        if (self->sink->firstBufferNs < 0)
            self->sink->firstBufferNs = self->probe->elapsedNs();
        // Peaks up to 64 of 32768, about 0.2 %, still count as silence.
        if (peak > 64 && self->sink->firstAudioNs < 0)
            self->sink->firstAudioNs = self->probe->elapsedNs();
        const GstClockTime duration = GST_BUFFER_DURATION(buffer);
        // With sync=true the handoff comes when the buffer is due, so now plus its duration is its
        // end; an unknown duration adds nothing.
        self->sink->lastEndNs = self->probe->elapsedNs() + (GST_CLOCK_TIME_IS_VALID(duration) ? qint64(duration) : 0);
        gst_buffer_unmap(buffer, &map);
    }
};

AudioProbe::AudioProbe()
{
    m_clock.start();
    ApiLib::setAudioSinkFactory([this]() -> GstElement * {
        GError *error = nullptr;
        GstElement *bin =
            gst_parse_bin_from_description("audioconvert ! audioresample ! audio/x-raw,format=S16LE,channels=1 ! "
                                           "audiobuffersplit output-buffer-duration=1/50 ! "
                                           "fakesink name=out sync=true signal-handoffs=true",
                                           TRUE, &error);
        if (!bin) {
            g_clear_error(&error);
            return nullptr;
        }
        Sink *sink;
        {
            std::lock_guard lock(m_mutex);
            // A deque leaves its elements in place when it grows at the end, so the pointer given
            // to the handler stays valid.
            sink = &m_sinks.emplace_back();
        }
        GstElement *out = gst_bin_get_by_name(GST_BIN(bin), "out");
        // m_keep is read once here, so a later keepSamples() does not change this sink. The
        // closure deletes access when the handler goes.
        auto *access = new AudioProbeAccess{this, sink, m_keep};
        g_signal_connect_data(
            out, "handoff", G_CALLBACK(&AudioProbeAccess::onHandoff), access,
            [](gpointer d, GClosure *) { delete static_cast<AudioProbeAccess *>(d); }, GConnectFlags(0));
        gst_object_unref(out);
        return bin;
    });
}

AudioProbe::~AudioProbe()
{
    ApiLib::setAudioSinkFactory({});
}

int AudioProbe::sinkCount() const
{
    std::lock_guard lock(m_mutex);
    return int(m_sinks.size());
}

AudioProbe::Sink &AudioProbe::sink(int index)
{
    std::lock_guard lock(m_mutex);
    // at() throws on a bad index, which covers last() with no sinks: -1 becomes a huge size_t.
    return m_sinks.at(size_t(index));
}

qint64 AudioProbe::totalBytes() const
{
    std::lock_guard lock(m_mutex);
    qint64 total = 0;
    for (const Sink &s : m_sinks)
        total += s.bytes;
    return total;
}

int AudioProbe::peak() const
{
    std::lock_guard lock(m_mutex);
    int peak = 0;
    for (const Sink &s : m_sinks)
        peak = std::max(peak, s.peak.load());
    return peak;
}

bool AudioProbe::waitForPeak(int minPeak) const
{
    QElapsedTimer guard;
    guard.start();
    while (peak() <= minPeak) {
        if (guard.elapsed() > 30000)
            return false;
        QThread::msleep(10);
    }
    return true;
}

void sleepMs(int ms)
{
    QThread::msleep(ms);
}
