// SPDX-License-Identifier: MIT
#pragma once

// The CSV form of a fare data file: header "Chimei,SeiriNum,Fare1,…,Fare150", one row per stop,
// UTF-8, fields quoted as RFC 4180 when needed.

#include <QByteArray>
#include <QList>
#include <QString>

#include "route/FareFile.h"

namespace Hy3Csv {

// The largest CSV of a fare data file: 301 rows whose names, quoted, take three bytes a byte of
// their Shift-JIS form, and 152 numbers each.
inline constexpr qint64 kMaxCsvBytes = 64 << 20;

// The header line, without its line break.
QString header();

// Every record with all 150 fare columns, lines ended by "\n".
QByteArray toCsv(const QList<StopRecord> &records);

struct ParseResult
{
    QList<StopRecord> records;
    int errorLine = 0; // 1-based line where the refused row starts; 0 when ok
    QString error;     // empty when ok
    bool ok() const { return error.isEmpty(); }
};

// Reads the CSV form. Refuses, with the line and a reason: a missing or wrong header, a name the
// code page cannot represent, a field that is not a 16-bit number, more than 301 rows, no rows.
// A row may stop before Fare150: the missing fares are 0.
ParseResult fromCsv(const QByteArray &utf8);

} // namespace Hy3Csv
