// SPDX-License-Identifier: MIT
#pragma once

#include <QStringList>

#include "sound/ApiLib.h"

// Records every media command and answers each with 0, or with openResult for an "open".
// Installs itself while it lives.
class RecordingBackend : public ApiLib::MediaBackend
{
public:
    RecordingBackend() { m_previous = ApiLib::setMediaBackend(this); }
    ~RecordingBackend() override { ApiLib::setMediaBackend(m_previous); }

    qint32 send(const QString &command) override
    {
        log << command;
        return command.startsWith(QLatin1String("open ")) ? openResult : ApiLib::MciOk;
    }

    QStringList log;
    qint32 openResult = ApiLib::MciOk;

private:
    ApiLib::MediaBackend *m_previous = nullptr;
};
