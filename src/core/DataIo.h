// SPDX-License-Identifier: MIT
#pragma once

// DataIo: the fare table of the route that is set, its route state and the load step of route
// setting, as one object (RouteState). The unit's is its control panel's (frmCtl::route()), made
// with it at start-up; a tool or a test makes its own.

#include <QString>
#include <QVariant>

#include <array>

#include "route/FareFile.h"

class QWidget;

namespace DataIo {

// Rows of the fare table, indexed 1…kFareRows; the largest file the load step reads.
using ::kFareRows;
using FareFile::kMaxFileBytes;

enum class StoreResult {
    Stored,
    IndexOutOfRange, // row outside 1…301 or item outside 1…152
    Overflow,        // an integer item whose value does not fit 16 bits
    TypeMismatch,    // an integer item whose value is not a number
};

class RouteState
{
public:
    // Route state (initially 0, 0, 0, empty).
    qint16 StopCount = 0;    // stop records of the route that is set
    qint16 CurStop = 0;      // current stop, from 0; the row shown is CurStop + 1
    qint16 StartSection = 0; // section entered at route setting, 1…300
    QString RouteNo;         // route text exactly as entered
    int DroppedControls = 0; // control characters dropped from the set route's names (PlainText)

    // FareTable: row 1…kFareRows. A row outside that range gives an empty record.
    const StopRecord &FareTable(int row) const;

    // Stores one item of a row: item 1 the name (text), 2 the ticket number, 3…152 fare column
    // item − 2. Stores nothing unless the result is Stored; never clamps.
    StoreResult SetFareData(int row, int item, const QVariant &value);

    // Every row becomes empty: no name, ticket number 0, fares 0.
    void ClearFareData();

    // The load step of route setting: reads folder + fareFileName + ".hy3" (exact name first, then
    // without regard to case) and fills the table. On success StopCount and CurStop are set and
    // true comes back. On failure one message box (OK only, no icon, the application title) has
    // been shown through MsgBox::show and false comes back; StopCount, CurStop and the table keep
    // the previous route. RouteNo and StartSection are the caller's: route setting sets them after
    // a success only.
    bool LoadFareData(const QString &folder, const QString &fareFileName, qint16 startSection,
                      QWidget *parent = nullptr);

    // The same step without the message box: an empty text on success, else the box's text.
    QString loadFareDataQuietly(const QString &folder, const QString &fareFileName, qint16 startSection);

private:
    // Row 0 is never used.
    std::array<StopRecord, kFareRows + 1> m_table;
};

// Route setting's helpers, shared with the tools so both behave alike.
// A folder that is not empty and does not end in the separator gets one.
QString normaliseFolder(const QString &folder);
// The route text read as a decimal number and written back as plain digits ("00012" → "12", "" → "0").
QString fareFileName(const QString &routeText);
// The section text read as a decimal number; 0 becomes 1 and 301 or more becomes 300.
qint16 startSectionFromText(const QString &sectionText);

} // namespace DataIo
