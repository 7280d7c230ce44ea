// SPDX-License-Identifier: MIT
#include "VideoFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryFile>

#include <gst/app/gstappsrc.h>
#include <gst/gst.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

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

// create finds the elements again by the names given here (video, sound, file), and "mux." joins
// the sound branch to the muxer. The path is left out of the text, since spaces or quotes in it
// would be parsed as pipeline syntax.
QByteArray describe(const QString &path, int fps)
{
    const QByteArray video = QByteArrayLiteral("appsrc name=video ! videoconvert ! video/x-raw,format=I420 ! ");
    const QByteArray sound = QByteArrayLiteral(" appsrc name=sound ! audioconvert ! ");
    if (isMp4(path))
        return video + h264Encoder(fps) + " ! h264parse ! " + kQueue + " ! mp4mux name=mux faststart=true ! " +
               "filesink name=file" + sound + "voaacenc bitrate=192000 ! " + kQueue + " ! mux.";
    // The dots of the unit are fine detail: a high rate, and a fixed speed so that every run
    // encodes alike.
    return video + "vp8enc deadline=1 cpu-used=2 end-usage=vbr target-bitrate=6000000 min-quantizer=0 " +
           "max-quantizer=32 threads=1 keyframe-max-dist=" + QByteArray::number(fps * 2) + " ! " + kQueue +
           " ! webmmux name=mux ! filesink name=file" + sound + "vorbisenc quality=0.6 ! " + kQueue + " ! mux.";
}

// Takes the errors already on the bus without waiting and keeps the text of the first, as later
// ones tend to follow from it. Messages of other kinds in front of an error are thrown away too,
// an end-of-stream among them, so this suits only a pipeline that has failed.
QString busError(GstElement *pipeline)
{
    GstBus *bus = gst_element_get_bus(pipeline);
    QString text;
    while (GstMessage *msg = gst_bus_pop_filtered(bus, GST_MESSAGE_ERROR)) {
        GError *error = nullptr;
        gst_message_parse_error(msg, &error, nullptr);
        if (text.isEmpty() && error)
            text = QString::fromUtf8(error->message);
        g_clear_error(&error);
        gst_message_unref(msg);
    }
    gst_object_unref(bus);
    return text;
}

} // namespace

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

std::unique_ptr<VideoFile> VideoFile::create(const QString &path, int width, int height, int fps, int rate,
                                             int channels, QString *error)
{
    *error = missingFor(path);
    if (!error->isEmpty())
        return nullptr;
    // The constructor is private, so std::make_unique cannot be used. From here on an early return
    // runs the destructor, which clears up whatever has been set so far.
    std::unique_ptr<VideoFile> file(new VideoFile);
    file->m_path = QFileInfo(path).absoluteFilePath();
    file->m_fps = fps;
    file->m_rate = rate;
    file->m_bytesPerFrame = channels * 2;

    // Made in the target's own folder so that the rename in finish stays within one file system.
    // It serves only to find a free name.
    QTemporaryFile partial(file->m_path + QStringLiteral(".XXXXXX.part"));
    // Otherwise this object would delete the file by name when create returns, while the encoder
    // is writing it.
    partial.setAutoRemove(false);
    if (!partial.open()) {
        *error = QStringLiteral("cannot write %1: %2").arg(path, partial.errorString());
        return nullptr;
    }
    file->m_partial = partial.fileName();
    partial.close();
    // The encoder makes it anew, with the permissions of any file the user makes.
    QFile::remove(file->m_partial);

    GError *parseError = nullptr;
    // The parser can return a pipeline and an error together, so both are checked. Until it is
    // stored in m_pipeline the destructor does not know of it, and it is released here.
    GstElement *pipeline = gst_parse_launch(describe(path, fps).constData(), &parseError);
    if (!pipeline || parseError) {
        *error = QStringLiteral("cannot make the encoder: %1")
                     .arg(parseError ? QString::fromUtf8(parseError->message) : QString());
        g_clear_error(&parseError);
        if (pipeline)
            gst_object_unref(pipeline);
        return nullptr;
    }
    // Turns the floating reference into one this object owns. The lookups by name below also
    // return owned references, and the destructor gives all of these back.
    file->m_pipeline = GST_ELEMENT(gst_object_ref_sink(pipeline));
    file->m_video = gst_bin_get_by_name(GST_BIN(pipeline), "video");
    file->m_sound = gst_bin_get_by_name(GST_BIN(pipeline), "sound");
    GstElement *sink = gst_bin_get_by_name(GST_BIN(pipeline), "file");
    g_object_set(sink, "location", QFile::encodeName(file->m_partial).constData(), nullptr);
    gst_object_unref(sink);

    // BGRx is how a 32-bit RGB QImage lies in memory on a little-endian machine, so frames go in
    // without conversion.
    GstCaps *videoCaps = gst_caps_new_simple("video/x-raw", "format", G_TYPE_STRING, "BGRx", "width", G_TYPE_INT, width,
                                             "height", G_TYPE_INT, height, "framerate", GST_TYPE_FRACTION, fps, 1,
                                             "pixel-aspect-ratio", GST_TYPE_FRACTION, 1, 1, nullptr);
    GstCaps *soundCaps =
        gst_caps_new_simple("audio/x-raw", "format", G_TYPE_STRING, "S16LE", "layout", G_TYPE_STRING, "interleaved",
                            "rate", G_TYPE_INT, rate, "channels", G_TYPE_INT, channels, nullptr);
    // The renderer waits when the encoder is a few frames behind.
    g_object_set(file->m_video, "caps", videoCaps, "format", GST_FORMAT_TIME, "block", TRUE, "max-bytes",
                 guint64(width) * height * 4 * 4, nullptr);
    // The limit is one second of sound: 48000 × 4 = 192000 bytes. The guint64 operand is needed
    // because max-bytes is read as a 64-bit value from a variable argument list.
    g_object_set(file->m_sound, "caps", soundCaps, "format", GST_FORMAT_TIME, "block", TRUE, "max-bytes",
                 guint64(rate) * file->m_bytesPerFrame, nullptr);
    gst_caps_unref(videoCaps);
    gst_caps_unref(soundCaps);
    // Only an outright failure counts. An asynchronous change is normal, as the sink has no data
    // yet.
    if (gst_element_set_state(pipeline, GST_STATE_PLAYING) == GST_STATE_CHANGE_FAILURE) {
        *error = QStringLiteral("the encoder does not start: %1").arg(busError(pipeline));
        return nullptr;
    }
    return file;
}

// The pipeline must reach the NULL state, which stops its threads, before its last reference goes.
// The partial file is removed unless finish has renamed it.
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
    if (!m_done && !m_partial.isEmpty())
        QFile::remove(m_partial);
}

// Returns false so that callers can write "push succeeded || failed(error)".
bool VideoFile::failed(QString *error)
{
    const QString why = busError(m_pipeline);
    *error = QStringLiteral("the encoder stopped: %1").arg(why.isEmpty() ? QStringLiteral("no reason given") : why);
    return false;
}

bool VideoFile::addFrame(qint64 index, const QImage &frame, QString *error)
{
    // The pixels are copied, so the caller may reuse the image at once. The push below takes over
    // the buffer, even when it fails.
    GstBuffer *buffer = gst_buffer_new_memdup(frame.constBits(), gsize(frame.sizeInBytes()));
    const GstClockTime at = gst_util_uint64_scale(guint64(index), GST_SECOND, guint64(m_fps));
    GST_BUFFER_PTS(buffer) = at;
    // The duration is the distance to the next frame's rounded start, so rounding leaves no gaps
    // and does not add up. At 30 fps frame 0 lasts 33333333 ns and frame 2, from 66666666 to
    // 100000000, lasts 33333334.
    GST_BUFFER_DURATION(buffer) = gst_util_uint64_scale(guint64(index + 1), GST_SECOND, guint64(m_fps)) - at;
    return gst_app_src_push_buffer(GST_APP_SRC(m_video), buffer) == GST_FLOW_OK || failed(error);
}

bool VideoFile::addSound(const QByteArray &samples, QString *error)
{
    if (samples.isEmpty())
        return true;
    // Counts one sample per channel as one: 6400 bytes at 4 bytes each are 1600, or 1/30 second at
    // 48000 Hz. The running total m_samples gives the start time, so blocks must arrive in order
    // and without holes.
    const qint64 count = samples.size() / m_bytesPerFrame;
    GstBuffer *buffer = gst_buffer_new_memdup(samples.constData(), gsize(samples.size()));
    const GstClockTime at = gst_util_uint64_scale(guint64(m_samples), GST_SECOND, guint64(m_rate));
    GST_BUFFER_PTS(buffer) = at;
    GST_BUFFER_DURATION(buffer) = gst_util_uint64_scale(guint64(m_samples + count), GST_SECOND, guint64(m_rate)) - at;
    m_samples += count;
    return gst_app_src_push_buffer(GST_APP_SRC(m_sound), buffer) == GST_FLOW_OK || failed(error);
}

bool VideoFile::finish(QString *error)
{
    // Both streams have to be ended, since the muxer completes the file only when neither input
    // can bring more.
    gst_app_src_end_of_stream(GST_APP_SRC(m_video));
    gst_app_src_end_of_stream(GST_APP_SRC(m_sound));
    GstBus *bus = gst_element_get_bus(m_pipeline);
    // Waits without a time limit until the end has reached the sink or an element reports an
    // error.
    GstMessage *msg =
        gst_bus_timed_pop_filtered(bus, GST_CLOCK_TIME_NONE, GstMessageType(GST_MESSAGE_EOS | GST_MESSAGE_ERROR));
    gst_object_unref(bus);
    const bool ended = msg && GST_MESSAGE_TYPE(msg) == GST_MESSAGE_EOS;
    if (msg && !ended) {
        GError *e = nullptr;
        gst_message_parse_error(msg, &e, nullptr);
        *error = QStringLiteral("the encoder stopped: %1").arg(e ? QString::fromUtf8(e->message) : QString());
        g_clear_error(&e);
    }
    if (msg)
        gst_message_unref(msg);
    // Closes the file before it is renamed. No frame or sound can be added after this.
    gst_element_set_state(m_pipeline, GST_STATE_NULL);
    if (!ended)
        return false;
    // Replaces an earlier file of that name in one step. If it fails, m_done stays false and the
    // destructor removes the partial file.
    if (std::rename(QFile::encodeName(m_partial).constData(), QFile::encodeName(m_path).constData()) != 0) {
        *error = QStringLiteral("cannot write %1: %2").arg(m_path, QString::fromLocal8Bit(std::strerror(errno)));
        return false;
    }
    m_done = true;
    return true;
}

} // namespace Render
