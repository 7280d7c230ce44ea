// SPDX-License-Identifier: MIT
#include "AudioTrack.h"

#include <QDir>
#include <QFileInfo>
#include <QTemporaryFile>
#include <QtEndian>

#include <algorithm>
#include <vector>

#include "base/Clock.h"
#include "sound/JaSpeechEngine.h"

namespace Render {

namespace {

// Longer than the engine takes for the longest announcement it makes.
constexpr int kMaxPrepareWaitMs = 60'000;

} // namespace

// The first frame at or after ns, rounded up. endNs() rounds down, so a frame turned into a time
// and back is the same frame: at a rate of 48000, frame 1 is 20833 ns, which gives 1 again.
qint64 AudioTrack::sampleAt(qint64 ns)
{
    return (ns * kRate + 999'999'999) / 1'000'000'000;
}

// Frames already handed out by take() cannot change, so a sound that starts late is moved to the
// first open frame and still plays in full. The end is exclusive, and bytes short of a whole frame
// are left out.
int AudioTrack::start(const QByteArray &samples, qint64 atNs)
{
    const qint64 at = std::max(sampleAt(atNs), m_taken);
    const int id = m_nextId++;
    m_voices << Voice{id, samples, at, at + samples.size() / kBytesPerFrame};
    return id;
}

// Only ever shortens a voice, and never to before its start. An id that is no longer held changes
// nothing, so callers need not know whether the sound has already finished.
void AudioTrack::cut(int voice, qint64 atNs)
{
    for (Voice &v : m_voices) {
        if (v.id == voice)
            v.end = std::max(v.start, std::min(v.end, sampleAt(atNs)));
    }
}

// A voice that take() has dropped gives 0, a time in the past, so it counts as finished.
qint64 AudioTrack::endNs(int voice) const
{
    for (const Voice &v : m_voices) {
        if (v.id == voice)
            return v.end * 1'000'000'000 / kRate;
    }
    return 0;
}

qint64 AudioTrack::silentFromNs() const
{
    qint64 end = m_taken;
    for (const Voice &v : m_voices)
        end = std::max(end, v.end);
    return end * 1'000'000'000 / kRate;
}

// Mixes the frames from m_taken up to but not including until, with silence where no voice sounds.
// The track only moves forward: frames can be taken once, and an until not beyond m_taken changes
// nothing.
QByteArray AudioTrack::take(qint64 until)
{
    if (until <= m_taken)
        return QByteArray();
    const qint64 frames = until - m_taken;
    // Sums are kept in 32 bits and clamped at the end: 30000 + 10000 gives 32767 instead of
    // wrapping to a negative sample.
    std::vector<qint32> mix(size_t(frames) * kChannels, 0);
    for (const Voice &v : std::as_const(m_voices)) {
        const qint64 from = std::max(v.start, m_taken), to = std::min(v.end, until);
        const uchar *bytes = reinterpret_cast<const uchar *>(v.samples.constData());
        for (qint64 i = from; i < to; ++i) {
            for (int c = 0; c < kChannels; ++c) {
                // Counted from the voice's own start, so a sound that spans several calls goes on
                // where it left off. With two channels, frame 3 of the second channel is at byte
                // (3 * 2 + 1) * 2 = 14.
                const qint64 at = ((i - v.start) * kChannels + c) * 2;
                mix[size_t((i - m_taken) * kChannels + c)] += qFromLittleEndian<qint16>(bytes + at);
            }
        }
    }
    QByteArray out(qsizetype(mix.size()) * 2, Qt::Uninitialized);
    uchar *o = reinterpret_cast<uchar *>(out.data());
    for (size_t k = 0; k < mix.size(); ++k)
        qToLittleEndian<qint16>(qint16(std::clamp(mix[k], -32768, 32767)), o + 2 * k);
    m_taken = until;
    // A voice that ends later stays for the next call.
    m_voices.removeIf([until](const Voice &v) { return v.end <= until; });
    return out;
}

RecordedMedia::RecordedMedia(AudioTrack &track, Clock &clock) : m_track(track), m_clock(clock)
{
}

qint32 RecordedMedia::open(const QString &file, ApiLib::MediaType, const QString &alias, ApiLib::Wait)
{
    if (m_channels.contains(alias.toLower()))
        return ApiLib::MciAliasInUse;
    const QString path = QFileInfo(file).absoluteFilePath();
    auto found = m_decoded.find(path);
    if (found == m_decoded.end()) {
        const std::optional<QByteArray> samples =
            ApiLib::decodeFile(path, AudioTrack::kRate, AudioTrack::kChannels, AudioTrack::kMaxSoundMs);
        found = m_decoded.insert(path, samples.value_or(QByteArray()));
    }
    if (found->isEmpty())
        return ApiLib::MciOpenFailed;
    m_channels.insert(alias.toLower(), Channel{*found, 0});
    return ApiLib::MciOk;
}

qint32 RecordedMedia::close(const QString &alias)
{
    const auto channel = m_channels.find(alias.toLower());
    if (channel != m_channels.end()) {
        m_track.cut(channel->voice, m_clock.nowNs());
        m_channels.erase(channel);
    }
    return ApiLib::MciOk;
}

qint32 RecordedMedia::stop(const QString &alias)
{
    const auto channel = m_channels.find(alias.toLower());
    if (channel == m_channels.end())
        return ApiLib::MciUnknownAlias;
    m_track.cut(channel->voice, m_clock.nowNs());
    return ApiLib::MciOk;
}

// Every play starts the sound anew: the channels only ever play from the start.
qint32 RecordedMedia::play(const QString &alias, bool, ApiLib::Wait wait)
{
    const auto channel = m_channels.find(alias.toLower());
    if (channel == m_channels.end())
        return ApiLib::MciUnknownAlias;
    m_track.cut(channel->voice, m_clock.nowNs());
    channel->voice = m_track.start(channel->samples, m_clock.nowNs());
    if (wait == ApiLib::Wait::Yes) {
        // As the sound card would: the play returns at the end of the sound, or at the limit of a
        // synchronous play while the sound goes on.
        const qint64 length =
            qint64(channel->samples.size() / AudioTrack::kBytesPerFrame) * 1'000'000'000 / AudioTrack::kRate;
        const qint64 limit = ApiLib::synchronousPlayLimitMs() * 1'000'000;
        m_clock.sleep(std::chrono::nanoseconds(std::min(length, limit)));
    }
    return ApiLib::MciOk;
}

RecordedSpeech::RecordedSpeech(std::unique_ptr<JaSpeechEngine> engine, AudioTrack &track, Clock &clock, bool ahead)
    : m_engine(std::move(engine)), m_track(track), m_clock(clock), m_ahead(ahead)
{
}

// Defined where JaSpeechEngine is a complete type, as unique_ptr needs to delete it.
RecordedSpeech::~RecordedSpeech() = default;

void RecordedSpeech::Speak(const QString &text)
{
    SpeakAnnouncement(text, QString());
}

void RecordedSpeech::SpeakAnnouncement(const QString &text, const QString &englishName)
{
    Stop();
    // What is being made ahead is most likely this: waited for, not made a second time beside it.
    m_engine->waitPrepared(kMaxPrepareWaitMs);
    const QByteArray pcm = m_engine->synthesizeAnnouncement(text, englishName);
    if (pcm.isEmpty()) {
        m_failed = !m_engine->phonemes(text).isEmpty() || !m_engine->englishSentence(englishName).isEmpty();
        return;
    }
    // The engine's samples go through the same decoding as a sound file, to the track's rate.
    QTemporaryFile wav(QDir::temp().filePath(QStringLiteral("ved4-render-XXXXXX.wav")));
    const QByteArray bytes = m_engine->wav(pcm);
    std::optional<QByteArray> samples;
    if (wav.open() && wav.write(bytes) == bytes.size() && wav.flush())
        samples = ApiLib::decodeFile(wav.fileName(), AudioTrack::kRate, AudioTrack::kChannels, AudioTrack::kMaxSoundMs);
    if (!samples) {
        m_failed = true;
        return;
    }
    m_voice = m_track.start(*samples, m_clock.nowNs());
}

void RecordedSpeech::Stop()
{
    m_track.cut(m_voice, m_clock.nowNs());
    m_voice = 0;
    m_failed = false;
}

// Nothing signals the end of a sound; it is found by comparing the clock with the voice's end. A
// failure lasts until the next Stop() or announcement.
qint32 RecordedSpeech::State()
{
    if (m_failed)
        return SpeechFailed;
    return m_voice && m_clock.nowNs() < m_track.endNs(m_voice) ? SpeechSpeaking : SpeechIdle;
}

void RecordedSpeech::ShowSettingsDialog(QWidget *, const QString &)
{
}

void RecordedSpeech::setRouteReadings(const QList<ReadingOverride> &readings, const QString &source)
{
    m_engine->setRouteReadings(readings, source);
}

void RecordedSpeech::prepareAhead(const QStringList &texts)
{
    // A recording's tape goes forward far more often than back: what 送り says, made ahead alone,
    // is most often done when it is asked for. Without such steps it would only take the encoder's
    // processors.
    if (m_ahead)
        m_engine->prepareAhead(texts.mid(0, 1));
}

} // namespace Render
