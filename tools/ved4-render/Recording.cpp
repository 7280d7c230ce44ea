// SPDX-License-Identifier: MIT
#include "Recording.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QPainter>
#include <QtEndian>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <unistd.h>

#include "EndSignals.h"
#include "VideoFile.h"
#include "base/OutputFile.h"

namespace Render {

namespace {

// Drives a render on virtual time and writes what it produces. The loop queued by start() calls
// frameDue over and over: it runs the timeline actions that are due, takes the frame whose time
// has come, moves the clock to the next one and lets pending events run. sleep takes frames too,
// but runs no events or actions between them. Each frame of a recording hands its sound and then
// its picture to the outputs. Nested waits share the time, the next frame and the next action, so
// the order of steps in frameDue matters. finish and fail leave the process.
class RecordingFrames final : public Clock::Frames
{
public:
    explicit RecordingFrames(Recording &recording) : m_recording(recording) {}

    bool wait() override
    {
        if (m_ended)
            return false;
        m_recording.frameDue();
        // An event or action run by frameDue may call end(), so the flag is read again after the
        // wait.
        return !m_ended;
    }
    void end() override { m_ended = true; }
    qint64 intervalNs() const override { return m_recording.frameNs(1); }

private:
    Recording &m_recording;
    bool m_ended = false;
};

// Minutes and two-digit seconds, the fraction dropped: 125.9 s gives 2:05.
QString clockText(qint64 ns)
{
    const qint64 s = ns / 1'000'000'000;
    return QStringLiteral("%1:%2").arg(s / 60).arg(s % 60, 2, 10, QLatin1Char('0'));
}

// The frames of a render gather in ".<folder>.ved4-<pid>-….frames" beside their folder.
const QString kStagingTag = QStringLiteral(".frames");

// Zlib's faster levels: frames are written by the thousand, and they are a few percent larger.
constexpr int kPngQuality = 80;

bool savePng(const QImage &image, const QString &path, QString *error)
{
    // The PNG is built in memory first, so a picture that cannot be encoded never touches the file
    // at path.
    QByteArray bytes;
    QBuffer buffer(&bytes);
    if (!buffer.open(QIODevice::WriteOnly) || !image.save(&buffer, "PNG", kPngQuality)) {
        *error = QStringLiteral("cannot write %1: the picture cannot be encoded as PNG").arg(path);
        return false;
    }
    if (const std::optional<OutputFile::Error> e = OutputFile::write(path, bytes)) {
        *error = QStringLiteral("cannot write %1: %2").arg(path, OutputFile::describe(*e));
        return false;
    }
    return true;
}

// The 44-byte header of 16-bit PCM wave audio in the track's format.
QByteArray waveHeader(quint32 dataBytes)
{
    QByteArray h(44, '\0');
    uchar *p = reinterpret_cast<uchar *>(h.data());
    std::memcpy(p, "RIFF", 4);
    // The size leaves out the first eight bytes of the file: 44 - 8 = 36 bytes of header, then the
    // data.
    qToLittleEndian<quint32>(36 + dataBytes, p + 4);
    std::memcpy(p + 8, "WAVEfmt ", 8);
    qToLittleEndian<quint32>(16, p + 16);
    qToLittleEndian<quint16>(1, p + 20);
    qToLittleEndian<quint16>(AudioTrack::kChannels, p + 22);
    qToLittleEndian<quint32>(AudioTrack::kRate, p + 24);
    // Bytes per second: 48000 * 4 = 192000.
    qToLittleEndian<quint32>(AudioTrack::kRate * AudioTrack::kBytesPerFrame, p + 28);
    qToLittleEndian<quint16>(AudioTrack::kBytesPerFrame, p + 32);
    qToLittleEndian<quint16>(16, p + 34);
    std::memcpy(p + 36, "data", 4);
    qToLittleEndian<quint32>(dataBytes, p + 40);
    return h;
}

} // namespace

Recording::Recording(int fps, qint64 frameCount, std::function<Shot()> shoot, AudioTrack &track,
                     std::function<void(int)> end)
    : m_fps(fps), m_frameCount(frameCount), m_shoot(std::move(shoot)), m_track(track), m_end(std::move(end))
{
    // A long render shows how far it has come, where someone watches.
    m_progress = frameCount != 0 && isatty(STDERR_FILENO);
}

qint64 Recording::maxFrames(int fps)
{
    return std::llround(kMaxDurationSeconds * fps);
}

Recording::~Recording() = default;

void Recording::addOutput(std::unique_ptr<Output> output)
{
    m_outputs.push_back(std::move(output));
}

void Recording::setActions(QList<Action> actions)
{
    m_actions = std::move(actions);
}

void Recording::setWaitWatch(std::function<void()> watch)
{
    m_waitWatch = std::move(watch);
}

void Recording::setFrameWatch(std::function<void()> watch)
{
    m_frameWatch = std::move(watch);
}

void Recording::endAt(qint64 atNs)
{
    // The frames that start before atNs; at least the one to come, so that the end is reached.
    const qint64 frames = (atNs * m_fps + 999'999'999) / 1'000'000'000;
    m_frameCount = std::max(frames, m_frame + 1);
}

void Recording::expect(qint64 ns)
{
    m_expectedFrames = ns * m_fps / 1'000'000'000;
}

quint64 Recording::at(qint64 atNs, std::function<void()> due)
{
    const quint64 id = m_nextCall++;
    const auto later = std::find_if(m_calls.begin(), m_calls.end(), [atNs](const Call &c) { return c.atNs > atNs; });
    m_calls.insert(later, Call{id, atNs, std::move(due)});
    return id;
}

void Recording::cancel(quint64 id)
{
    m_calls.removeIf([id](const Call &c) { return c.id == id; });
}

std::optional<qint64> Recording::dueNs(quint64 id) const
{
    for (const Call &c : m_calls)
        if (c.id == id)
            return c.atNs;
    return std::nullopt;
}

void Recording::start()
{
    // Queued, so start() returns before the first frame. The loop has no exit of its own: finish
    // or fail ends the process, and until then events run from inside frameDue.
    QMetaObject::invokeMethod(
        QCoreApplication::instance(),
        [this] {
            for (;;)
                frameDue();
        },
        Qt::QueuedConnection);
}

qint64 Recording::frameNs(qint64 index) const
{
    // Counted from the index, not added up frame by frame, so rounding does not build up: at 30
    // fps frame 1 is at 33333333 ns and frame 3 at exactly 100000000 ns.
    return index * 1'000'000'000 / m_fps;
}

void Recording::sleep(std::chrono::nanoseconds duration)
{
    if (duration.count() <= 0)
        return;
    const qint64 end = m_now + duration.count();
    // Takes the frames strictly before the end. At 30 fps a wait of 100 ms from 0 takes frames 0,
    // 1 and 2; frame 3, at 100 ms, is left to the next wait, which sees what the program did after
    // this one. So m_now never passes the time of m_frame.
    while (frameNs(m_frame) < end) {
        m_now = frameNs(m_frame);
        frameReached();
    }
    m_now = end;
}

std::unique_ptr<Clock::Frames> Recording::frames(int)
{
    return std::make_unique<RecordingFrames>(*this);
}

void Recording::frameDue()
{
    if (m_waitWatch)
        m_waitWatch();
    // Actions that fell due while the program was blocked run first; their caller then catches up
    // (a name shown starts its own cycle) before this frame is taken.
    if (runDueActions())
        return;
    if (m_frameCount == 0 && m_next >= m_actions.size())
        takePicture();
    // A wait that ended between two frames leaves this one to the state at its own time.
    if (m_now == frameNs(m_frame))
        frameReached();
    m_now = frameNs(m_frame);
    QCoreApplication::processEvents();
    runDueActions();
}

bool Recording::runDueActions()
{
    bool ran = false;
    for (;;) {
        const bool action = m_next < m_actions.size() && m_actions.at(m_next).atNs <= m_now;
        const bool call = !m_calls.isEmpty() && m_calls.first().atNs <= m_now;
        if (!action && !call)
            break;
        // The earlier first, an action before a call of the same time. One may not return before
        // the render ends (a name that scrolls): later ones run from the frame waits inside it.
        std::function<void()> run;
        if (action && (!call || m_actions.at(m_next).atNs <= m_calls.first().atNs))
            run = m_actions.at(m_next++).run;
        else
            run = m_calls.takeFirst().due;
        run();
        QCoreApplication::processEvents();
        ran = true;
    }
    return ran;
}

void Recording::frameReached()
{
    stopIfSignalled();
    if (m_frameCount == 0) {
        ++m_frame;
        return;
    }
    if (m_frameCount == kOpenEnded && m_frame >= maxFrames(m_fps))
        fail(QStringLiteral("the recording has not ended after %1 hours; nothing was written")
                 .arg(kMaxDurationSeconds / 3600));
    if (m_frameWatch)
        m_frameWatch();
    QString error;
    const QByteArray samples = m_track.take(AudioTrack::sampleAt(frameNs(m_frame)));
    const Shot image = m_shoot();
    for (const auto &output : m_outputs) {
        if (!output->sound(samples, &error) || !output->frame(m_frame, image, &error))
            fail(error);
    }
    ++m_frame;
    showProgress(m_frame == m_frameCount);
    if (m_frame == m_frameCount)
        finish();
}

void Recording::takePicture()
{
    QString error;
    const Shot image = m_shoot();
    for (const auto &output : m_outputs) {
        if (!output->frame(0, image, &error))
            fail(error);
    }
    finish();
}

void Recording::finish()
{
    stopIfSignalled();
    QString error;
    const QByteArray samples =
        m_frameCount > 0 ? m_track.take(AudioTrack::sampleAt(frameNs(m_frameCount))) : QByteArray();
    for (const auto &output : m_outputs) {
        if (!output->sound(samples, &error) || !output->finish(&error))
            fail(error);
    }
    m_end(0);
    std::_Exit(0);
}

void Recording::fail(const QString &reason)
{
    abandon(reason, 1);
}

void Recording::stopIfSignalled()
{
    const int signal = EndSignals::caught();
    if (signal == 0)
        return;
    const QLatin1StringView name(EndSignals::name(signal));
    abandon(m_frameCount == 0 ? QStringLiteral("stopped by %1; no picture was written").arg(name)
                              : QStringLiteral("stopped by %1; the unfinished recording is removed").arg(name),
            128 + signal);
}

void Recording::abandon(const QString &line, int code)
{
    if (m_progress)
        std::fputc('\n', stderr);
    std::fprintf(stderr, "ved4-render: %s\n", line.toUtf8().constData());
    // What was begun goes: a partial video, the unfinished frames and sound file.
    m_outputs.clear();
    m_end(code);
    std::_Exit(code);
}

void Recording::showProgress(bool last)
{
    if (!m_progress || (!last && m_sinceProgress.isValid() && m_sinceProgress.elapsed() < 100))
        return;
    m_sinceProgress.start();
    constexpr int kWidth = 30;
    // Until an open-ended recording knows its end, the length it expects, and never quite done.
    const bool open = m_frameCount == kOpenEnded;
    const qint64 total = open ? std::max(m_expectedFrames, m_frame) + 1 : m_frameCount;
    const qint64 done = std::min(m_frame, open ? total - 1 : total);
    std::fprintf(stderr, "\r[%s%s] %3d%%  %s / %s%s", QByteArray(int(done * kWidth / total), '#').constData(),
                 QByteArray(kWidth - int(done * kWidth / total), '.').constData(), int(done * 100 / total),
                 qPrintable(clockText(frameNs(m_frame))), open ? "~" : "", qPrintable(clockText(frameNs(total))));
    if (last)
        std::fputc('\n', stderr);
    std::fflush(stderr);
}

bool PictureOutput::frame(qint64, const Shot &window, QString *error)
{
    return savePng(window.picture(), m_path, error);
}

FramesOutput::FramesOutput(QString folder, qint64 frameCount) : m_folder(std::move(folder)), m_frameCount(frameCount)
{
}

FramesOutput::~FramesOutput()
{
    // A render that failed leaves no half set of frames, nor the folders it made for them.
    if (m_finished)
        return;
    m_wav.discard();
    if (!m_staging.isEmpty())
        QDir(m_staging).removeRecursively();
    if (m_made.isEmpty())
        return;
    for (QString folder = m_target;; folder = QFileInfo(folder).path()) {
        if (QFileInfo::exists(folder) && !QDir().rmdir(folder))
            break;
        if (folder == m_made || folder == QFileInfo(folder).path())
            break;
    }
}

bool FramesOutput::open(QString *error)
{
    m_target = QDir::cleanPath(QDir(m_folder).absolutePath());
    // The outermost folder that is not there yet, to go again should the render fail.
    for (QString folder = m_target; !QFileInfo::exists(folder); folder = QFileInfo(folder).path())
        m_made = folder;
    const QString parent = QFileInfo(m_target).path();
    if (!QDir().mkpath(parent) || (QFileInfo::exists(m_target) && !QFileInfo(m_target).isDir())) {
        *error = QStringLiteral("cannot create the folder %1").arg(m_folder);
        return false;
    }
    // Frames of an earlier render would mix with these (or be lost to them): an empty folder, please.
    if (!QDir(m_target)
             .entryList({QStringLiteral("frame-*.png"), QStringLiteral("audio.wav")}, QDir::Files)
             .isEmpty()) {
        *error = QStringLiteral("%1 already holds the frames of a render; give a folder without them").arg(m_folder);
        return false;
    }
    // The frames gather in a folder of this run beside their own (or in it, where its folder
    // takes no new one), which a killed run leaves to the next one to remove; the whole set takes
    // its place at the end.
    const QString inside = QDir(m_target).filePath(QStringLiteral("frames"));
    OutputFile::sweepTemporaries(m_target, kStagingTag);
    OutputFile::sweepTemporaries(inside, kStagingTag);
    QString staging = OutputFile::temporaryName(m_target, kStagingTag);
    if (!QDir().mkdir(staging) && QFileInfo(m_target).isDir())
        staging = OutputFile::temporaryName(inside, kStagingTag);
    if (!QFileInfo(staging).isDir() && !QDir().mkdir(staging)) {
        *error = QStringLiteral("cannot create the folder %1 (%2)")
                     .arg(m_folder, QString::fromLocal8Bit(std::strerror(errno)));
        return false;
    }
    m_staging = staging;
    // The header is written again with the sizes once the sound is complete.
    std::optional<OutputFile::Error> e = m_wav.open(wavPath(m_staging));
    if (!e)
        e = m_wav.write(waveHeader(0));
    return !e || wavFailed(*e, error);
}

QString FramesOutput::wavPath(const QString &folder)
{
    return QDir(folder).filePath(QStringLiteral("audio.wav"));
}

bool FramesOutput::wavFailed(const OutputFile::Error &e, QString *error) const
{
    *error = QStringLiteral("cannot write %1: %2").arg(wavPath(m_folder), OutputFile::describe(e));
    return false;
}

bool FramesOutput::frame(qint64 index, const Shot &window, QString *error)
{
    if (!savePng(window.picture(), frameFileName(m_staging, int(index), int(m_frameCount)), error)) {
        // Said of the file the user asked for.
        error->replace(m_staging, m_folder);
        return false;
    }
    return true;
}

bool FramesOutput::sound(const QByteArray &samples, QString *error)
{
    if (const std::optional<OutputFile::Error> e = m_wav.write(samples))
        return wavFailed(*e, error);
    m_soundBytes += samples.size();
    return true;
}

bool FramesOutput::finish(QString *error)
{
    std::optional<OutputFile::Error> e = m_wav.seek(0);
    if (!e)
        e = m_wav.write(waveHeader(quint32(m_soundBytes)));
    if (!e)
        e = m_wav.commit();
    if (e)
        return wavFailed(*e, error);
    // In one rename where the folder is new; into a folder that is there, one file after another,
    // the sound last.
    const QByteArray staging = QFile::encodeName(m_staging), target = QFile::encodeName(m_target);
    if (!QFileInfo::exists(m_target) && std::rename(staging.constData(), target.constData()) == 0) {
        m_staging.clear();
        m_finished = true;
        return true;
    }
    QStringList names = QDir(m_staging).entryList({QStringLiteral("frame-*.png")}, QDir::Files, QDir::Name);
    names << QStringLiteral("audio.wav");
    for (const QString &name : names) {
        if (std::rename(QFile::encodeName(QDir(m_staging).filePath(name)).constData(),
                        QFile::encodeName(QDir(m_target).filePath(name)).constData()) != 0) {
            *error = QStringLiteral("cannot move the frames into %1: %2")
                         .arg(m_folder, QString::fromLocal8Bit(std::strerror(errno)));
            for (const QString &moved : names.mid(0, names.indexOf(name)))
                QFile::remove(QDir(m_target).filePath(moved));
            return false;
        }
    }
    QDir().rmdir(m_staging);
    m_staging.clear();
    m_finished = true;
    return true;
}

VideoOutput::VideoOutput(std::unique_ptr<VideoFile> file, const QSize &size) : m_file(std::move(file)), m_size(size)
{
}

// Defined here, where VideoFile is a complete type, as the unique_ptr needs to delete it.
VideoOutput::~VideoOutput() = default;

bool VideoOutput::frame(qint64 index, const Shot &window, QString *error)
{
    // A frame no one else holds any more is free: the encoder has let it go.
    auto free = std::find_if(m_pool.begin(), m_pool.end(), [](const QImage &f) { return f.isDetached(); });
    if (free == m_pool.end()) {
        m_pool.append(QImage(m_size, QImage::Format_RGB32));
        free = m_pool.end() - 1;
    }
    window.drawInto(*free);
    return m_file->addFrame(index, *free, error);
}

bool VideoOutput::sound(const QByteArray &samples, QString *error)
{
    return m_file->addSound(samples, error);
}

bool VideoOutput::finish(QString *error)
{
    return m_file->finish(error);
}

} // namespace Render
