// SPDX-License-Identifier: MIT
#pragma once

#include <QByteArray>
#include <QString>

#include <memory>

#include "sound/JaReading.h"
#include "sound/SpeechEngine.h"
#include "sound/SpeechSettings.h"

typedef struct _GstElement GstElement;

// The Japanese speech engine: MeCab gives the reading, espeak-ng's Japanese voice synthesises it
// at once on the calling thread (a few ms for a sentence), and a GStreamer pipeline from an appsrc
// plays it while the program goes on. Stopping stops the playback.
class JaSpeechEngine final : public SpeechEngine
{
public:
    struct Paths
    {
        QString settingsFile = SpeechSettings::defaultPath();
        QString dictionaryDir = QString::fromLatin1(JaReading::kDefaultDictionary);
        QString baseVoice = QStringLiteral("ja"); // the voice that must exist for speech to work
    };

    // nullptr when MeCab's dictionary, espeak-ng's Japanese voice or GStreamer is missing.
    // A missing or damaged settings file only means the defaults.
    static std::unique_ptr<JaSpeechEngine> create(const Paths &paths);
    static std::unique_ptr<JaSpeechEngine> create() { return create(Paths{}); }
    ~JaSpeechEngine() override;

    void Speak(const QString &text) override;
    void Stop() override;
    qint32 State() override;
    void ShowSettingsDialog(QWidget *owner, const QString &title) override;

    // What Speak sends to the synthesiser for text: its reading, with the overrides applied.
    QString reading(const QString &text) const;
    // 16-bit mono samples at sampleRate() for text, as Speak would play them. Empty on failure.
    QByteArray synthesize(const QString &text);
    int sampleRate() const { return m_sampleRate; }

    const SpeechSettings &settings() const { return m_settings; }
    // Applies (and, when save is true, writes) new settings.
    void setSettings(const SpeechSettings &settings, bool save);

private:
    JaSpeechEngine(std::unique_ptr<JaReading> reading, int sampleRate, const Paths &paths);
    bool applyVoice();
    void closePipeline();

    std::unique_ptr<JaReading> m_reading;
    int m_sampleRate = 22050;
    Paths m_paths;
    SpeechSettings m_settings;
    GstElement *m_pipeline = nullptr;
    bool m_failed = false;
};
