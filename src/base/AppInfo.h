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

// Folder of the executable, ending in "/". The settings file lives there.
QString programFolder();

// Maps the face names the design uses to the faces installed here ("ＭＳ ゴシック" → IPAGothic, …).
// Call once after the QApplication exists.
void installFontSubstitutions();

// The standard buttons and dialogs of the toolkit in Japanese ("はい", "キャンセル"), as the rest of
// the program speaks. Call once after the QApplication exists; without the translation files the
// texts stay English.
void installTranslations();

} // namespace AppInfo
