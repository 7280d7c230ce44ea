// SPDX-License-Identifier: MIT
#pragma once

#include <QList>
#include <QString>
#include <QStringList>
#include <QtGlobal>

#include <functional>
#include <memory>

#include "sound/JaReading.h"

class QWidget;

// The speech engine as the announcement tape uses it: speak (returns at once, speaking goes on by
// itself), stop, a state query and the engine's own settings dialog. The real engine is
// JaSpeechEngine (MeCab reading, espeak-ng synthesis, GStreamer playback); tests use fakes.
class SpeechEngine
{
public:
    // State(): what the engine is doing. Only SpeechFailed makes the caller stop again, so a
    // normal announcement is never cut off by the check after speaking.
    enum : qint32 { SpeechFailed = -1, SpeechIdle = 0, SpeechSpeaking = 1 };

    virtual ~SpeechEngine() = default;
    virtual void Speak(const QString &text) = 0;
    // An announcement: text, and after it, when the engine's settings ask for it and englishName
    // is not empty, "The next stop is <englishName>." in English. An engine without English says
    // text alone.
    virtual void SpeakAnnouncement(const QString &text, const QString &englishName)
    {
        Q_UNUSED(englishName);
        Speak(text);
    }
    virtual void Stop() = 0;
    virtual qint32 State() = 0;
    // Modal dialog with owner as parent and title as its caption.
    virtual void ShowSettingsDialog(QWidget *owner, const QString &title) = 0;
    // The announcements that may be spoken next (those 送り and 戻し reach): an engine may make
    // their speech ahead, in the background, so that speaking them starts at once. Each call
    // replaces the one before.
    virtual void prepareAhead(const QStringList &texts) { Q_UNUSED(texts); }
    // The readings of the route now set, read from source (empty: the route has none); they
    // replace those of the route before. An engine without readings ignores them.
    virtual void setRouteReadings(const QList<ReadingOverride> &readings, const QString &source)
    {
        Q_UNUSED(readings);
        Q_UNUSED(source);
    }
};

// Makes an engine, or nullptr when it cannot be created (then speech is unavailable).
using SpeechEngineFactory = std::function<std::unique_ptr<SpeechEngine>()>;
