// SPDX-License-Identifier: MIT
// Where the settings files live: beside a program that may write its folder, else the XDG one.
#include <gtest/gtest.h>

#include <QCoreApplication>

#include "base/AppInfo.h"
#include "settings/mdlIniIoEx.h"
#include "sound/SpeechSettings.h"

TEST(SettingsFolder, BesideAWritableProgramElseTheXdgFolder)
{
    // The facts that decide the folder are plain values here, so no row depends on the real
    // environment or on the rights of whoever runs the tests.
    const struct
    {
        const char *what;
        bool writable;
        bool installed;
        QString xdg;
        QString expected;
    } cases[] = {
        {"writable program folder", true, false, "/x/config", "/opt/ved4/bin/"},
        {"writable, no XDG variable", true, false, QString(), "/opt/ved4/bin/"},
        {"read-only program folder", false, false, "/x/config", "/x/config/ved4/"},
        {"read-only, XDG variable ending in /", false, false, "/x/config/", "/x/config/ved4/"},
        {"read-only, no XDG variable", false, false, QString(), "/home/u/.config/ved4/"},
        {"read-only, relative XDG variable (invalid, ignored)", false, false, "config", "/home/u/.config/ved4/"},
        {"installed, read-only bin/", false, true, "/x/config", "/x/config/ved4/"},
        {"installed, bin/ writable (root, a prefix of the user's)", true, true, "/x/config", "/x/config/ved4/"},
    };
    // An installed program uses the XDG folder even when its own is writable, so installed
    // outweighs writable. Otherwise a writable folder wins and the variable is not looked at. A
    // final slash in the variable must not be doubled: /x/config/ gives /x/config/ved4/.
    for (const auto &c : cases)
        EXPECT_EQ(AppInfo::settingsFolderFor("/opt/ved4/bin/", c.writable, c.installed, c.xdg, "/home/u"), c.expected)
            << c.what;
}

TEST(SettingsFolder, TheThreeFilesShareIt)
{
    // The test programs' folder is writable: the files stay beside them, named after the program.
    const QString dir = QCoreApplication::applicationDirPath() + "/";
    EXPECT_EQ(AppInfo::settingsFolder(), dir);
    // The files differ in their endings alone. A path built in some other way would leave one of
    // them behind when the folder changes.
    EXPECT_EQ(mdlIniIoEx::IniFilePath(), dir + AppInfo::programName() + ".in4");
    EXPECT_EQ(SpeechSettings::defaultPath(), dir + AppInfo::programName() + "-speech.json");
    EXPECT_EQ(AppInfo::settingsFile("-view.json"), dir + AppInfo::programName() + "-view.json");
}
