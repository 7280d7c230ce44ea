// SPDX-License-Identifier: MIT
#pragma once

// The settings file between the file and the three windows: read as the last step of start-up,
// written at the confirmed close and after the options dialog's OK. The file side (record, codec,
// atomic writing, errors) is settings/mdlIniIoEx.h.

#include <QString>

namespace mdlIniIoEx {

// Reads the settings file and applies it to the windows (fare cells, clock cells, stop-name
// display, options dialog, control panel, main window, then SetProp). A missing file is silent
// and changes nothing; a folder in its place changes nothing either, and a box says so (no write
// can replace it). A value a control refuses stops the read with the error message box; what was
// applied before stays.
void ReadIniFile();
void ReadIniFile(const QString &path);

// Collects the record from the windows and writes it atomically. A failed write keeps the
// previous file and shows the error message box; the caller ends the program as usual.
void WriteIniFile();
void WriteIniFile(const QString &path);

// Another copy holds the settings file at path (SettingsLock): every write to it is left out, and
// the first one left out says so in a box. An empty path lifts it.
void setHeldElsewhere(const QString &path);
// The box of a write left out: which file, and that nothing was written.
QString heldElsewhereText(const QString &path);

} // namespace mdlIniIoEx
