// SPDX-License-Identifier: MIT
#include "sound/mdlSndAPI.h"

#include <QThread>

#include "base/AppInfo.h"
#include "base/Clock.h"
#include "base/FileLookup.h"
#include "sound/ApiLib.h"

namespace mdlSndAPI {

// PlaySnd and CloseAllSnd must build the same alias, or an open channel could not be closed.
QString ChannelAlias(const QString &channel)
{
    return AppInfo::programName() + channel;
}

void PlaySnd(const QString &fileName, const QString &channel, qint16 synchronous, qint16 pauseMs)
{
    // A file made on a system that ignores case is found whatever the case of its name.
    const QString file = FileLookup::find(fileName);
    // Returns before the close below, so a missing file leaves the channel's current sound
    // playing.
    if (file.isEmpty())
        return;
    const QString alias = ChannelAlias(channel);
    // MCI refuses an alias that is already open. The result is ignored because the channel may
    // have nothing to close.
    ApiLib::mciSendString(QStringLiteral("close ") + alias);

    // Takes the last three characters: "a.wav" gives WAV, while "a.midi" gives IDI and plays
    // nothing.
    const QString ext = fileName.right(3).toUpper().trimmed();
    QString type;
    if (ext == u"WAV")
        type = QStringLiteral(" type waveaudio alias ");
    else if (ext == u"MP3")
        type = QStringLiteral(" type mpegvideo alias ");
    else if (ext == u"MID")
        type = QStringLiteral(" type sequencer alias ");
    else
        return;

    // The quotes keep a path with spaces in one piece.
    const QString open = QStringLiteral("open \"") + file + u'"' + type + alias + QStringLiteral(" wait");
    if (ApiLib::mciSendString(open) != ApiLib::MciOk)
        return;

    // Only this branch waits for the end of the sound and uses pauseMs.
    if (synchronous != 0) {
        ApiLib::mciSendString(QStringLiteral("play ") + alias + QStringLiteral(" from 0 wait"));
        if (pauseMs > 0)
            Clock::current().sleep(std::chrono::milliseconds(pauseMs));
    } else {
        ApiLib::mciSendString(QStringLiteral("stop ") + alias);
        ApiLib::mciSendString(QStringLiteral("play ") + alias + QStringLiteral(" from 0"));
        QThread::yieldCurrentThread();
    }
}

void CloseAllSnd()
{
    for (const char *channel : {"S1", "S2", "S3", "S4"})
        ApiLib::mciSendString(QStringLiteral("close ") + ChannelAlias(QLatin1String(channel)));
}

} // namespace mdlSndAPI
