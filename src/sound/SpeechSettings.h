// SPDX-License-Identifier: MIT
#pragma once

#include <QList>
#include <QString>

#include "sound/JaReading.h"

// The speech engine's own settings, kept in a small JSON file beside the program (not in the
// program's settings file): voice, speed, pitch, volume and the reading overrides.
struct SpeechSettings
{
    QString voice = QStringLiteral("ja"); // espeak-ng voice, with an optional variant ("ja+f3")
    int rate = 175;                       // words per minute, 80 … 450
    int pitch = 50;                       // 0 … 100
    int volume = 100;                     // 0 … 200
    QList<ReadingOverride> overrides = defaultOverrides();

    static QList<ReadingOverride> defaultOverrides();
    // programFolder + programName + "-speech.json"
    static QString defaultPath();

    // The file's settings; defaults for a missing or damaged file, and for each value that is
    // missing or out of range.
    static SpeechSettings load(const QString &path);
    bool save(const QString &path) const;
    // Only the "overrides" list of such a file; empty for a file without one.
    static QList<ReadingOverride> loadOverrides(const QString &path);

    bool operator==(const SpeechSettings &) const = default;
};
