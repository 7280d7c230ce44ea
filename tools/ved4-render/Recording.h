// SPDX-License-Identifier: MIT
#pragma once

#include <QElapsedTimer>
#include <QImage>
#include <QList>
#include <QString>

#include <functional>
#include <memory>
#include <optional>

#include "AudioTrack.h"
#include "Render.h"
#include "Timeline.h"
#include "base/Clock.h"
#include "base/OutputFile.h"

namespace Render {

class VideoFile;

// Where the frames and the sound of a render go.
class Output
{
public:
    virtual ~Output() = default;
    // Frame index (0-based) of the recording, as the window shows it.
    virtual bool frame(qint64 index, const Shot &window, QString *error) = 0;
    // The next samples of the sound track.
    virtual bool sound(const QByteArray &samples, QString *error) = 0;
    virtual bool finish(QString *error) = 0;
};

// The clock of a render, and its frame loop. Time moves only while the program waits: in a
// blocking wait by its length, in a wait for the next display frame (the scroll cycle's, or the
// renderer's own while nothing else runs) to that frame. Each frame is taken once, when the time
// reaches it; one that falls inside a blocking wait shows what stood when the wait began, as the
// screen would. The timeline's actions run at the first frame wait at or after their time.
//
// A picture (no frame count) is taken at the first frame wait after the last action has run,
// when the program is at rest.
class Recording final : public Clock
{
public:
    // A recording whose end is found as it goes (endAt), at most kMaxDurationSeconds long.
    static constexpr qint64 kOpenEnded = -1;

    // frameCount 0: one picture; kOpenEnded: until endAt. end(code) ends the program once
    // everything is written (0) or after a failure (1, its reason printed).
    Recording(int fps, qint64 frameCount, std::function<Shot()> shoot, AudioTrack &track, std::function<void(int)> end);
    ~Recording() override;

    // The most frames a recording at fps may have.
    static qint64 maxFrames(int fps);

    void addOutput(std::unique_ptr<Output> output);
    void setActions(QList<Action> actions);
    // Runs at every wait for a frame, before anything else there (before the actions due).
    void setWaitWatch(std::function<void()> watch);
    // Runs as each frame is reached, before it is taken.
    void setFrameWatch(std::function<void()> watch);
    // An open-ended recording ends with the last frame before atNs.
    void endAt(qint64 atNs);
    // How long an open-ended recording is expected to be, for its progress bar.
    void expect(qint64 ns);
    // Runs due at atNs, as the actions are; returns its number for cancel.
    quint64 at(qint64 atNs, std::function<void()> due);
    void cancel(quint64 id);
    // Whether the call numbered id is still to come, and when.
    std::optional<qint64> dueNs(quint64 id) const;
    // Runs the render once the event loop runs; it never returns there.
    void start();
    // Ends the render with reason (printed), leaving nothing half written.
    [[noreturn]] void fail(const QString &reason);
    // The same when a signal (EndSignals) came: ends with 128 + signal, as a killed program.
    void stopIfSignalled();

    qint64 nowNs() override { return m_now; }
    void sleep(std::chrono::nanoseconds duration) override;
    std::unique_ptr<Frames> frames(int intervalMs) override;

    qint64 frameNs(qint64 index) const;
    // The program waits for the next frame, with pending events running.
    void frameDue();

private:
    struct Call
    {
        quint64 id = 0;
        qint64 atNs = 0;
        std::function<void()> due;
    };

    bool runDueActions();
    void frameReached();
    void takePicture();
    [[noreturn]] void finish();
    [[noreturn]] void abandon(const QString &line, int code);
    void showProgress(bool last);

    int m_fps;
    qint64 m_frameCount;
    std::function<Shot()> m_shoot;
    AudioTrack &m_track;
    std::function<void(int)> m_end;
    std::vector<std::unique_ptr<Output>> m_outputs;
    QList<Action> m_actions;
    qsizetype m_next = 0;
    QList<Call> m_calls; // by time, then by number
    quint64 m_nextCall = 1;
    std::function<void()> m_waitWatch;
    std::function<void()> m_frameWatch;
    qint64 m_expectedFrames = 0;
    qint64 m_now = 0;
    qint64 m_frame = 0; // the next frame to take
    bool m_progress = false;
    QElapsedTimer m_sinceProgress;
};

// One PNG picture.
class PictureOutput final : public Output
{
public:
    explicit PictureOutput(QString path) : m_path(std::move(path)) {}
    bool frame(qint64, const Shot &window, QString *error) override;
    bool sound(const QByteArray &, QString *) override { return true; }
    bool finish(QString *) override { return true; }

private:
    QString m_path;
};

// Numbered PNG pictures in a folder, and the sound as audio.wav beside them: written into a
// folder of their own beside it, and put in place only once all are there.
class FramesOutput final : public Output
{
public:
    FramesOutput(QString folder, qint64 frameCount);
    ~FramesOutput() override;
    bool open(QString *error);
    bool frame(qint64 index, const Shot &window, QString *error) override;
    bool sound(const QByteArray &samples, QString *error) override;
    bool finish(QString *error) override;

private:
    static QString wavPath(const QString &folder);
    bool wavFailed(const OutputFile::Error &e, QString *error) const;

    QString m_folder; // as given
    QString m_target; // the same, absolute
    QString m_staging;
    QString m_made; // the outermost folder open made, if any
    qint64 m_frameCount;
    OutputFile::Stream m_wav;
    qint64 m_soundBytes = 0;
    bool m_finished = false;
};

// The video file: frames on the background colour, padded to even sizes. Each is drawn into a frame
// of a small pool that the encoder takes without a copy; a frame the encoder has let go is drawn
// into again.
class VideoOutput final : public Output
{
public:
    VideoOutput(std::unique_ptr<VideoFile> file, const QSize &size);
    ~VideoOutput() override;
    bool frame(qint64 index, const Shot &window, QString *error) override;
    bool sound(const QByteArray &samples, QString *error) override;
    bool finish(QString *error) override;

private:
    std::unique_ptr<VideoFile> m_file;
    QSize m_size;
    QList<QImage> m_pool;
};

} // namespace Render
