// SPDX-License-Identifier: MIT
#pragma once

// mdlIniIoEx: the settings file. ReadIniFile runs once, as the last step of start-up, and pushes
// the file's record into the windows' controls; WriteIniFile runs once, at the confirmed close,
// and collects the record from the controls (both walk all three windows: they are the wiring's,
// app/IniFileWindows.h). Between the two the controls are the live store of every setting; the
// record (Record()) is only the staging copy, except CustColors, which the colour chooser of the
// options dialog uses in place during the run.

#include <QString>

#include <functional>
#include <optional>

#include "base/ErrorNumber.h"
#include "settings/SettingsRecord.h"

class QIODevice;

namespace mdlIniIoEx {

// The staging record. Record().CustColors.data() is the colour chooser's custom-colour table.
SettingsRecord &Record();

// Program folder + program name + ".in4" ("…/ved4.in4").
QString IniFilePath();
// Test seam: another file for IniFilePath() (an empty path restores the program's own).
void setIniFilePath(const QString &path);

// The windows' own halves live with this module: frmOption::GetOptionInfo / SetOptionInfo
// (sections 1 to 6, mdlIniIoExOption.cpp) and frmCtl::GetCtrlDataInfo / SetCtrlDataInfo
// (section 7, mdlIniIoExCtl.cpp) copy between their controls and Record(). SetOptionInfo sets
// every control in the dialog's order with the dialog's own reactions running, refreshes the
// backlight picture, the digit preview and the plug-in listing.

// --- Errors -------------------------------------------------------------------------------------
// The apply steps (SetOptionInfo, frmCtl::SetCtrlDataInfo, …) have no result, as the windows'
// operations have none; a step that meets a value its control refuses raises the error here and
// returns, and ReadIniFile stops at the first raised error and reports it. The codes are
// ErrorNumber's: Overflow (a number too large for its 16-bit property), InvalidPropertyValue (a list
// index beyond its list, a scroll value out of range, …), ControlArrayElementMissing (a stored panel
// index with no entry panel), the file errors when writing (DeviceIoError, DiskFull,
// PermissionDenied, PathFileAccessError) and UnrepresentableText. A missing file (FileNotFound,
// BadFileName) is silent when reading; a short file reads its missing fields as defaults.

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

// --- The file, without the windows (also used by ved4-in4) ------------------------------------

// Writes bytes to path atomically (a temporary file beside it, renamed over it when complete;
// where the folder forbids creating that file, directly into the existing file). On failure the
// previous file is untouched (except in the direct-write case) and the error is returned.
std::optional<IniError> writeFileAtomically(const QString &path, const QByteArray &bytes);

// Test seam: every write goes through the device this returns for the open file (for example
// one that fails after n bytes); the returned device is deleted after the write, never the file.
// An empty function restores direct writes. Returns the previous one.
using WriteDeviceWrapper = std::function<QIODevice *(QIODevice *file)>;
WriteDeviceWrapper setWriteDeviceWrapper(WriteDeviceWrapper wrapper);

} // namespace mdlIniIoEx
