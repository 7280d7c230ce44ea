// SPDX-License-Identifier: MIT
#pragma once

#include <QString>

namespace AppInfo {

// Title of every message box that has none of its own.
QString title();

// The program's file name without extension: the main window's caption, the settings file's name
// and the prefix of the sound channel aliases. A copy named "fare" is "fare", with its own
// fare.in4. "ved4" until nameAfterProgramFile() runs: the tools and test programs, which are not
// the simulator, keep its names (and pass the files they need by path).
QString programName();
// Takes the name from the running executable's file (the simulator's main calls it once, after the
// QApplication exists).
void nameAfterProgramFile();

// Caption of the main window: "ミチシルベ - 型番:" and the program name.
QString mainWindowCaption();

// Folder of the executable, ending in "/".
QString programFolder();

// The folder of the settings files (the .in4, -speech.json and -view.json), ending in "/": the
// program's folder while it is writable, as it has always been; otherwise, and for an installed
// copy (installedDataFolder()), $XDG_CONFIG_HOME/ved4/ (~/.config/ved4/ when unset or not
// absolute), made when missing.
QString settingsFolder();
// The rule itself, for given facts.
QString settingsFolderFor(const QString &programFolder, bool programFolderWritable, bool installed,
                          const QString &xdgConfigHome, const QString &home);
// settingsFolder() + programName() + suffix (".in4", "-speech.json", "-view.json").
QString settingsFile(const QString &suffix);

// The sample data of an installed program (share/ved4/ beside its bin/), ending in "/"; empty when
// the program does not run from an installation (a build folder).
QString installedDataFolder();

// Maps the face names the design uses to the faces installed here ("ＭＳ ゴシック" → IPAGothic, …).
// Call once after the QApplication exists.
void installFontSubstitutions();

// The standard buttons and dialogs of the toolkit in Japanese ("はい", "キャンセル"), as the rest of
// the program speaks. Call once after the QApplication exists; without the translation files the
// texts stay English.
void installTranslations();

} // namespace AppInfo
