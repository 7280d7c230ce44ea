// SPDX-License-Identifier: MIT
#pragma once

#include <QByteArray>
#include <QJsonObject>
#include <QList>
#include <QString>

#include <optional>

#include "base/OutputFile.h"
#include "route/RouteExtras.h"
#include "sound/JaReading.h"

// The speech engine's own settings, kept in a small JSON file beside the program (not in the
// program's settings file): voice, speed, pitch, volume, the reading overrides and whether an
// announcement of a stop is followed by its English sentence. A route's
// readings file ("<route>readings.json") has the same form with only the overrides.
struct SpeechSettings
{
    // espeak-ng's ranges (speak_lib.h).
    static constexpr int kMinRate = 80, kMaxRate = 450;
    static constexpr int kMinPitch = 0, kMaxPitch = 100;
    static constexpr int kMinVolume = 0, kMaxVolume = 200;
    // The limits of a route's readings file hold for these overrides too.
    static constexpr int kMaxOverrides = RouteExtras::kMaxOverrides;
    static constexpr int kMaxWrittenLength = RouteExtras::kMaxWrittenLength;
    static constexpr int kMaxReadingLength = RouteExtras::kMaxReadingLength;
    static constexpr int kMaxVoiceLength = 40;
    static constexpr qint64 kMaxFileBytes = RouteExtras::kMaxFileBytes;

    // The HTS voice file that speaks Japanese; empty for espeak-ng's voice below. A file that cannot
    // be used means espeak-ng too (the engine says why).
    QString voiceFile = QString::fromLatin1(kInstalledHtsVoice);
    static constexpr const char *kInstalledHtsVoice =
        "/usr/share/hts-voice/nitech-jp-atr503-m001/nitech_jp_atr503_m001.htsvoice";
    static constexpr int kMaxVoiceFileLength = 4096;
    QString voice = QStringLiteral("ja"); // espeak-ng voice, with an optional variant ("ja+f3")
    int rate = 175;                       // words per minute
    int pitch = 50;
    int volume = 100;
    QList<ReadingOverride> overrides = defaultOverrides();
    // After the announcement of a stop with an English name (the route's names file), "The next
    // stop is <name>." in espeak-ng's English voice.
    bool english = false;

    static QList<ReadingOverride> defaultOverrides();
    // AppInfo::settingsFile("-speech.json"): beside the program, or in the XDG config folder
    static QString defaultPath();

    // The settings in json: defaults for what is missing or damaged, numbers clamped to their
    // ranges, a voice that is no plain name dropped, overrides beyond the limits left out. Whether
    // the voice is one espeak-ng has is for the engine to say.
    static SpeechSettings fromJson(const QByteArray &json);
    // The same from a file (InputFile, at most kMaxFileBytes); a missing, unreadable or damaged
    // file gives the defaults.
    static SpeechSettings load(const QString &path);
    // The same, but a file that cannot be read or holds no JSON object is an error, told in *error.
    static std::optional<SpeechSettings> read(const QString &path, QString *error);
    QByteArray toJson() const;
    // Writes the settings (OutputFile: the old file stays on failure, *error says why).
    bool save(const QString &path, OutputFile::Error *error = nullptr) const;

    // Only the "overrides" list of such a file; empty for a file without one.
    static QList<ReadingOverride> loadOverrides(const QString &path);
    static std::optional<QList<ReadingOverride>> readOverrides(const QString &path, QString *error);

    bool operator==(const SpeechSettings &) const = default;
};
