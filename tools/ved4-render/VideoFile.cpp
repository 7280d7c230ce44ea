// SPDX-License-Identifier: MIT
#include "VideoFile.h"

#include <QFileInfo>

#include <gst/app/gstappsink.h>
#include <gst/app/gstappsrc.h>
#include <gst/gst.h>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <optional>

#include "base/OutputFile.h"
#include "sound/ApiLib.h"

namespace Render {

namespace {

// gst_element_factory_find hands back a reference of its own, which is dropped at once. After that
// the pointer is only compared with null, not followed.
bool have(const char *factory)
{
    GstElementFactory *f = gst_element_factory_find(factory);
    if (f)
        gst_object_unref(f);
    return f != nullptr;
}

// The suffix alone picks the format: "a.MP4" is MP4, while any other name, or one with no suffix,
// is written as WebM. missingFor and describe both ask here, so the check and the pipeline agree.
bool isMp4(const QString &path)
{
    return QFileInfo(path).suffix().compare(QLatin1String("mp4"), Qt::CaseInsensitive) == 0;
}

// x264enc comes with Debian's "ugly" plugins, which are not installed for us; the "bad" plugins'
// openh264enc does the same where x264enc is missing.
QByteArray h264Encoder(int fps)
{
    // The two encoders count the bitrate in different units, x264enc in kbit/s and openh264enc in
    // bit/s, so 6000 and 6000000 are the same rate. The key frame distance is two seconds: 60
    // frames at 30 fps.
    if (have("x264enc"))
        return QByteArrayLiteral("x264enc speed-preset=medium bitrate=6000 key-int-max=") + QByteArray::number(fps * 2);
    if (have("openh264enc"))
        return QByteArrayLiteral("openh264enc complexity=high rate-control=quality bitrate=6000000 gop-size=") +
               QByteArray::number(fps * 2);
    // Empty means no encoder. describe would paste it in as a gap in the pipeline text, so
    // missingFor has to run first, as it does in create.
    return QByteArray();
}

// Unbounded queues before the muxer: it waits for both streams in turn, and only the sources
// may hold the renderer back.
constexpr const char *kQueue = "queue max-size-buffers=0 max-size-bytes=0 max-size-time=0";

QByteArray describe(const QString &path, int fps)
{
    const QByteArray video = QByteArrayLiteral("appsrc name=video ! videoconvert ! video/x-raw,format=I420 ! ");
    const QByteArray sound = QByteArrayLiteral(" appsrc name=sound ! audioconvert ! ");
    if (isMp4(path))
        return video + h264Encoder(fps) + " ! h264parse ! " + kQueue + " ! mp4mux name=mux faststart=true ! " +
               "appsink name=file" + sound + "voaacenc bitrate=192000 ! " + kQueue + " ! mux.";
    // The dots of the unit are fine detail: a high rate. The good-quality deadline (longer than a
    // frame) keeps the encoder out of its real-time mode, which times its frames and adapts to
    // them, so every run encodes alike on a busy machine too; at cpu-used 5 it costs what the
    // real-time mode did.
    return video + "vp8enc deadline=1000000 cpu-used=5 end-usage=vbr target-bitrate=6000000 min-quantizer=0 " +
           "max-quantizer=32 threads=1 keyframe-max-dist=" + QByteArray::number(fps * 2) + " ! " + kQueue +
           " ! webmmux name=mux ! appsink name=file" + sound + "vorbisenc quality=0.6 ! " + kQueue + " ! mux.";
}

QString messageText(GstMessage *msg)
{
    GError *error = nullptr;
    gst_message_parse_error(msg, &error, nullptr);
    const QString text = error ? QString::fromUtf8(error->message) : QString();
    g_clear_error(&error);
    return text;
}

} // namespace

QSize VideoFile::frameSize(const QSize &window)
{
    return {(window.width() + 1) / 2 * 2, (window.height() + 1) / 2 * 2};
}

QString VideoFile::missingFor(const QString &path)
{
    // Comes first because the factory lookups below need GStreamer initialised.
    if (!ApiLib::ensureGStreamer())
        return QStringLiteral("GStreamer cannot start");
    // Only whether the text is empty counts here, so the frame rate passed does not matter.
    if (isMp4(path) && h264Encoder(30).isEmpty())
        return QStringLiteral("MP4 needs GStreamer's H.264 encoder x264enc (Debian package gstreamer1.0-plugins-ugly), "
                              "which is not installed; WebM (--video OUT.webm) needs nothing more");
    const QList<const char *> needed = isMp4(path) ? QList<const char *>{"h264parse", "mp4mux", "voaacenc"}
                                                   : QList<const char *>{"vp8enc", "webmmux", "vorbisenc"};
    for (const char *element : needed) {
        if (!have(element))
            return QStringLiteral("GStreamer's %1 is not installed (scripts/install-deps.sh)")
                .arg(QLatin1String(element));
    }
    return QString();
}

// What the streaming threads tell the renderer: the muxer's bytes go to the file from the sink's
// thread, an error of any element ends the render, and a source with room again wakes it.
struct VideoFile::Shared
{
    OutputFile::Stream file;
    std::mutex mutex;
    std::condition_variable wake;
    quint64 wakeups = 0;
    bool stopped = false;
    QString why;                                 // the first error the pipeline posted
    std::optional<OutputFile::Error> writeError; // the file's, which says more than the muxer's

    void notify()
    {
        const std::lock_guard lock(mutex);
        ++wakeups;
        wake.notify_all();
    }
    void stop(const QString &reason)
    {
        const std::lock_guard lock(mutex);
        if (!stopped)
            why = reason;
        stopped = true;
        wake.notify_all();
    }

    // Called on the thread that posts: the renderer may be waiting for room in a source.
    static GstBusSyncReply onMessage(GstBus *, GstMessage *msg, gpointer data)
    {
        if (GST_MESSAGE_TYPE(msg) == GST_MESSAGE_ERROR)
            static_cast<Shared *>(data)->stop(messageText(msg));
        return GST_BUS_PASS;
    }
    static void onNeedData(GstAppSrc *, guint, gpointer data) { static_cast<Shared *>(data)->notify(); }

    // The muxer's output in order: its bytes, and the segments by which it goes back to write a
    // header again at the end.
    GstFlowReturn drain(GstAppSink *sink)
    {
        while (GstMiniObject *object = gst_app_sink_try_pull_object(sink, 0)) {
            std::optional<OutputFile::Error> e;
            if (GST_IS_SAMPLE(object)) {
                GstBuffer *buffer = gst_sample_get_buffer(GST_SAMPLE(object));
                GstMapInfo map;
                if (buffer && gst_buffer_map(buffer, &map, GST_MAP_READ)) {
                    e = file.write(QByteArrayView(reinterpret_cast<const char *>(map.data), qsizetype(map.size)));
                    gst_buffer_unmap(buffer, &map);
                }
            } else if (GST_IS_EVENT(object) && GST_EVENT_TYPE(GST_EVENT(object)) == GST_EVENT_SEGMENT) {
                const GstSegment *segment = nullptr;
                gst_event_parse_segment(GST_EVENT(object), &segment);
                if (segment->format == GST_FORMAT_BYTES)
                    e = file.seek(qint64(segment->start));
            }
            gst_mini_object_unref(object);
            if (e) {
                {
                    const std::lock_guard lock(mutex);
                    writeError = e;
                }
                stop(QString());
                return GST_FLOW_ERROR;
            }
        }
        return GST_FLOW_OK;
    }
    static GstFlowReturn onSample(GstAppSink *sink, gpointer data) { return static_cast<Shared *>(data)->drain(sink); }
    static gboolean onEvent(GstAppSink *sink, gpointer data)
    {
        static_cast<Shared *>(data)->drain(sink);
        return TRUE;
    }
    // The file may be written anywhere, as a file sink's may: the muxer asks before it goes back
    // to write its sizes and index.
    static GstPadProbeReturn onQuery(GstPad *, GstPadProbeInfo *info, gpointer)
    {
        GstQuery *query = GST_PAD_PROBE_INFO_QUERY(info);
        if (GST_QUERY_TYPE(query) != GST_QUERY_SEEKING)
            return GST_PAD_PROBE_OK;
        GstFormat format = GST_FORMAT_UNDEFINED;
        gst_query_parse_seeking(query, &format, nullptr, nullptr, nullptr);
        if (format != GST_FORMAT_BYTES)
            return GST_PAD_PROBE_OK;
        gst_query_set_seeking(query, GST_FORMAT_BYTES, TRUE, 0, -1);
        return GST_PAD_PROBE_HANDLED;
    }
};

VideoFile::VideoFile() : m_shared(std::make_unique<Shared>())
{
}

std::unique_ptr<VideoFile> VideoFile::create(const QString &path, int width, int height, int fps, int rate,
                                             int channels, QString *error)
{
    *error = missingFor(path);
    if (!error->isEmpty())
        return nullptr;
    std::unique_ptr<VideoFile> file(new VideoFile);
    file->m_path = path;
    file->m_fps = fps;
    file->m_rate = rate;
    file->m_bytesPerFrame = channels * 2;
    if (const std::optional<OutputFile::Error> e = file->m_shared->file.open(QFileInfo(path).absoluteFilePath())) {
        *error = QStringLiteral("cannot write %1: %2").arg(path, OutputFile::describe(*e));
        return nullptr;
    }

    GError *parseError = nullptr;
    GstElement *pipeline = gst_parse_launch(describe(path, fps).constData(), &parseError);
    if (!pipeline || parseError) {
        *error = QStringLiteral("cannot make the encoder: %1")
                     .arg(parseError ? QString::fromUtf8(parseError->message) : QString());
        g_clear_error(&parseError);
        if (pipeline)
            gst_object_unref(pipeline);
        return nullptr;
    }
    file->m_pipeline = GST_ELEMENT(gst_object_ref_sink(pipeline));
    file->m_video = gst_bin_get_by_name(GST_BIN(pipeline), "video");
    file->m_sound = gst_bin_get_by_name(GST_BIN(pipeline), "sound");
    Shared *shared = file->m_shared.get();
    GstBus *bus = gst_element_get_bus(pipeline);
    gst_bus_set_sync_handler(bus, &Shared::onMessage, shared, nullptr);
    gst_object_unref(bus);

    GstElement *sink = gst_bin_get_by_name(GST_BIN(pipeline), "file");
    // Bytes as fast as they come, not on the pipeline's clock.
    g_object_set(sink, "sync", FALSE, nullptr);
    GstAppSinkCallbacks sinkCallbacks{};
    sinkCallbacks.new_sample = &Shared::onSample;
    sinkCallbacks.new_event = &Shared::onEvent;
    gst_app_sink_set_callbacks(GST_APP_SINK(sink), &sinkCallbacks, shared, nullptr);
    GstPad *input = gst_element_get_static_pad(sink, "sink");
    gst_pad_add_probe(input, GST_PAD_PROBE_TYPE_QUERY_DOWNSTREAM, &Shared::onQuery, nullptr, nullptr);
    gst_object_unref(input);
    gst_object_unref(sink);

    GstCaps *videoCaps = gst_caps_new_simple("video/x-raw", "format", G_TYPE_STRING, "BGRx", "width", G_TYPE_INT, width,
                                             "height", G_TYPE_INT, height, "framerate", GST_TYPE_FRACTION, fps, 1,
                                             "pixel-aspect-ratio", GST_TYPE_FRACTION, 1, 1, nullptr);
    GstCaps *soundCaps =
        gst_caps_new_simple("audio/x-raw", "format", G_TYPE_STRING, "S16LE", "layout", G_TYPE_STRING, "interleaved",
                            "rate", G_TYPE_INT, rate, "channels", G_TYPE_INT, channels, nullptr);
    // The renderer waits when the encoder is a few frames behind: itself, not in the source, so
    // that an error lets it go (a source's own blocking push waits on and on).
    file->m_videoBytes = guint64(width) * height * 4 * 4;
    file->m_soundBytes = guint64(rate) * file->m_bytesPerFrame;
    g_object_set(file->m_video, "caps", videoCaps, "format", GST_FORMAT_TIME, "max-bytes", file->m_videoBytes,
                 "min-percent", 50u, nullptr);
    g_object_set(file->m_sound, "caps", soundCaps, "format", GST_FORMAT_TIME, "max-bytes", file->m_soundBytes,
                 "min-percent", 50u, nullptr);
    gst_caps_unref(videoCaps);
    gst_caps_unref(soundCaps);
    GstAppSrcCallbacks sourceCallbacks{};
    sourceCallbacks.need_data = &Shared::onNeedData;
    for (GstElement *source : {file->m_video, file->m_sound})
        gst_app_src_set_callbacks(GST_APP_SRC(source), &sourceCallbacks, shared, nullptr);
    if (gst_element_set_state(pipeline, GST_STATE_PLAYING) == GST_STATE_CHANGE_FAILURE) {
        *error = QStringLiteral("the encoder does not start: %1").arg(shared->why);
        return nullptr;
    }
    return file;
}

VideoFile::~VideoFile()
{
    if (m_pipeline) {
        gst_element_set_state(m_pipeline, GST_STATE_NULL);
        if (m_video)
            gst_object_unref(m_video);
        if (m_sound)
            gst_object_unref(m_sound);
        gst_object_unref(m_pipeline);
    }
    // The streaming threads are gone: the temporary file goes with m_shared unless committed.
}

bool VideoFile::failed(QString *error) const
{
    const std::lock_guard lock(m_shared->mutex);
    if (m_shared->writeError)
        *error = QStringLiteral("cannot write %1: %2").arg(m_path, OutputFile::describe(*m_shared->writeError));
    else
        *error = QStringLiteral("the encoder stopped: %1")
                     .arg(m_shared->why.isEmpty() ? QStringLiteral("no reason given") : m_shared->why);
    return false;
}

bool VideoFile::push(GstElement *source, quint64 maxBytes, GstBuffer *buffer, QString *error)
{
    Shared &s = *m_shared;
    std::unique_lock lock(s.mutex);
    for (;;) {
        if (s.stopped) {
            lock.unlock();
            gst_buffer_unref(buffer);
            return failed(error);
        }
        // Read before the level: a source that drains after it wakes the wait below at once.
        const quint64 seen = s.wakeups;
        lock.unlock();
        const bool room = gst_app_src_get_current_level_bytes(GST_APP_SRC(source)) < maxBytes;
        lock.lock();
        if (room)
            break;
        // Woken by the source or an error; the time is a second look should a wake-up be missed.
        s.wake.wait_for(lock, std::chrono::milliseconds(100), [&] { return s.stopped || s.wakeups != seen; });
    }
    lock.unlock();
    return gst_app_src_push_buffer(GST_APP_SRC(source), buffer) == GST_FLOW_OK || failed(error);
}

namespace {

// A buffer over bytes that stay shared with the caller's value (a QImage, a QByteArray) until the
// pipeline lets go of them: no copy on the way to the encoder.
template <typename Value> GstBuffer *wrapped(const Value &value, const void *data, qsizetype size)
{
    auto *held = new Value(value);
    return gst_buffer_new_wrapped_full(GST_MEMORY_FLAG_READONLY, const_cast<void *>(data), gsize(size), 0, gsize(size),
                                       held, [](gpointer p) { delete static_cast<Value *>(p); });
}

} // namespace

bool VideoFile::addFrame(qint64 index, const QImage &frame, QString *error)
{
    GstBuffer *buffer = wrapped(frame, frame.constBits(), frame.sizeInBytes());
    const GstClockTime at = gst_util_uint64_scale(guint64(index), GST_SECOND, guint64(m_fps));
    GST_BUFFER_PTS(buffer) = at;
    GST_BUFFER_DURATION(buffer) = gst_util_uint64_scale(guint64(index + 1), GST_SECOND, guint64(m_fps)) - at;
    return push(m_video, m_videoBytes, buffer, error);
}

bool VideoFile::addSound(const QByteArray &samples, QString *error)
{
    if (samples.isEmpty())
        return true;
    const qint64 count = samples.size() / m_bytesPerFrame;
    GstBuffer *buffer = wrapped(samples, samples.constData(), samples.size());
    const GstClockTime at = gst_util_uint64_scale(guint64(m_samples), GST_SECOND, guint64(m_rate));
    GST_BUFFER_PTS(buffer) = at;
    GST_BUFFER_DURATION(buffer) = gst_util_uint64_scale(guint64(m_samples + count), GST_SECOND, guint64(m_rate)) - at;
    m_samples += count;
    return push(m_sound, m_soundBytes, buffer, error);
}

bool VideoFile::finish(QString *error)
{
    gst_app_src_end_of_stream(GST_APP_SRC(m_video));
    gst_app_src_end_of_stream(GST_APP_SRC(m_sound));
    GstBus *bus = gst_element_get_bus(m_pipeline);
    GstMessage *msg =
        gst_bus_timed_pop_filtered(bus, GST_CLOCK_TIME_NONE, GstMessageType(GST_MESSAGE_EOS | GST_MESSAGE_ERROR));
    gst_object_unref(bus);
    const bool ended = msg && GST_MESSAGE_TYPE(msg) == GST_MESSAGE_EOS;
    if (msg)
        gst_message_unref(msg);
    gst_element_set_state(m_pipeline, GST_STATE_NULL);
    if (!ended || m_shared->stopped)
        return failed(error);
    if (const std::optional<OutputFile::Error> e = m_shared->file.commit()) {
        *error = QStringLiteral("cannot write %1: %2").arg(m_path, OutputFile::describe(*e));
        return false;
    }
    return true;
}

} // namespace Render
