// SPDX-License-Identifier: MIT
#pragma once

// DataIo: the fare table of the route that is set, its route state and the load step of route
// setting. Plain module state on the UI thread.

#include <QString>
#include <QVariant>

#include "core/FareFile.h"

class QWidget;

namespace DataIo {

// Rows of the fare table, indexed 1…kFareRows.
inline constexpr int kFareRows = 301;

// The largest fare data file the table can take: the count, then kFareRows records whose names
// all have the longest length. The load step reads no further (bytes after the last record are
// ignored).
inline constexpr qint64 kMaxFileBytes = 2 + qint64(kFareRows) * (2 + 0xFFFF + 2 + 2 * kFareColumns);

// Route state (initially 0, 0, 0, empty).
extern qint16 StopCount;    // stop records of the route that is set
extern qint16 CurStop;      // current stop, from 0; the row shown is CurStop + 1
extern qint16 StartSection; // section entered at route setting, 1…300
extern QString RouteNo;     // route text exactly as entered
extern int DroppedControls; // control characters dropped from the set route's names (PlainText)

// FareTable: row 1…kFareRows. A row outside that range gives an empty record.
const StopRecord &FareTable(int row);

enum class StoreResult {
    Stored,
    IndexOutOfRange, // row outside 1…301 or item outside 1…152
    Overflow,        // an integer item whose value does not fit 16 bits
    TypeMismatch,    // an integer item whose value is not a number
};

// Stores one item of a row: item 1 the name (text), 2 the ticket number, 3…152 fare column
// item − 2. Stores nothing unless the result is Stored; never clamps.
StoreResult SetFareData(int row, int item, const QVariant &value);

// Every row becomes empty: no name, ticket number 0, fares 0.
void ClearFareData();

// The load step of route setting: reads folder + fareFileName + ".hy3" (exact name first, then
// without regard to case) and fills the table. On success StopCount and CurStop are set and true
// comes back. On failure one message box (OK only, no icon, the application title) has been shown
// through MsgBox::show and false comes back; StopCount, CurStop and the table keep the previous
// route. RouteNo and StartSection are the caller's: route setting sets them after a success only.
bool LoadFareData(const QString &folder, const QString &fareFileName, qint16 startSection, QWidget *parent = nullptr);

// The same step without the message box: an empty text on success, else the box's text.
QString loadFareDataQuietly(const QString &folder, const QString &fareFileName, qint16 startSection);

// Reads a fare data file at an exact path with the program's reader and its refusals, but without
// the section test (tools). An empty text on success, else the message the program would show.
// *dropped, when given, is the number of control characters dropped from the names.
QString readFareFile(const QString &path, QList<StopRecord> &records, int *dropped = nullptr);

// Route setting's helpers, shared with the tools so both behave alike.
// A folder that is not empty and does not end in the separator gets one.
QString normaliseFolder(const QString &folder);
// The route text read as a decimal number and written back as plain digits ("00012" → "12", "" → "0").
QString fareFileName(const QString &routeText);
// The section text read as a decimal number; 0 becomes 1 and 301 or more becomes 300.
qint16 startSectionFromText(const QString &sectionText);

// Message texts of the load step.
QString msgNoData();    // "指定した系統のデータがありません..."
QString msgCountZero(); // "指定した系統はデータの数が0(未登録)の可能性があります..."
QString
msgSectionTooLarge(); // "指定した区間はデータの数よりも多いです..." CR LF "  解決法：正しい区間を入力して下さい."

// Descriptions of the other errors, in the platform's words.
QString errPathNotFound();    // the folder does not exist
QString errOverflow();        // N = -32768
QString errIndexOutOfRange(); // more than 301 records
QString errTypeMismatch();
QString errFileAccess(); // the file cannot be opened (a folder of that name, no permission)
QString errDeviceIo();   // reading failed
// Ours: the file ends inside record `record` of `count` (0: inside the count itself).
QString msgShortFile(int count, int record);
// Ours, for the tools (the program refuses a negative count with the section message).
QString msgNegativeCount(int count);

} // namespace DataIo
