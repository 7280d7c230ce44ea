// SPDX-License-Identifier: MIT
#include "app/FirstRun.h"

#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QProcess>
#include <QTemporaryFile>

#include "base/AppInfo.h"
#include "base/InputFile.h"

namespace FirstRun {

namespace {

// A path as the inside of a JSON string (quotes and backslashes escaped).
QByteArray jsonText(const QString &path)
{
    // A one-element array is serialised because it yields the path as a quoted, escaped JSON
    // string. The compact form is ["..."], so dropping two characters at each end leaves the
    // inside: C:\a becomes ["C:\\a"], nine characters, of which the middle five, C:\\a, are
    // returned.
    const QByteArray a = QJsonDocument(QJsonArray{path}).toJson(QJsonDocument::Compact);
    return a.mid(2, a.size() - 4);
}

} // namespace

QString writeIfMissing(const QString &settingsPath)
{
    const QString data = AppInfo::installedDataFolder();
    if (data.isEmpty() || QFileInfo::exists(settingsPath))
        return {};
    QString why;
    std::optional<QByteArray> json = InputFile::read(data + QStringLiteral("first-run.json"), 1 << 16, &why);
    if (!json)
        return QStringLiteral("cannot read ") + why;
    // The inserted text carries no quotes of its own, so each placeholder has to stand inside a
    // quoted string in the template.
    json->replace("@ROUTES@", jsonText(data + QStringLiteral("routes")));
    json->replace("@SOUNDS@", jsonText(data + QStringLiteral("sounds")));
    json->replace("@PLUGINS@", jsonText(data + QStringLiteral("plugins")));

    // Must outlive the child process below: the file is deleted when this object goes out of
    // scope.
    QTemporaryFile filled;
    // The flush matters because the child opens the file by name and would miss bytes still in
    // this object's buffer.
    if (!filled.open() || filled.write(*json) != json->size() || !filled.flush())
        return QStringLiteral("cannot write the first-run settings: ") + filled.errorString();
    QProcess in4;
    in4.setProcessChannelMode(QProcess::ForwardedChannels);
    in4.start(AppInfo::programFolder() + QStringLiteral("ved4-in4"),
              {QStringLiteral("build"), filled.fileName(), QStringLiteral("-o"), settingsPath});
    // Blocks without a time limit. A program that could not be started also ends up here, since
    // the wait then returns false.
    if (!in4.waitForFinished(-1) || in4.exitStatus() != QProcess::NormalExit || in4.exitCode() != 0)
        return QStringLiteral("ved4-in4 could not write ") + settingsPath;
    return {};
}

} // namespace FirstRun
