// SPDX-License-Identifier: MIT
// ved4-in4: the settings file as JSON and back (ved4-in4 --help).
#include "In4Json.h"
#include "ToolCommandLine.h"

#include "base/CtlSize.h"
#include "base/InputFile.h"
#include "base/MainGrid.h"
#include "base/OutputFile.h"
#include "base/Twips.h"
#include "settings/SettingsRecord.h"
#include "settings/mdlIniIoEx.h"

#include <QCoreApplication>
#include <QDate>
#include <QGuiApplication>
#include <QScreen>
#include <QtEndian>

#include <cstdio>
#include <memory>
#include <optional>

namespace {

// Height of the control panel's frame, twips: start-up places it at the screen's bottom right, its
// client area under a title bar of up to 30 pixels.
constexpr int kCtlHeightTwips = Twips::fromPixels(CtlSize::kClientHeight + 30);
// Without a screen the panel goes just below the main window (at the top left), which keeps it
// visible on any screen the main window fits on.

int fail(const QString &text)
{
    std::fprintf(stderr, "ved4-in4: %s\n", qPrintable(text));
    return 1;
}

bool displayAvailable()
{
    return qEnvironmentVariableIsSet("QT_QPA_PLATFORM") || qEnvironmentVariableIsSet("DISPLAY") ||
           qEnvironmentVariableIsSet("WAYLAND_DISPLAY");
}

DynamicDefaults dynamicDefaults(bool previewOpen = false)
{
    DynamicDefaults d;
    d.fixedDate = QDate::currentDate().toString(QStringLiteral("yyyy/MM/dd"));
    const QScreen *screen =
        qobject_cast<QGuiApplication *>(QCoreApplication::instance()) ? QGuiApplication::primaryScreen() : nullptr;
    if (screen) {
        const QRect g = screen->geometry();
        d.ctlLeft = Twips::fromPixels(g.x() + g.width()) -
                    (previewOpen ? CtlSize::kOpenWidthTwips : CtlSize::kClosedWidthTwips);
        d.ctlTop = Twips::fromPixels(g.y() + g.height()) - kCtlHeightTwips;
    } else {
        d.ctlLeft = 0;
        d.ctlTop = MainGrid::kHeightTwips;
    }
    return d;
}

// A settings file as JSON holds every string escaped, six bytes a character at most.
constexpr qint64 kMaxJsonBytes = 8 << 20;

int dump(const QString &path)
{
    QString why;
    // As the program reads it: bytes beyond the largest record are never looked at.
    const std::optional<QByteArray> read =
        InputFile::read(path, mdlIniIoEx::kMaxFileBytes, &why, InputFile::Beyond::Ignore);
    if (!read)
        return fail(QStringLiteral("cannot read ") + why);
    const QByteArray &bytes = *read;
    SettingsRecord base = SettingsCodec::defaults(dynamicDefaults());
    const SettingsCodec::ParseResult p = SettingsCodec::parse(bytes, base);
    if (!p.complete) {
        const QString where = p.firstMissingField < kFieldCount ? QString::fromLatin1(kFields[p.firstMissingField].name)
                                                                : QStringLiteral("sections 9 to 11");
        std::fprintf(stderr, "ved4-in4: note: %s ends after %lld bytes, in %s; from there on the defaults show\n",
                     qPrintable(path), qlonglong(bytes.size()), qPrintable(where));
    }
    const QByteArray json = In4Json::toJson(p.record);
    std::fwrite(json.constData(), 1, size_t(json.size()), stdout);
    return 0;
}

int build(const QString &jsonPath, const QString &outPath)
{
    QString why;
    const std::optional<QByteArray> read = InputFile::read(jsonPath, kMaxJsonBytes, &why);
    if (!read)
        return fail(QStringLiteral("cannot read ") + why);
    const QByteArray &json = *read;
    SettingsRecord record = SettingsCodec::defaults(dynamicDefaults());
    QString err = In4Json::fromJson(json, record);
    if (!err.isEmpty())
        return fail(jsonPath + QStringLiteral(": ") + err);
    if (record.CtrlData.PreviewOpen == 1) {
        // An open preview widens the panel to the right: place it so the whole panel shows.
        record = SettingsCodec::defaults(dynamicDefaults(true));
        err = In4Json::fromJson(json, record);
    }

    SettingsCodec::Serialized out = SettingsCodec::serialize(record);
    if (!out.problems.isEmpty())
        return fail(QStringLiteral("%1 cannot be stored").arg(out.problems.first().field)); // fromJson checked
    if (record.CellCount != kCellCount) {
        // Hand-built files may carry another count, as old files do; the program ignores it.
        qToLittleEndian<qint16>(record.CellCount, out.bytes.data() + out.bytes.size() - kCellCount * 6 - 2);
    }
    if (const auto e = OutputFile::write(outPath, out.bytes))
        return fail(QStringLiteral("cannot write %1: %2").arg(outPath, OutputFile::describe(*e)));
    return 0;
}

} // namespace

int main(int argc, char **argv)
{
    std::unique_ptr<QCoreApplication> app;
    if (displayAvailable())
        app = std::make_unique<QGuiApplication>(argc, argv);
    else
        app = std::make_unique<QCoreApplication>(argc, argv);

    const ToolCommandLine::CommandTool tool{
        QStringLiteral("ved4-in4"),
        QStringLiteral("The program's settings file (.in4) as JSON and back."),
        {
            {QStringLiteral("dump"), QStringLiteral("FILE.in4"),
             QStringLiteral("prints the settings record as JSON; a file that ends early shows the defaults from "
                            "there on"),
             [](QCommandLineParser &p) {
                 p.addPositionalArgument(QStringLiteral("FILE.in4"), QStringLiteral("the settings file to read"));
             },
             [](const QCommandLineParser &p) {
                 const QStringList args = p.positionalArguments();
                 return args.size() == 1 ? dump(args[0]) : 2;
             }},
            {QStringLiteral("build"), QStringLiteral("FILE.json -o FILE.in4"),
             QStringLiteral("writes a settings file from JSON; keys left out take their defaults (the control "
                            "panel at the screen's\nbottom right, today's date)"),
             [](QCommandLineParser &p) {
                 p.addPositionalArgument(QStringLiteral("FILE.json"),
                                         QStringLiteral("the settings as JSON, in the form dump prints"));
                 p.addOption(QCommandLineOption(QStringLiteral("o"),
                                                QStringLiteral("the settings file to write (replaced only when "
                                                               "whole)"),
                                                QStringLiteral("FILE.in4")));
             },
             [](const QCommandLineParser &p) {
                 const QStringList args = p.positionalArguments();
                 return args.size() == 1 && p.isSet(QStringLiteral("o")) ? build(args[0], p.value(QStringLiteral("o")))
                                                                         : 2;
             }},
        },
        QStringLiteral("Exit status: 0 done, 1 refused (the reason on standard error), 2 wrong usage.\n"),
    };
    return ToolCommandLine::runCommands(tool, QCoreApplication::arguments());
}
