// SPDX-License-Identifier: MIT
#pragma once

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QString>

#include <memory>

#include "sound/ApiLib.h"
#include "sound/SpeechEngine.h"

class Clock;
class JaSpeechEngine;

namespace Render {

// The sound of a recording: every chime, step sound and announcement the program starts, placed
// at the time it starts and cut off where the program stops it, mixed to 16-bit stereo at 48 kHz.
class AudioTrack
{
public:
    static constexpr int kRate = 48000;
    static constexpr int kChannels = 2;
    static constexpr int kBytesPerFrame = kChannels * 2;
    // A sound file longer than this is cut: a chime is a few seconds.
    static constexpr qint64 kMaxSoundMs = 10 * 60 * 1000;

    // The first sample at or after a time.
    static qint64 sampleAt(qint64 ns);

    // samples (in the track's format) sounding from atNs; returns the voice's number.
    int start(const QByteArray &samples, qint64 atNs);
    // Ends the voice at atNs, if it still sounds then.
    void cut(int voice, qint64 atNs);
    // When the voice ends as far as is known now; 0 for none.
    qint64 endNs(int voice) const;
    // When every voice started so far has ended, as far as is known now.
    qint64 silentFromNs() const;
    // The mix from where the last take ended up to sample `until` (exclusive).
    QByteArray take(qint64 until);
    qint64 taken() const { return m_taken; }

private:
    struct Voice
    {
        int id = 0;
        QByteArray samples;
        qint64 start = 0; // in samples
        qint64 end = 0;
    };
    QList<Voice> m_voices;
    qint64 m_taken = 0;
    int m_nextId = 1;
};

// The media commands of the sound channels, carried out on the track instead of a sound card: a
// file is decoded when it is opened, and a synchronous play waits its length on the clock.
class RecordedMedia final : public ApiLib::MediaBackend
{
public:
    RecordedMedia(AudioTrack &track, Clock &clock);
    qint32 open(const QString &file, ApiLib::MediaType type, const QString &alias, ApiLib::Wait wait) override;
    qint32 play(const QString &alias, bool fromStart, ApiLib::Wait wait) override;
    qint32 stop(const QString &alias) override;
    qint32 close(const QString &alias) override;

private:
    struct Channel
    {
        QByteArray samples;
        int voice = 0;
    };

    AudioTrack &m_track;
    Clock &m_clock;
    QHash<QString, Channel> m_channels;   // by alias
    QHash<QString, QByteArray> m_decoded; // by path; empty for a file that does not decode
};

// The speech engine of a recording: the real engine's synthesis (readings, voice, English), its
// samples placed on the track instead of played.
class RecordedSpeech final : public SpeechEngine
{
public:
    // ahead: the render's steps ask for announcements, so what may be said next is made ahead.
    RecordedSpeech(std::unique_ptr<JaSpeechEngine> engine, AudioTrack &track, Clock &clock, bool ahead);
    ~RecordedSpeech() override;

    void Speak(const QString &text) override;
    void SpeakAnnouncement(const QString &text, const QString &englishName) override;
    void Stop() override;
    qint32 State() override;
    void ShowSettingsDialog(QWidget *owner, const QString &title) override;
    void setRouteReadings(const QList<ReadingOverride> &readings, const QString &source) override;
    // The engine makes what may be said next on a thread of its own while the frames are drawn
    // and encoded; the speech is the same whichever thread made it.
    void prepareAhead(const QStringList &texts) override;

private:
    std::unique_ptr<JaSpeechEngine> m_engine;
    AudioTrack &m_track;
    Clock &m_clock;
    bool m_ahead;
    int m_voice = 0;
    bool m_failed = false;
};

} // namespace Render
