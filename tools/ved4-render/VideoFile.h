// SPDX-License-Identifier: MIT
#pragma once

#include <QByteArray>
#include <QImage>
#include <QString>

#include <memory>

typedef struct _GstElement GstElement;
typedef struct _GstBuffer GstBuffer;

namespace Render {

// A video file being written by GStreamer: WebM with VP8 and Vorbis (everything from Debian's
// base and good plugins), or MP4 with H.264 and AAC where an H.264 encoder is installed. The
// muxer's bytes stream into an OutputFile::Stream, which takes the file's name only when finished,
// so a failed render never leaves half a video nor replaces an earlier one. Any error of the
// pipeline (a full disk among them) ends the next frame or sound given, or the finish, with its
// reason; a renderer that waits for the encoder to catch up is let go when the encoder stops.
class VideoFile
{
public:
    // Why a format cannot be written here, in words for the user; empty when it can.
    static QString missingFor(const QString &path);
    // The frame that holds a window of this size: padded to even numbers.
    static QSize frameSize(const QSize &window);
    // Starts a file of frames width × height (even numbers) at fps, and 16-bit interleaved sound
    // at rate and channels. Nothing, with *error set, when the pipeline cannot be made.
    static std::unique_ptr<VideoFile> create(const QString &path, int width, int height, int fps, int rate,
                                             int channels, QString *error);
    ~VideoFile();

    // Frame index (RGB32, the size given), shown from index / fps seconds on.
    bool addFrame(qint64 index, const QImage &frame, QString *error);
    // The next samples of the sound, which starts at 0.
    bool addSound(const QByteArray &samples, QString *error);
    // Ends both streams, waits for the file to be complete and gives it its name.
    bool finish(QString *error);

private:
    struct Shared;

    VideoFile();
    bool push(GstElement *source, quint64 maxBytes, GstBuffer *buffer, QString *error);
    bool failed(QString *error) const;

    QString m_path;                   // as given, for the messages
    std::unique_ptr<Shared> m_shared; // with the streaming threads
    GstElement *m_pipeline = nullptr;
    GstElement *m_video = nullptr;
    GstElement *m_sound = nullptr;
    quint64 m_videoBytes = 0, m_soundBytes = 0; // how much may wait in each source
    int m_fps = 30;
    int m_rate = 48000;
    int m_bytesPerFrame = 4;
    qint64 m_samples = 0;
};

} // namespace Render
