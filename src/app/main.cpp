// SPDX-License-Identifier: MIT
#include <QApplication>
#include <QCommandLineParser>
#include <QTimer>

#include <cstdio>

#include "app/FirstRun.h"
#include "app/IniFileWindows.h"
#include "app/SettingsCopy.h"
#include "base/AppInfo.h"
#include "base/SettingsLock.h"
#include "base/ViewSettings.h"
#include "core/AutoTrip.h"
#include "core/Form1.h"
#include "core/Windows.h"
#include "core/frmCtl.h"
#include "core/startup.h"
#include "settings/mdlIniIoEx.h"

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    // Closing the last window must not quit behind the control panel's back: the system ends
    // only through the confirmed close.
    QApplication::setQuitOnLastWindowClosed(false);
    AppInfo::nameAfterProgramFile();

    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("ved4: the fare display unit of a route bus\n\nSettings file: ") +
                                     mdlIniIoEx::IniFilePath());
    parser.addHelpOption();
    const QCommandLineOption autoTrip(
        QStringLiteral("auto"),
        QStringLiteral("Automatic trips: after each route setting, step every SECONDS (1 to 3600), or at the "
                       "route's timings from <route>times.json with gtfs, SPEEDUP times faster with gtfs:SPEEDUP."),
        QStringLiteral("SECONDS|gtfs[:SPEEDUP]"));
    parser.addOption(autoTrip);
    const QCommandLineOption route(
        QStringLiteral("route"),
        QStringLiteral("Set ROUTE from section 1 once the unit has started, as the keypad does."),
        QStringLiteral("ROUTE"));
    parser.addOption(route);
    // Options of ours only; whatever else is given is left alone, as before there were any.
    parser.parse(QApplication::arguments());
    if (parser.isSet(QStringLiteral("help")))
        parser.showHelp(0);
    std::optional<AutoTrip::Pace> pace;
    if (parser.isSet(autoTrip)) {
        QString error;
        pace = AutoTrip::parsePace(parser.value(autoTrip), &error);
        if (!pace) {
            std::fprintf(stderr, "ved4: %s\n", qPrintable(error));
            return 2;
        }
    }
    if (!parser.errorText().isEmpty() && parser.unknownOptionNames().isEmpty()) {
        std::fprintf(stderr, "ved4: %s\n", qPrintable(parser.errorText()));
        return 2;
    }

    AppInfo::installFontSubstitutions();
    AppInfo::installTranslations();

    // A second copy on the same settings file waits, runs without writing it or ends, as the user
    // chooses: the last to close would otherwise silently throw away the other's positions and
    // options.
    SettingsLock lock(mdlIniIoEx::IniFilePath());
    if (!SettingsCopy::settle(lock))
        return 0;
    if (lock.state() != SettingsLock::State::HeldByOther) {
        const QString firstRun = FirstRun::writeIfMissing(mdlIniIoEx::IniFilePath());
        if (!firstRun.isEmpty())
            std::fprintf(stderr, "ved4: %s\n", qPrintable(firstRun));
    }

    Form1 *form = startUp();
    form->applyView(ViewSettings::load(ViewSettings::path()));
    if (pace) {
        Windows::ctl()->autoTrip->setPace(*pace);
        Windows::ctl()->autoTrip->setOn(true);
    }
    form->show();
    if (parser.isSet(route))
        QTimer::singleShot(0, Windows::ctl(), [text = parser.value(route)] {
            Windows::ctl()->setRouteByKeypad(text, QStringLiteral("1"));
        });
    return QApplication::exec();
}
