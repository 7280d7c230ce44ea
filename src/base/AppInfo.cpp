// SPDX-License-Identifier: MIT
#include "base/AppInfo.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QFont>
#include <QLibraryInfo>
#include <QTranslator>

#include <unistd.h>

namespace AppInfo {

QString title()
{
    return QStringLiteral("ミチシルベVed4");
}

namespace {

// Returns a reference so that nameAfterProgramFile() can replace the name in place; programName()
// hands out a copy.
QString &adoptedName()
{
    static QString name = QStringLiteral("ved4");
    return name;
}

} // namespace

QString programName()
{
    return adoptedName();
}

void nameAfterProgramFile()
{
    // Only the last extension is cut: "fare.v2.exe" gives "fare.v2". A name such as ".fare" has an
    // empty base, and then the default name stays.
    const QString base = QFileInfo(QCoreApplication::applicationFilePath()).completeBaseName();
    if (!base.isEmpty())
        adoptedName() = base;
}

QString mainWindowCaption()
{
    return QStringLiteral("ミチシルベ - 型番:") + programName();
}

QString programFolder()
{
    QString dir = QCoreApplication::applicationDirPath();
    if (dir.isEmpty())
        dir = QDir::currentPath();
    return QDir::fromNativeSeparators(dir) + QLatin1Char('/');
}

QString settingsFolderFor(const QString &programFolder, bool programFolderWritable, bool installed,
                          const QString &xdgConfigHome, const QString &home)
{
    // An installed copy never writes into its bin/, not even for root or under a prefix of the user's:
    // a package manager would leave such a file behind, and it would be one for every user.
    if (programFolderWritable && !installed)
        return programFolder;
    // A relative XDG_CONFIG_HOME is invalid and to be ignored.
    const QString config = QDir::isAbsolutePath(xdgConfigHome) ? xdgConfigHome : home + QStringLiteral("/.config");
    return QDir::cleanPath(config + QStringLiteral("/ved4")) + QLatin1Char('/');
}

QString settingsFolder()
{
    const QString program = programFolder();
    // access(), not the mode bits: it answers for this user, ACLs and read-only mounts included.
    const bool writable = ::access(QFile::encodeName(program).constData(), W_OK) == 0;
    const QString folder = settingsFolderFor(program, writable, !installedDataFolder().isEmpty(),
                                             qEnvironmentVariable("XDG_CONFIG_HOME"), QDir::homePath());
    if (folder != program)
        QDir().mkpath(folder);
    return folder;
}

QString settingsFile(const QString &suffix)
{
    return settingsFolder() + programName() + suffix;
}

QString installedDataFolder()
{
    const QString folder = QDir::cleanPath(programFolder() + QStringLiteral(VED4_DATA_FROM_BIN)) + QLatin1Char('/');
    return QFileInfo::exists(folder + QStringLiteral("first-run.json")) ? folder : QString();
}

void installFontSubstitutions()
{
    // Qt turns to a substitute only when the requested family is not installed, so a machine that
    // has the real face keeps it.
    QFont::insertSubstitutions(QStringLiteral("ＭＳ ゴシック"), {QStringLiteral("IPAGothic")});
    QFont::insertSubstitutions(QStringLiteral("ＭＳ 明朝"), {QStringLiteral("IPAMincho")});
    QFont::insertSubstitutions(QStringLiteral("ＭＳ Ｐゴシック"), {QStringLiteral("IPAPGothic")});
    QFont::insertSubstitutions(QStringLiteral("ケイラン数字平体"),
                               {QStringLiteral("DejaVu Sans"), QStringLiteral("IPAPGothic")});
}

void installTranslations()
{
    // The application object is the parent, so an installed translator lives as long as it is
    // needed; one that failed to load is deleted at once.
    auto *qt = new QTranslator(QCoreApplication::instance());
    if (qt->load(QStringLiteral("qtbase_ja"), QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
        QCoreApplication::installTranslator(qt);
    else
        delete qt;
}

} // namespace AppInfo
