// SPDX-License-Identifier: MIT
#pragma once

// What the route editor edits: one route as plain data (its stops with their fares, readings,
// English names and times, and its announcement tape), and the tools that fill it. Pure values and
// functions, no widgets, no files.

#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

#include "route/AnnounceFile.h"
#include "route/FareFile.h"

namespace RouteEdit {

// One row of the route: a stop of the fare data file with what the extras say of it.
struct Stop
{
    QString name;
    qint16 ticket = 0;
    QString reading;                  // katakana, for the speech engine; empty for none
    QString english;                  // empty for none
    std::optional<int> secondsToNext; // to the next row; none when unknown, and the last row's is not used
    // Fare columns 1…kFareColumns; fare[0] is unused and stays 0.
    std::array<qint16, kFareColumns + 1> fare{};
    friend bool operator==(const Stop &, const Stop &) = default;
};

struct Route
{
    QList<Stop> stops;
    QList<AnnounceEntry> tape;
    friend bool operator==(const Route &, const Route &) = default;

    QList<StopRecord> records() const;
    // The stops of records, with no readings, names nor times.
    static QList<Stop> fromRecords(const QList<StopRecord> &records);
};

// The route with its stops replaced by records read from elsewhere (a CSV): a row that keeps its
// name keeps its reading, English name and time.
Route withRecords(const Route &route, const QList<StopRecord> &records);

// What a fare cell means to the unit, as a short text for the grid's tooltips and legend.
QString fareMeaning(qint16 fare);

// The rows whose ticket number first appears at them, by ticket number: the stop at which a ticket
// of that number is issued (0-based row). Ticket numbers outside 1…kFareColumns are left out.
QList<int> firstRowOfTicket(const QList<Stop> &stops); // index = ticket number, -1 where none

// Fares by distance: the fare of row j in column k is ladder[d], d the sections between ticket k
// and row j's ticket (clamped to the ladder's last step), for every ticket issued before row j;
// every other column of 1…columns becomes 0. An empty ladder clears the columns.
void faresByLadder(QList<Stop> &stops, const QList<int> &ladder, int columns = kFareColumns);

// A ladder of count steps: base, then step more every `every` sections.
QList<int> ladderFromBaseStep(int base, int step, int every, int count);

// Reads a ladder typed as numbers separated by blanks, commas or tabs; nothing for a text with
// anything else in it or a fare outside 16 bits.
std::optional<QList<int>> parseLadder(const QString &text);

// A flat fare: every ticket issued before a row costs fare there.
void flatFare(QList<Stop> &stops, int fare, int columns = kFareColumns);

// The child fare of an adult fare: half, a fraction of 10 yen rounded up to 10 yen; -1 and 0 stay.
qint16 childFare(qint16 adult);
// Column `to` of every row becomes the child fare of column `from`.
void childColumn(QList<Stop> &stops, int from, int to);

// Columns first…last (1-based, inclusive) of rows firstRow…lastRow (0-based, inclusive) become 0.
void clearFares(QList<Stop> &stops, int firstRow, int lastRow, int first, int last);

// The announcement tape made from the stops by templates, "{name}" standing for a stop's name:
// the greeting before the first step (StepFlag 0, SoundFlag 2, "{first}" and "{last}" for the
// route's ends), one line per following stop (StepFlag 1, SoundFlag 1), the last stop's line with
// SoundFlag 3, and the closing line (0, 0). An empty template leaves its line out.
struct TapeTemplates
{
    QString greeting = QStringLiteral("ご乗車ありがとうございます。このバスは、{first}発、{last}行きです。");
    QString next = QStringLiteral("次は、{name}です。");
    QString last = QStringLiteral("次は、終点、{name}です。お忘れ物のないようご注意ください。");
    QString closing = QStringLiteral("本日もご乗車ありがとうございました。");
    // Added to the line of every `requestEvery`-th row (1-based, counted as the rows are); 0 for none.
    QString request = QStringLiteral("お降りの方は、お近くのボタンでお知らせください。");
    int requestEvery = 3;
};
QList<AnnounceEntry> generateTape(const QList<Stop> &stops, const TapeTemplates &templates);

// Tab-separated text of a block of cells, as a spreadsheet copies it: rows end in "\n".
QString toTsv(const QList<QStringList> &cells);
// A block pasted from a spreadsheet: rows on line breaks (CR LF too, a final one ignored), cells on tabs.
QList<QStringList> fromTsv(const QString &text);

// A fare or ticket number typed in a cell: a whole number in 16 bits, blanks around it allowed.
std::optional<qint16> parseCell(const QString &text);

} // namespace RouteEdit
