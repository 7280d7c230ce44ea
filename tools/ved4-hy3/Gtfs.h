// SPDX-License-Identifier: MIT
#pragma once

// Turns one route of a GTFS-JP feed into a fare table, an announcement list and the route's extras
// (readings, English names, times between stops).

#include <QByteArray>
#include <QByteArrayView>
#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

#include "route/AnnounceFile.h"
#include "route/FareFile.h"

namespace Gtfs {

class Table;

// Parses RFC 4180 text (UTF-8, an optional byte-order mark, quoted fields over several lines).
// A row with more fields than the header (other than empty trailing ones) or fewer is an error, and
// so is text that is not UTF-8.
std::optional<Table> parseCsv(const QString &file, const QByteArray &bytes, QString *error);

// One CSV file of a feed, parsed. The file's bytes are kept and each field is a span of them, made a
// QString only when its value is asked for; each row keeps the line it started on for messages.
class Table
{
public:
    QString file;
    QStringList header;

    int column(const QString &name) const { return int(header.indexOf(name)); }
    int rowCount() const { return int(m_lines.size()); }
    int line(int row) const { return m_lines[row]; }
    // The field's UTF-8 bytes, valid as long as the table (or a copy of it) is; empty for a column
    // the file does not have.
    QByteArrayView view(int row, int column) const;
    QString value(int row, int column) const;

private:
    friend std::optional<Table> parseCsv(const QString &file, const QByteArray &bytes, QString *error);
    struct Span
    {
        quint32 offset;
        quint32 size : 31;
        quint32 unescaped : 1; // in m_unescaped: a quoted field with doubled quotes or blanks before it
    };
    QByteArray m_bytes;
    QByteArray m_unescaped;
    QList<Span> m_fields; // row after row, header.size() a row
    QList<int> m_lines;
};

// The rows of a table by the value of one column, in the file's order; the keys are views of the
// table's bytes.
using Index = QHash<QByteArrayView, QList<int>>;
Index indexBy(const Table &t, int column);

// The feed's files by name (without the folders an archive may put them in).
using Feed = QHash<QString, QByteArray>;

// The files of a feed the importer reads; others are never opened.
const QStringList &feedFiles();

// A feed folder or .zip archive. Each file is read within InputFile's and Zip's limits; an archive
// holding one of the feed files twice (in different folders) is refused.
std::optional<Feed> loadFeed(const QString &path, QString *error);

struct Options
{
    QString routeId;
    QString tripId;        // empty: the route's trip with the most stops
    QString routeNo;       // empty: chosen by the importer (see Import::routeNo)
    QString routeNoReason; // why routeNo, for the summary; empty: "as given"
    QString direction;     // "0", "1" or empty: trips of that direction_id only
    QString riderCategory; // empty: the child category as the feed describes it
    bool mergeSections = false;
    bool childColumns = false;
};

struct Row
{
    QString chimei;
    qint16 seiriNum = 0;
    QList<qint16> fares; // columns 1…150 at indexes 0…149
};

struct Import
{
    QString routeNo;       // the number the files are named after
    QString routeNoReason; // why that number, for the summary
    QString routeId;
    QString tripId;
    QString directionId;         // as trips.txt gives it; empty when it gives none
    QStringList otherDirections; // the route's other direction_id values
    QList<Row> rows;
    int ticketCount = 0;
    QStringList announcements;               // entry k (from 0) announces row k + 2
    QList<QPair<QString, QString>> readings; // written form → katakana reading
    QStringList englishNames;                // one per row, empty where the feed has none
    QList<int> seconds;                      // entry k: from row k + 1 to row k + 2; empty without times
    QStringList summary;
};

// The import's fare data records, row 1 first, and its announcement lines: each steps the display
// (StepFlag 1) after chime 1 (SoundFlag 1). What from-gtfs writes and the editor imports.
QList<StopRecord> records(const Import &import);
QList<AnnounceEntry> tape(const Import &import);

// The feed's tables, read and indexed once for every route imported from them.
struct Tables
{
    Table routes, trips, stopTimes, stops, attributes;
    std::optional<Table> rules, riderFares, riderCategories, translations;
    Index tripsByRoute, tripsById, timesByTrip, stopsById;
    Index rulesByRoute; // empty without fare_rules.txt
};

std::optional<Tables> readTables(const Feed &feed, QString *error);

// Everything the user did wrong comes back as an error naming the file and line.
std::optional<Import> importRoute(const Feed &feed, const Options &options, QString *error);
std::optional<Import> importRoute(const Tables &tables, const Options &options, QString *error);

// A route of the feed as --list shows it, in the order of routes.txt.
struct RouteSummary
{
    QString routeId, shortName, longName;
    int stops = 0;          // of its trip with the most stops
    QStringList directions; // the direction_id values of its trips, in order; empty when none is given
    int trips = 0;
};

// Reads routes.txt, trips.txt and stop_times.txt only.
std::optional<QList<RouteSummary>> listRoutes(const Feed &feed, QString *error);

} // namespace Gtfs
