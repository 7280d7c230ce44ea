// SPDX-License-Identifier: MIT
#pragma once

// mdlIniIoEx: the settings file. ReadIniFile runs once, as the last step of start-up, and pushes
// the file's record into the windows' controls; WriteIniFile runs at the confirmed close and when
// the options dialog is left with OK, and collects the record from the controls (both walk all
// three windows: they are the wiring's, app/IniFileWindows.h). Between the two the controls are
// the live store of every setting; the record (Record()) is only the staging copy, except
// CustColors, which the colour chooser of the options dialog uses in place during the run.

#include <QString>

#include <optional>

#include "base/ErrorNumber.h"
#include "base/InputFile.h"
#include "base/OutputFile.h"
#include "settings/SettingsRecord.h"

class frmCtl;

namespace mdlIniIoEx {

// The staging record. Record().CustColors.data() is the colour chooser's custom-colour table.
SettingsRecord &Record();

// Settings folder + program name + ".in4" ("…/ved4.in4"; AppInfo::settingsFolder()).
QString IniFilePath();
// Test seam: another file for IniFilePath() (an empty path restores the program's own).
void setIniFilePath(const QString &path);

// The windows' own halves live with this module: frmOption::GetOptionInfo / SetOptionInfo
// (sections 1 to 6, mdlIniIoExOption.cpp) and GetCtrlDataInfo / SetCtrlDataInfo below (section 7,
// mdlIniIoExCtl.cpp, which frmCtl's operations of those names reach through the settings link
// core/Windows.h) copy between their controls and Record(). SetOptionInfo sets
// every control in the dialog's order with the dialog's own reactions running, refreshes the
// backlight picture, the digit preview and the plug-in listing.

void GetCtrlDataInfo(frmCtl &ctl);
void SetCtrlDataInfo(frmCtl &ctl);

// --- Errors -------------------------------------------------------------------------------------
// The apply steps (SetOptionInfo, frmCtl::SetCtrlDataInfo, …) have no result, as the windows'
// operations have none; a step that meets a value its control refuses raises the error here and
// returns, and ReadIniFile stops at the first raised error and reports it. The codes are
// ErrorNumber's: Overflow (a number too large for its 16-bit property), InvalidPropertyValue (a list
// index beyond its list, a scroll value out of range, …), ControlArrayElementMissing (a stored panel
// index with no entry panel), the file errors of reading and writing (readError, writeError) and
// UnrepresentableText. A missing file (FileNotFound, BadFileName) is silent when reading; a short
// file reads its missing fields as defaults.

struct IniError
{
    int code = ErrorNumber::NoError;
    QString description;
};

// Records the error of the read or write in progress; only the first one is kept.
void RaiseError(int code, const QString &description);
bool HasError();
std::optional<IniError> TakeError();

// "エラー Code:" + code + CR LF + "内容:" + description: the text of the error message box.
QString ErrorText(const IniError &error);

// The failures of the file itself by their causes: a read refused (not a missing file, which is
// silent) and a write that failed, each with its number and the path in its description.
IniError readError(const InputFile::Result &result, const QString &path);
IniError writeError(const OutputFile::Error &error);

// What a read that stopped left unapplied. The apply steps note each field of sections 1 to 8
// before they put it into its control (NoteApplying). When the read stops at a value a control
// refuses, the fields never noted are in the file only; the next write gives them their stored
// values back, except where the user has changed that control since. The refused field itself
// is written as its control shows it, so the next read gets past it.
void BeginApplying();
void NoteApplying(const char *field);
// The read stopped: stored is the record as read, shown the record as collected from the controls
// right after the stop.
void StoppedApplying(const SettingsRecord &stored, const SettingsRecord &shown);
// Into a record just collected from the controls, the stored values of the fields left unapplied
// whose controls still show what they showed after the stop.
void RestoreUnapplied(SettingsRecord &collected);

// --- The file, without the windows (also used by ved4-in4) ------------------------------------

// The settings file is read up to the largest record its layout can hold (every string 65535
// bytes long); bytes beyond the layout are ignored.
constexpr int stringFieldCount()
{
    int n = 0;
    for (const FieldDesc &f : kFields)
        n += f.kind == FieldKind::String ? 1 : 0;
    return n;
}
inline constexpr qint64 kMaxFileBytes = kEmptyRecordSize + qint64(stringFieldCount()) * 0xFFFF;

// The file's bytes, nothing when it is missing (no file there, a link to nowhere, a folder: the
// case the read passes over), or the error that stopped the read.
struct FileBytes
{
    bool missing = false;
    bool folder = false; // missing because a folder stands at the path, which no write can replace
    QByteArray bytes;
    std::optional<IniError> error;
};
FileBytes readFileBytes(const QString &path);

// Writes bytes to path through OutputFile: a temporary file renamed over the old one, or in place
// with the old file kept aside where the folder forbids new files. On failure the previous file
// is as it was and the error says why.
std::optional<IniError> writeFileAtomically(const QString &path, const QByteArray &bytes);

} // namespace mdlIniIoEx
