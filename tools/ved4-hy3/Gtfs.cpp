// SPDX-License-Identifier: MIT
#include "Gtfs.h"

#include "GtfsPhases.h"
#include "Zip.h"
#include "base/InputFile.h"

#include <QDir>
#include <QFileInfo>

namespace Gtfs {

namespace {

// Loads a GTFS feed from a folder or a zip archive, parses its files into tables and turns one
// route into an import of fare rows, announcements and times. loadFeed comes first; its Feed goes
// either to listRoutes, which only sums the routes up, or to readTables, which adds indexes by
// route, trip and stop. importRoute then runs its steps in a fixed order on one Import, and
// records and tape convert the result for the route's files. A failure returns an empty optional
// with the reason in error, which must not be null.
std::optional<Table> table(const Feed &feed, const QString &name, bool required, QString *error)
{
    const auto it = feed.constFind(name);
    if (it == feed.constEnd()) {
        if (required)
            *error = QStringLiteral("%1: missing from the feed").arg(name);
        return std::nullopt;
    }
    return parseCsv(name, *it, error);
}

std::optional<Feed> loadFolder(const QString &path, QString *error)
{
    Feed feed;
    qint64 total = 0;
    const QDir dir(path);
    for (const QString &name : feedFiles()) {
        const QFileInfo f(dir.filePath(name));
        // A link whose target is gone does not "exist" either, but it is passed on to the read
        // instead of being skipped like a file that is absent.
        if (!f.exists() && !f.isSymLink())
            continue;
        auto bytes = InputFile::read(f.filePath(), Zip::kMaxEntryBytes, error);
        if (!bytes)
            return std::nullopt;
        total += bytes->size();
        // Each file has its own limit in the read above; this one bounds their sum. It is checked
        // after every file, so loading stops at the first one that goes over, and a sum exactly at
        // the limit passes.
        if (total > Zip::kMaxTotalBytes) {
            *error = QStringLiteral("%1: the feed's files come to more than %2")
                         .arg(path, InputFile::describeSize(Zip::kMaxTotalBytes));
            return std::nullopt;
        }
        feed.insert(name, *bytes);
    }
    return feed;
}

std::optional<Feed> loadArchive(const QString &path, QString *error)
{
    const auto archive = Zip::Archive::open(path, error);
    if (!archive)
        return std::nullopt;
    // Feeds are often zipped with their folder: the file names are what count, so a second copy
    // of one in another folder could only be taken at random.
    QHash<QString, int> wanted;
    // The first pass only notes which entry holds which file, so a duplicate is found before any
    // entry is unpacked.
    for (int i = 0; i < archive->names().size(); ++i) {
        const QString &name = archive->names()[i];
        // Takes what follows the last slash: feed/stops.txt gives stops.txt. A folder entry ending
        // in a slash gives an empty name, which is not a feed file.
        const QString file = name.section(QLatin1Char('/'), -1);
        if (!feedFiles().contains(file))
            continue;
        if (wanted.contains(file)) {
            *error = QStringLiteral("%1: two copies of %2 (%3 and %4); keep one")
                         .arg(path, file, archive->names()[wanted[file]], name);
            return std::nullopt;
        }
        wanted.insert(file, i);
    }
    Feed feed;
    // Goes by the feed's list and not by the archive's order. A file not found is left out of the
    // Feed without an error, as in loadFolder, and table() later decides whether it was needed.
    for (const QString &file : feedFiles()) {
        if (!wanted.contains(file))
            continue;
        auto data = archive->read(wanted.value(file), error);
        if (!data)
            return std::nullopt;
        feed.insert(file, *data);
    }
    return feed;
}

} // namespace

QString at(const Table &t, int row)
{
    return QStringLiteral("%1 line %2").arg(t.file).arg(t.line(row));
}

// Reports the first missing column in the order of names. An empty list passes any table, which
// readTables uses for files with no fixed demands.
bool needColumns(const Table &t, const QStringList &names, QString *error)
{
    for (const QString &n : names) {
        if (t.column(n) < 0) {
            *error = QStringLiteral("%1 line 1: column %2 is missing").arg(t.file, n);
            return false;
        }
    }
    return true;
}

// Both loaders take only the names listed here, compared with case. A table that readTables is to
// see must be added to this list too, or it will look missing from every feed.
const QStringList &feedFiles()
{
    static const QStringList files{
        QStringLiteral("routes.txt"),
        QStringLiteral("trips.txt"),
        QStringLiteral("stop_times.txt"),
        QStringLiteral("stops.txt"),
        QStringLiteral("fare_attributes.txt"),
        QStringLiteral("fare_rules.txt"),
        QStringLiteral("fare_rider_categories.txt"),
        QStringLiteral("rider_categories.txt"),
        QStringLiteral("translations.txt"),
    };
    return files;
}

std::optional<Feed> loadFeed(const QString &path, QString *error)
{
    const QFileInfo info(path);
    // A folder is recognised first; any other existing path is opened as an archive, whatever its
    // extension.
    if (info.isDir())
        return loadFolder(path, error);
    if (!info.exists()) {
        *error = QStringLiteral("%1: no such feed folder or archive").arg(path);
        return std::nullopt;
    }
    return loadArchive(path, error);
}

std::optional<Tables> readTables(const Feed &feed, QString *error)
{
    // Covers both a missing file and a missing column, so each table below is known to have the
    // columns named with it.
    auto required = [&](const char *name, const QStringList &columns) -> std::optional<Table> {
        auto t = table(feed, QString::fromLatin1(name), true, error);
        if (!t || !needColumns(*t, columns, error))
            return std::nullopt;
        return t;
    };
    auto optional = [&](const char *name, const QStringList &columns, bool *ok) -> std::optional<Table> {
        // table() returns nothing both for an absent file and for one that does not parse; only
        // the text in error tells them apart. It must be cleared first, or an older message would
        // make an absent file look broken.
        error->clear();
        auto t = table(feed, QString::fromLatin1(name), false, error);
        *ok = error->isEmpty() && (!t || needColumns(*t, columns, error));
        return t;
    };
    auto routes = required("routes.txt", {QStringLiteral("route_id")});
    if (!routes)
        return std::nullopt;
    auto trips = required("trips.txt", {QStringLiteral("route_id"), QStringLiteral("trip_id")});
    if (!trips)
        return std::nullopt;
    auto stopTimes = required("stop_times.txt",
                              {QStringLiteral("trip_id"), QStringLiteral("stop_id"), QStringLiteral("stop_sequence")});
    if (!stopTimes)
        return std::nullopt;
    auto stops = required("stops.txt", {QStringLiteral("stop_id"), QStringLiteral("stop_name")});
    if (!stops)
        return std::nullopt;
    auto attributes = required("fare_attributes.txt", {QStringLiteral("fare_id"), QStringLiteral("price")});
    if (!attributes)
        return std::nullopt;
    Tables t;
    t.routes = *routes;
    t.trips = *trips;
    t.stopTimes = *stopTimes;
    t.stops = *stops;
    t.attributes = *attributes;
    bool ok = false;
    // The caller tests ok and not the returned table, since no table is a valid result here.
    t.rules = optional("fare_rules.txt", {QStringLiteral("fare_id")}, &ok);
    if (!ok)
        return std::nullopt;
    t.riderFares = optional("fare_rider_categories.txt", {}, &ok);
    if (!ok)
        return std::nullopt;
    t.riderCategories = optional("rider_categories.txt", {}, &ok);
    if (!ok)
        return std::nullopt;
    t.translations = optional("translations.txt", {}, &ok);
    if (!ok)
        return std::nullopt;
    // The indexes are built once the tables are in their final place in t, and let later steps
    // find rows by id without going through a whole table.
    t.tripsByRoute = indexBy(t.trips, t.trips.column(QStringLiteral("route_id")));
    t.tripsById = indexBy(t.trips, t.trips.column(QStringLiteral("trip_id")));
    t.timesByTrip = indexBy(t.stopTimes, t.stopTimes.column(QStringLiteral("trip_id")));
    t.stopsById = indexBy(t.stops, t.stops.column(QStringLiteral("stop_id")));
    // Without fare_rules.txt the index stays empty. Only fare_id was demanded of that file, so its
    // route_id column may be absent.
    if (t.rules)
        t.rulesByRoute = indexBy(*t.rules, t.rules->column(QStringLiteral("route_id")));
    return t;
}

// Reads three tables itself instead of calling readTables, so a feed can be listed even when its
// stops or fares files are absent.
std::optional<QList<RouteSummary>> listRoutes(const Feed &feed, QString *error)
{
    const QStringList tripColumns{QStringLiteral("route_id"), QStringLiteral("trip_id")};
    const auto routes = table(feed, QStringLiteral("routes.txt"), true, error);
    if (!routes || !needColumns(*routes, {QStringLiteral("route_id")}, error))
        return std::nullopt;
    const auto trips = table(feed, QStringLiteral("trips.txt"), true, error);
    if (!trips || !needColumns(*trips, tripColumns, error))
        return std::nullopt;
    const auto stopTimes = table(feed, QStringLiteral("stop_times.txt"), true, error);
    if (!stopTimes || !needColumns(*stopTimes, {QStringLiteral("trip_id")}, error))
        return std::nullopt;

    const Index stopsOfTrip = indexBy(*stopTimes, stopTimes->column(QStringLiteral("trip_id")));
    QList<RouteSummary> out;
    QHash<QString, qsizetype> byId;
    const int rId = routes->column(QStringLiteral("route_id"));
    // The name columns were not demanded above, so a feed without them is still listed; column()
    // is then negative.
    const int rShort = routes->column(QStringLiteral("route_short_name"));
    const int rLong = routes->column(QStringLiteral("route_long_name"));
    for (int i = 0; i < routes->rowCount(); ++i) {
        // Stores the position the summary is about to get, so it must run before the append. A
        // position stays valid while the list grows, where a pointer would not.
        byId.insert(routes->value(i, rId), out.size());
        out << RouteSummary{routes->value(i, rId), routes->value(i, rShort), routes->value(i, rLong), 0, {}, 0};
    }
    const int tRoute = trips->column(QStringLiteral("route_id"));
    const int tTrip = trips->column(QStringLiteral("trip_id"));
    const int tDirection = trips->column(QStringLiteral("direction_id"));
    for (int i = 0; i < trips->rowCount(); ++i) {
        const auto it = byId.constFind(trips->value(i, tRoute));
        // A trip that names a route absent from routes.txt is counted nowhere.
        if (it == byId.constEnd())
            continue;
        RouteSummary &r = out[*it];
        ++r.trips;
        // Keeps the longest trip: trips with 12 and 15 stop times give 15. A trip with none still
        // counts as a trip.
        r.stops = qMax(r.stops, int(stopsOfTrip.value(trips->view(i, tTrip)).size()));
        const QString d = trips->value(i, tDirection);
        if (!d.isEmpty() && !r.directions.contains(d))
            r.directions << d;
    }
    for (RouteSummary &r : out)
        r.directions.sort();
    return out;
}

std::optional<Import> importRoute(const Feed &feed, const Options &options, QString *error)
{
    // Parses the whole feed on each call. A caller with many routes reads the tables once and uses
    // the overload below, as importAll does.
    const auto tables = readTables(feed, error);
    if (!tables)
        return std::nullopt;
    return importRoute(*tables, options, error);
}

// importAll runs this on several threads over the same tables, so the steps must not change them
// or other shared state; everything a route produces goes into its own out.
std::optional<Import> importRoute(const Tables &tables, const Options &options, QString *error)
{
    Import out;
    out.routeId = options.routeId;
    if (!chooseRouteNo(tables, options, out, error))
        return std::nullopt;
    const auto trip = chooseTrip(tables, options, out.summary, error);
    if (!trip)
        return std::nullopt;
    out.tripId = trip->tripId;
    out.directionId = trip->directionId;
    out.otherDirections = trip->otherDirections;
    // Added after chooseTrip and before matchFares, both of which receive the same summary, so the
    // order of these calls is the order of the printed lines.
    out.summary.append(QStringLiteral("route number %1 (%2)").arg(out.routeNo, out.routeNoReason));
    const auto fares = matchFares(tables, options, *trip, out.summary, error);
    // Short-circuits: buildCells dereferences the fares and must not run when matching failed.
    if (!fares || !buildCells(*fares, options, *trip, out, error))
        return std::nullopt;
    nameStops(tables, *trip, out);
    if (!timeStops(tables, *trip, out, error))
        return std::nullopt;
    return out;
}

QList<StopRecord> records(const Import &import)
{
    QList<StopRecord> out;
    for (const Row &row : import.rows) {
        StopRecord r;
        r.Chimei = row.chimei;
        r.SeiriNum = row.seiriNum;
        // The row's fares count from 0 and the record's from 1, so fares 0 lands in Fare[1]. All
        // kFareColumns columns are set, with value() supplying its default where the row has no
        // fare.
        for (int k = 0; k < kFareColumns; ++k)
            r.Fare[k + 1] = row.fares.value(k);
        out << r;
    }
    return out;
}

QList<AnnounceEntry> tape(const Import &import)
{
    QList<AnnounceEntry> out;
    // Keeps the order of the announcements and gives both numbers after the text the value 1 in
    // every entry.
    for (const QString &text : import.announcements)
        out << AnnounceEntry{text, 1, 1};
    return out;
}

} // namespace Gtfs
