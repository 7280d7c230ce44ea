// SPDX-License-Identifier: MIT
#include "base/AppInfo.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QFont>
#include <QLibraryInfo>
#include <QTranslator>

namespace AppInfo {

QString title()
{
    return QStringLiteral("ミチシルベVed4");
}

QString programName()
{
    const QString path = QCoreApplication::applicationFilePath();
    const QString base = QFileInfo(path).completeBaseName();
    // Test programs and tools are not the simulator: they still use its names.
    return base.isEmpty() || !base.startsWith(QLatin1String("ved4")) || base.contains(QLatin1Char('-'))
               ? QStringLiteral("ved4")
               : base;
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

void installFontSubstitutions()
{
    QFont::insertSubstitutions(QStringLiteral("ＭＳ ゴシック"), {QStringLiteral("IPAGothic")});
    QFont::insertSubstitutions(QStringLiteral("ＭＳ 明朝"), {QStringLiteral("IPAMincho")});
    QFont::insertSubstitutions(QStringLiteral("ＭＳ Ｐゴシック"), {QStringLiteral("IPAPGothic")});
    QFont::insertSubstitutions(QStringLiteral("ケイラン数字平体"),
                               {QStringLiteral("DejaVu Sans"), QStringLiteral("IPAPGothic")});
}

void installTranslations()
{
    auto *qt = new QTranslator(QCoreApplication::instance());
    if (qt->load(QStringLiteral("qtbase_ja"), QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
        QCoreApplication::installTranslator(qt);
    else
        delete qt;
}

} // namespace AppInfo
