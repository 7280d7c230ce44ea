// SPDX-License-Identifier: MIT
#pragma once

// QVP4Res: the support library. Dialogs, byte-wise Shift-JIS helpers, the system name and the
// ticket plug-in operations. Texts cross this boundary as Shift-JIS bytes (Sjis::encode/decode
// on the caller's side); the library knows nothing of the program's windows.

#include <QByteArray>
#include <QtGlobal>

class QWidget;
class QPaintDevice;

// Digit settings dialog of one seven-segment element. Returns 1 when confirmed; on cancel the
// three values come back unchanged.
qint32 Call_dlg100(QWidget *owner, qint16 Keta, qint16 &ZeroMode, qint16 &Shift, qint16 &FillZero);

// Modal box showing a text (the version box). kind is 1 in every call of the program.
void Call_dlg110(QWidget *owner, qint16 kind, const QByteArray &text);

// The eight 16-bit fields of a system time record, in this order.
struct SystemTimeRecord
{
    qint16 wYear = 0;
    qint16 wMonth = 0;
    qint16 wDayOfWeek = 0;
    qint16 wDay = 0;
    qint16 wHour = 0;
    qint16 wMinute = 0;
    qint16 wSecond = 0;
    qint16 wMilliseconds = 0;
};
static_assert(sizeof(SystemTimeRecord) == 16);

// Date chooser. Returns 0 when cancelled; otherwise the record holds the chosen date.
qint32 Call_dlg111(QWidget *owner, SystemTimeRecord *record);

// Number of custom colours the settings file keeps for the colour chooser.
inline constexpr int kCustColorCount = 17;

// Colour chooser; colours are 0x00BBGGRR. Returns nonzero when a colour was chosen. custColors
// points to kCustColorCount entries, which may be changed in place.
qint32 Qv3ChooseColor(QWidget *owner, qint32 &color, qint32 *custColors);

// File chooser. filter is "description\0pattern\0...\0\0". Returns the full path, empty on cancel.
QByteArray Qv3FileDlg(QWidget *owner, qint32 flags, const QByteArray &filter, const QByteArray &initial,
                      const QByteArray &title);

// Folder chooser. Returns the folder, empty on cancel.
QByteArray Qv3FolderDlg(QWidget *owner, const QByteArray &prompt);

// Name of the running system.
QByteArray GetOsInfo();

// Length in bytes of a Shift-JIS text.
qint32 LenB_ASCII(const QByteArray &text);

// The bytes of text from the 1-based byte position start, at most length of them; fewer at the
// end, none past it. A piece may cut a two-byte character: it holds the bytes it covers.
QByteArray MidB_ASCII(const QByteArray &text, qint32 start, qint32 length);

// What a ticket plug-in can print: fourteen 32-bit fields, 56 bytes, zeroed by the caller.
struct PlgInfo
{
    qint32 Head = 0;
    qint32 PrevWidth = 0;
    qint32 PrevHeight = 0;
    qint32 CanDate = 0;
    qint32 CanTime = 0;
    qint32 CanRouteNo = 0;
    qint32 CanChimei = 0;
    qint32 CanBarcode = 0;
    qint32 BarcodeNum = 0;
    qint32 RouteMax = 0;
    qint32 BarcodeRouteMode = 0;
    qint32 StopFrom = 0;
    qint32 StopTo = 0;
    qint32 CorpSwitch = 0;
};
static_assert(sizeof(PlgInfo) == 56);

// Fills info from the plug-in at path. Returns 0 when the file is not a valid plug-in.
qint32 QV4_GetPlgInfo(const QByteArray &path, PlgInfo *info);

// Puts the plug-in's comment into a text box (QPlainTextEdit, QTextEdit or QLineEdit).
void QV4_SetPlgComment(const QByteArray &path, QWidget *textBox);

// Adds the plug-in's company names to a drop-down list (QComboBox).
void QV4_SetCorpAddList(const QByteArray &path, QWidget *list);

// Draws the ticket into dc. Draws nothing for an empty or invalid path.
void QV4_DrawSeiriken(const QByteArray &path, QPaintDevice *dc, const QByteArray &chimei, const QByteArray &date,
                      const QByteArray &time, qint32 routeNo, qint16 seiriNum, qint16 stopPos, qint16 corpIndex);
