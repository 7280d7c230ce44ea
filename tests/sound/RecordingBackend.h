// SPDX-License-Identifier: MIT
#pragma once

#include <QStringList>

#include "sound/ApiLib.h"

// Records every media operation, as the command that asks for it, and answers each with 0, or with
// openResult for an open. Installs itself while it lives.
class RecordingBackend : public ApiLib::MediaBackend
{
public:
    // The backend that was in place is kept for the destructor to put back, so nested recorders
    // must go in the reverse order of their making.
    RecordingBackend() { m_previous = ApiLib::setMediaBackend(this); }
    ~RecordingBackend() override { ApiLib::setMediaBackend(m_previous); }

    qint32 open(const QString &file, ApiLib::MediaType type, const QString &alias, ApiLib::Wait wait) override
    {
        // Indexed by the value of MediaType, so the order must follow that enum's; the first entry
        // adds no type word.
        static const char *const kTypes[] = {"", " type waveaudio", " type mpegvideo", " type sequencer"};
        // Gives, for example: open "a.wav" type waveaudio alias x wait. One arg() call fills all
        // four places in a single pass, so a %2 in a file name stays as it is.
        log << QStringLiteral("open \"%1\"%2 alias %3%4")
                   .arg(file, QLatin1StringView(kTypes[int(type)]), alias, waitWord(wait));
        return openResult;
    }
    qint32 play(const QString &alias, bool fromStart, ApiLib::Wait wait) override
    {
        // A waiting play from the start is logged as: play x from 0 wait.
        log << QStringLiteral("play %1%2%3")
                   .arg(alias, fromStart ? QStringLiteral(" from 0") : QString(), waitWord(wait));
        return ApiLib::MciOk;
    }
    qint32 stop(const QString &alias) override
    {
        log << QStringLiteral("stop ") + alias;
        return ApiLib::MciOk;
    }
    qint32 close(const QString &alias) override
    {
        log << QStringLiteral("close ") + alias;
        return ApiLib::MciOk;
    }

    QStringList log;
    qint32 openResult = ApiLib::MciOk;

private:
    static QString waitWord(ApiLib::Wait wait)
    {
        return wait == ApiLib::Wait::Yes ? QStringLiteral(" wait") : QString();
    }

    ApiLib::MediaBackend *m_previous = nullptr;
};
