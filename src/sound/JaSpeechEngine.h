// SPDX-License-Identifier: MIT
#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <condition_variable>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>

#include "sound/HtsVoice.h"
#include "sound/JaReading.h"
#include "sound/SpeechCache.h"
#include "sound/SpeechEngine.h"
#include "sound/SpeechSettings.h"

typedef struct _GstElement GstElement;

// The Japanese speech engine: MeCab and our reading rules give the katakana; an HTS voice (the
// installed one by default, or the user's own file) speaks it from full-context labels made from
// that reading, or, without a usable HTS voice, our mora table turns it into espeak-ng phonemes for
// espeak-ng's Japanese voice. Synthesis runs on the calling thread, and a GStreamer pipeline from an
// appsrc plays it while the program goes on. Stopping stops the playback. When the settings ask for it, an announcement
// of a stop with an English name is followed by its English sentence, in espeak-ng's English voice reading the text
// itself.
class JaSpeechEngine final : public SpeechEngine
{
public:
    struct Paths
    {
        QString settingsFile = SpeechSettings::defaultPath();
        QString dictionaryDir = QString::fromLatin1(JaReading::kDefaultDictionary);
        static constexpr const char *kBaseVoice = "ja"; // the voice that must exist for speech to work
        QString baseVoice = QString::fromLatin1(kBaseVoice);
    };

    // nullptr when MeCab's dictionary, espeak-ng's Japanese voice or GStreamer is missing.
    // A missing or damaged settings file only means the defaults; a voice espeak-ng does not list
    // means the base voice.
    static std::unique_ptr<JaSpeechEngine> create(const Paths &paths);
    static std::unique_ptr<JaSpeechEngine> create() { return create(Paths{}); }
    // Starts the slow part of create() for the default dictionary and base voice (GStreamer's
    // registry, MeCab's dictionary, espeak-ng's set-up and voice) on a thread of its own, so that
    // the create() at start-up finds it done while the windows were being made. Does nothing
    // while a preparation waits to be taken. Every create() waits for it first, since espeak-ng
    // is one synthesiser, and takes its work when the paths are the same.
    static void prepare();
    ~JaSpeechEngine() override;

    void Speak(const QString &text) override;
    void SpeakAnnouncement(const QString &text, const QString &englishName) override;
    void Stop() override;
    qint32 State() override;
    void ShowSettingsDialog(QWidget *owner, const QString &title) override;
    void setRouteReadings(const QList<ReadingOverride> &readings, const QString &source) override;
    // With an HTS voice, the texts' speech is made on a thread of the engine's own (its own copy of
    // the voice) into the cache that synthesize() looks in first.
    void prepareAhead(const QStringList &texts) override;
    // Waits until the speech asked for ahead is made; false when timeoutMs passed first.
    bool waitPrepared(int timeoutMs);
    SpeechCache::Stats cacheStats() const { return m_cache.stats(); }
    // Forgets the speech made so far (what is being made ahead still lands in the cache).
    void clearCache() { m_cache.clear(); }

    // What Speak makes of text: its reading in katakana (overrides and route readings applied),
    // and the phoneme input that goes to espeak-ng.
    QString reading(const QString &text) const;
    QString phonemes(const QString &text) const;
    // The full-context labels the HTS voice gets for text.
    QStringList labels(const QString &text) const;
    // The HTS voice in use; nullptr when espeak-ng speaks. voiceProblem() says why the settings'
    // voice file is not in use (empty when it is, or when none is chosen).
    const HtsVoice *htsVoice() const { return m_hts.get(); }
    const QString &voiceProblem() const { return m_voiceProblem; }
    // Whether that is worth a warning: not for the default voice that is not installed.
    bool voiceProblemWorthSaying() const;
    // However long the reading a text and its overrides make, its speech stops after this (and
    // so does the English sentence after it).
    static constexpr int kMaxSpeechSeconds = 60;
    // 16-bit mono samples at sampleRate() for text, as Speak would play them. Empty on failure.
    QByteArray synthesize(const QString &text);
    // Whether the last synthesis (synthesize, synthesizeAnnouncement) stopped at kMaxSpeechSeconds.
    bool wasCut() const { return m_cut; }
    // The English sentence that follows an announcement naming englishName: "The next stop is
    // <englishName>."; empty when the settings leave English out or the name is empty.
    QString englishSentence(const QString &englishName) const;
    // What espeak-ng's English voice makes of sentence, in its phoneme mnemonics.
    QString englishPhonemes(const QString &sentence);
    // The samples of an announcement as SpeakAnnouncement plays them: text, then after a pause the
    // English sentence when there is one.
    QByteArray synthesizeAnnouncement(const QString &text, const QString &englishName);
    // The English voice that goes with the chosen Japanese one ("en", "en+f2" for "ja+f2").
    QString englishVoice() const;
    int sampleRate() const { return m_sampleRate; }
    // samples as a WAV file at sampleRate().
    QByteArray wav(const QByteArray &samples) const;

    const SpeechSettings &settings() const { return m_settings; }
    // Applies (and, when save is true, writes) new settings. A voice espeak-ng does not list is
    // replaced by the base voice. The settings apply even when writing them failed (the error).
    std::optional<OutputFile::Error> setSettings(const SpeechSettings &settings, bool save);
    // The route's readings in force on top of the settings' overrides, and the file they came from.
    const QList<ReadingOverride> &routeReadings() const { return m_routeReadings; }
    const QString &routeReadingsSource() const { return m_routeSource; }

    // The voices that may be chosen: the base voice and base+variant for each variant espeak-ng
    // lists.
    QStringList voices() const;

private:
    JaSpeechEngine(std::unique_ptr<JaReading> reading, int sampleRate, const Paths &paths);
    void applyVoice();
    void applyVoiceFile();
    QByteArray toOurRate(const QByteArray &espeakPcm) const;
    // Sets voice with the settings' speed, pitch and volume; false when espeak-ng has no such voice.
    bool setVoice(const QString &voice);
    QByteArray synthesizeEnglish(const QString &sentence);
    qsizetype maxSpeechBytes() const;
    void play(const QByteArray &pcm);
    void compileOverrides();
    void closePipeline();

    // One synthesis of the HTS voice: its labels piece by piece and the settings that go with them.
    struct HtsJob
    {
        QString key;
        QString voicePath;
        QList<QStringList> pieces;
        double speed = 1, halfTones = 0, gain = 1;
        qsizetype maxSamples = 0;
    };
    HtsJob htsJob(const QString &text) const;
    static QByteArray runJob(HtsVoice &voice, const HtsJob &job, bool *cut);
    void workAhead();

    std::unique_ptr<JaReading> m_reading;
    SpeechCache m_cache;
    std::mutex m_aheadMutex;
    std::condition_variable m_aheadChanged;
    QList<HtsJob> m_ahead;
    bool m_aheadBusy = false;
    QString m_busyKey; // of the speech the thread is making
    bool m_quit = false;
    std::thread m_worker;
    int m_sampleRate = 22050; // of the voice in use
    int m_espeakRate = 22050;
    std::unique_ptr<HtsVoice> m_hts;
    QString m_voiceProblem;
    Paths m_paths;
    SpeechSettings m_settings;
    QList<ReadingOverride> m_routeReadings;
    QString m_routeSource;
    ReadingOverrides m_overrides;
    GstElement *m_pipeline = nullptr;
    bool m_failed = false;
    bool m_cut = false;
};
