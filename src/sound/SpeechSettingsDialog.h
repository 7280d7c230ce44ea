// SPDX-License-Identifier: MIT
#pragma once

#include <QDialog>

#include <functional>

#include "sound/SpeechSettings.h"

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QSlider;
class QTableWidget;

// The speech engine's own settings dialog: voice, speed, pitch, volume, the English sentence after
// an announcement of a stop and the reading overrides, with a preview of a sample text. The caller gives the title
// ("音声の調節").
class SpeechSettingsDialog : public QDialog
{
    Q_OBJECT
public:
    using Preview = std::function<void(const SpeechSettings &, const QString &sample)>;

    // voices: the names that may be chosen (the engine's list).
    SpeechSettingsDialog(QWidget *owner, const SpeechSettings &settings, const QStringList &voices, Preview preview);

    // The settings as the controls show them now.
    SpeechSettings settings() const;

    // Adds the reading overrides of a file in the form of the engine's settings file (the stop
    // readings ved4-hy3 writes beside a route, for one); a written form already listed takes the
    // file's reading. Returns how many the file held; 0 for a file without any.
    int importOverrides(const QString &path);

    // Shows which route readings are in force on top of the list: those of source (a file
    // name), or none when source is empty.
    void setRouteReadings(const QString &source, int count);

    // Adds an HTS voice file to the voices that may be chosen and chooses it (what the file button
    // does with the file picked).
    void chooseVoiceFile(const QString &path);
    // Shows why the chosen voice file is not in use (empty: nothing to show).
    void setVoiceProblem(const QString &problem);
    // Why a voice file cannot be used (empty when it can); with one set, the problem is shown as
    // soon as a voice is chosen, not only at the preview.
    using VoiceCheck = std::function<QString(const QString &path)>;
    void setVoiceCheck(VoiceCheck check);

    // The caption of a voice name ("ja+f2" 女声 1); the name itself for one without a caption.
    static QString voiceCaption(const QString &voice);

private:
    // Puts settings into the controls.
    void showSettings(const SpeechSettings &settings);
    // The file button and the voice choice: the chooser, and the check of what is chosen.
    void connectVoiceFile(QPushButton *pick);
    void addOverride(const QString &written, const QString &reading);

    QComboBox *m_voiceFile = nullptr;
    QLabel *m_voiceProblem = nullptr;
    QComboBox *m_voice = nullptr;
    QSlider *m_rate = nullptr;
    QSlider *m_pitch = nullptr;
    QSlider *m_volume = nullptr;
    QCheckBox *m_english = nullptr;
    QTableWidget *m_overrides = nullptr;
    QLabel *m_routeReadings = nullptr;
    QLineEdit *m_sample = nullptr;
    Preview m_preview;
    VoiceCheck m_voiceCheck;
};
