// SPDX-License-Identifier: MIT
// from-gtfs: the command line, then the import, then the files: DIR/N.hy3, Ntp.csv and the
// route's extras Nreadings.json, Nnames.json and Ntimes.json (docs/route-extras.md).
#include "FromGtfs.h"

#include "Gtfs.h"
#include "ToolCommandLine.h"
#include "base/InputFile.h"
#include "base/OutputFile.h"
#include "route/Route.h"

#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSet>
#include <QThread>

#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <functional>
#include <system_error>
#include <thread>
#include <variant>
#include <vector>

using ToolCommandLine::printErr;
using ToolCommandLine::printOut;

namespace {

struct Command
{
    QString feedPath, outDir;
    Gtfs::Options options;
    bool force = false;
    bool list = false; // --list: the feed's routes, nothing imported
    bool all = false;  // --all: every route of the feed
};

// Returns the status so that parseArgs can report and leave in one statement; the int becomes the
// second alternative of its result.
int usage(const QString &why)
{
    printErr(QStringLiteral("ved4-hy3 from-gtfs: ") + why + QLatin1Char('\n'));
    return 2;
}

// The arguments, or the exit status of wrong usage.
std::variant<Command, int> parseArgs(const QCommandLineParser &parser)
{
    Command c;
    Gtfs::Options &o = c.options;
    o.routeId = parser.value(QStringLiteral("route"));
    o.tripId = parser.value(QStringLiteral("trip"));
    o.routeNo = parser.value(QStringLiteral("route-no"));
    o.direction = parser.value(QStringLiteral("direction"));
    o.riderCategory = parser.value(QStringLiteral("rider-category"));
    c.outDir = parser.value(QStringLiteral("o"));
    o.mergeSections = parser.isSet(QStringLiteral("merge-sections"));
    o.childColumns = parser.isSet(QStringLiteral("child-columns"));
    c.force = parser.isSet(QStringLiteral("force"));
    c.list = parser.isSet(QStringLiteral("list"));
    c.all = parser.isSet(QStringLiteral("all"));
    const QStringList feeds = parser.positionalArguments();
    if (feeds.size() > 1)
        return usage(QStringLiteral("more than one feed given"));
    c.feedPath = feeds.value(0);
    if (c.feedPath.isEmpty())
        return usage(QStringLiteral("no feed given"));
    if (c.list) {
        for (const QString &other : parser.optionNames()) {
            if (other != u"list")
                return usage(QStringLiteral("--list lists the feed's routes and takes no other option (not %1%2)")
                                 .arg(other.size() > 1 ? QStringLiteral("--") : QStringLiteral("-"), other));
        }
        return c;
    }
    if (c.all) {
        // Each route gets its own trip, direction and number, as it would without these.
        for (const char *other : {"route", "trip", "direction", "route-no"}) {
            if (parser.isSet(QString::fromLatin1(other)))
                return usage(
                    QStringLiteral("--all imports every route, each as without --%1").arg(QLatin1String(other)));
        }
    } else if (o.routeId.isEmpty()) {
        return usage(QStringLiteral("no --route given"));
    }
    if (c.outDir.isEmpty())
        return usage(QStringLiteral("no -o folder given"));
    if (!o.direction.isEmpty() && o.direction != u"0" && o.direction != u"1")
        return usage(QStringLiteral("--direction takes 0 or 1, as direction_id does"));
    if (!o.riderCategory.isEmpty() && !o.childColumns)
        return usage(QStringLiteral("--rider-category chooses the child fares of --child-columns"));
    return c;
}

// What an earlier import left in the folder under this number: route and direction, from its
// times file. Nothing when the fare file is not there or was not made by an import.
std::optional<std::pair<QString, QString>> earlierImport(const QString &base)
{
    if (!QFileInfo::exists(base + QStringLiteral(".hy3")))
        return std::nullopt;
    const std::optional<RouteTimes> times = RouteTimes::read(base + QStringLiteral("times.json"), nullptr);
    if (!times || !times->routeId)
        return std::nullopt;
    return std::pair{*times->routeId, times->directionId.value_or(QString())};
}

// A route number above from not among taken and with no fare file in the folder yet (any folder
// without one), for the command of the other direction.
QString freeNumber(const QDir *dir, const QString &from, const QSet<QString> &taken = {})
{
    for (int n = from.toInt() + 1; n <= 99999; ++n) {
        if (!taken.contains(QString::number(n)) &&
            (!dir || !QFileInfo::exists(dir->filePath(QStringLiteral("%1.hy3").arg(n)))))
            return QString::number(n);
    }
    return QStringLiteral("N");
}

// An argument as a shell takes it back.
QString quoted(const QString &arg)
{
    // Words made of these characters alone need no quotes. An empty argument does not match and
    // becomes ''. Inside single quotes a quote must be closed, escaped and opened again: a'b
    // becomes 'a'\''b'.
    static const QRegularExpression plain(QStringLiteral("^[A-Za-z0-9_./:=+-]+$"));
    if (plain.match(arg).hasMatch())
        return arg;
    QString q = arg;
    q.replace(QLatin1String("'"), QLatin1String("'\\''"));
    return QLatin1Char('\'') + q + QLatin1Char('\'');
}

// The feed's routes, one line each, its fields separated by tabs under a header line.
int listRoutes(const Gtfs::Feed &feed)
{
    QString error;
    const auto routes = Gtfs::listRoutes(feed, &error);
    if (!routes) {
        printErr(error + QLatin1Char('\n'));
        return 1;
    }
    QString out = QStringLiteral("route_id\troute_short_name\troute_long_name\tstops\tdirections\ttrips\n");
    for (const Gtfs::RouteSummary &r : *routes)
        out += QStringLiteral("%1\t%2\t%3\t%4\t%5\t%6\n")
                   .arg(r.routeId, r.shortName, r.longName)
                   .arg(r.stops)
                   .arg(r.directions.isEmpty() ? QStringLiteral("-") : r.directions.join(u','))
                   .arg(r.trips);
    printOut(out);
    return 0;
}

// The five files of an import in folder, or the reason the fare table cannot be written.
std::optional<QList<std::pair<QString, QByteArray>>> filesOf(const Gtfs::Import &result, const QString &folder,
                                                             QString *error)
{
    Route route;
    route.stops = Gtfs::records(result);
    QList<RouteNames::Stop> names;
    for (int i = 0; i < result.rows.size(); ++i)
        names << RouteNames::Stop{result.rows[i].chimei, result.englishNames.value(i)};
    route.tape = Gtfs::tape(result);
    // The readings in the form of the speech engine's settings file, which its dialog reads in.
    route.readings = result.readings;
    route.names = RouteNames(names);
    RouteTimes times{result.routeId, result.directionId, result.tripId, {}};
    for (int s : result.seconds)
        times.seconds << s;
    route.times = times;
    return route.files(folder, result.routeNo, error);
}

// Why the folder's files under the import's number are not the import's to replace; empty when they
// are (none there, the same route and direction, or --force).
QString heldByAnother(const Command &c, const QDir &dir, const Gtfs::Import &result, const QSet<QString> &taken)
{
    const QString base = dir.filePath(result.routeNo);
    const auto earlier = earlierImport(base);
    if (!earlier || c.force || *earlier == std::pair{result.routeId, result.directionId})
        return {};
    return QStringLiteral("%1.hy3 holds route %2 direction %3 from an earlier import; this is route %4 direction "
                          "%5. Give this one another number (--route-no %6), or --force to replace it")
        .arg(base, earlier->first, earlier->second, result.routeId, result.directionId,
             freeNumber(&dir, result.routeNo, taken));
}

// All the files in one batch: every one of them replaces its old file, or none does.
bool writeBatch(const Command &c, const QList<std::pair<QString, QByteArray>> &files)
{
    if (!QDir().mkpath(c.outDir)) {
        printErr(c.outDir + QStringLiteral(": cannot make the folder; nothing written\n"));
        return false;
    }
    OutputFile::Batch batch;
    for (const auto &[path, bytes] : files)
        batch.add(path, bytes);
    if (const std::optional<OutputFile::Error> e = batch.commit()) {
        printErr(QStringLiteral("%1: %2%3\n")
                     .arg(e->path, OutputFile::describe(*e),
                          e->keptCopy.isEmpty() ? QStringLiteral("; nothing written, the old files are as they were")
                                                : QString()));
        return false;
    }
    return true;
}

// What a route's import says once its files are written: its summary, the commands for its other
// directions (numbers not in taken, which then takes them) and the files.
void report(const Command &c, const QDir &dir, const Gtfs::Import &result,
            const QList<std::pair<QString, QByteArray>> &files, QSet<QString> &taken)
{
    for (const QString &line : result.summary)
        printOut(line + QLatin1Char('\n'));
    for (const QString &d : result.otherDirections) {
        const QString number = freeNumber(&dir, result.routeNo, taken);
        taken.insert(number);
        printOut(QStringLiteral("direction %1: ved4-hy3 from-gtfs %2 --route %3 --direction %1 --route-no %4 -o %5\n")
                     .arg(d, quoted(c.feedPath), quoted(result.routeId), number, quoted(c.outDir)));
    }
    QStringList written;
    for (const auto &file : files)
        written << file.first;
    printOut(QStringLiteral("wrote ") + written.join(QStringLiteral(", ")) + QLatin1Char('\n'));
}

// The progress of --all on a terminal: one line, written over.
class Progress
{
public:
    Progress() : m_shown(isatty(STDERR_FILENO) == 1) {}
    void show(const QString &line)
    {
        if (m_shown)
            printErr(QStringLiteral("\r\x1b[K") + line);
    }
    void clear()
    {
        if (m_shown)
            printErr(QStringLiteral("\r\x1b[K"));
    }

private:
    bool m_shown;
};

// job(0) … job(count - 1), spread over the processors this process may use. started(n) runs on
// the calling thread after each job it ran there: n jobs have started by then.
template <typename Job> void inParallel(int count, const Job &job, const std::function<void(int)> &started = {})
{
    std::atomic<int> next{0};
    auto work = [&](bool caller) {
        for (int i = next++; i < count; i = next++) {
            job(i);
            if (caller && started)
                started(std::min(int(next), count));
        }
    };
    std::vector<std::thread> threads;
    try {
        for (int t = 1; t < std::min(QThread::idealThreadCount(), count); ++t)
            threads.emplace_back(work, false);
    } catch (const std::system_error &) {
        // No more threads to be had: the ones there are, this one included, do the rest.
    }
    work(true);
    for (std::thread &t : threads)
        t.join();
}

int importOne(const Command &c, const Gtfs::Feed &feed)
{
    QString error;
    const auto result = Gtfs::importRoute(feed, c.options, &error);
    if (!result) {
        printErr(error + QLatin1Char('\n'));
        return 1;
    }
    const QDir dir(c.outDir);
    if (const QString held = heldByAnother(c, dir, *result, {}); !held.isEmpty()) {
        printErr(held + QLatin1Char('\n'));
        return 1;
    }
    const auto files = filesOf(*result, dir.path(), &error);
    if (!files) {
        printErr(error + QLatin1Char('\n'));
        return 1;
    }
    // The five belong together: all of them replace the files of an earlier import, or none does.
    if (!writeBatch(c, *files))
        return 1;
    QSet<QString> taken;
    report(c, dir, *result, *files, taken);
    return 0;
}

// Every route of routes.txt, in its order, as separate imports into an empty folder would number
// them: a number an earlier route took goes to the next free one, the number the refusal of the
// later import would have offered. Any route refused, nothing is written.
int importAll(const Command &c, const Gtfs::Feed &feed)
{
    QString error;
    const auto tables = Gtfs::readTables(feed, &error);
    if (!tables) {
        printErr(error + QLatin1Char('\n'));
        return 1;
    }
    const QDir dir(c.outDir);
    const Gtfs::Table &routes = tables->routes;
    const int rId = routes.column(QStringLiteral("route_id"));
    const int count = routes.rowCount();
    // Each route as it would be alone, on every processor at once: a route's import reads the
    // tables and nothing else.
    std::vector<std::optional<Gtfs::Import>> alone(count);
    std::vector<QString> why(count);
    Progress progress;
    int shown = 0; // the routes started, in order, each once
    auto showStarted = [&](int started) {
        for (; shown < started; ++shown)
            progress.show(QStringLiteral("route %1 of %2: %3").arg(shown + 1).arg(count).arg(routes.value(shown, rId)));
    };
    showStarted(std::min(1, count));
    inParallel(
        count,
        [&](int i) {
            Gtfs::Options o = c.options;
            o.routeId = routes.value(i, rId);
            alone[i] = Gtfs::importRoute(*tables, o, &why[i]);
        },
        showStarted);
    showStarted(count);
    QList<Gtfs::Import> imports;
    QHash<QString, QString> routeOf; // number → the route of this run that has it
    QStringList refused;
    for (int i = 0; i < count; ++i) {
        Gtfs::Options o = c.options;
        o.routeId = routes.value(i, rId);
        auto &result = alone[i];
        error = why[i];
        if (result && routeOf.contains(result->routeNo)) {
            const QString own = result->routeNo;
            o.routeNo = freeNumber(nullptr, own, QSet<QString>(routeOf.keyBegin(), routeOf.keyEnd()));
            o.routeNoReason = QStringLiteral("%1, %2, is route %3's in this import: the next free number")
                                  .arg(own, result->routeNoReason, routeOf.value(own));
            result = Gtfs::importRoute(*tables, o, &error);
        }
        if (!result) {
            refused << QStringLiteral("route %1: %2").arg(o.routeId, error);
            continue;
        }
        routeOf.insert(result->routeNo, result->routeId);
        imports << *result;
    }
    // The folder's files checked once every number of the run is known, so that the one offered
    // instead is free of them too.
    const QSet<QString> numbers(routeOf.keyBegin(), routeOf.keyEnd());
    std::vector<QString> held(imports.size());
    for (qsizetype k = 0; k < imports.size(); ++k)
        held[k] = heldByAnother(c, dir, imports[k], numbers);
    std::vector<std::optional<QList<std::pair<QString, QByteArray>>>> own(imports.size());
    inParallel(int(imports.size()), [&](int k) {
        if (held[k].isEmpty())
            own[k] = filesOf(std::as_const(imports)[k], dir.path(), &held[k]);
    });
    QList<std::pair<QString, QByteArray>> files;
    for (qsizetype k = 0; k < imports.size(); ++k) {
        if (!own[k])
            refused << QStringLiteral("route %1: %2").arg(imports[k].routeId, held[k]);
        else
            files << *own[k];
    }
    if (!refused.isEmpty()) {
        progress.clear();
        printErr(refused.join(QLatin1Char('\n')) +
                 QStringLiteral("\n%1 of %2 routes refused; nothing written\n").arg(refused.size()).arg(count));
        return 1;
    }
    progress.show(QStringLiteral("writing %1 files").arg(files.size()));
    const bool written = writeBatch(c, files);
    progress.clear();
    if (!written)
        return 1;
    QSet<QString> taken = numbers;
    for (int k = 0; k < imports.size(); ++k)
        report(c, dir, imports[k], files.mid(k * 5, 5), taken);
    return 0;
}

} // namespace

const char fromGtfsUsage[] =
    "FEED --route ROUTE_ID [--direction 0|1] [--trip TRIP_ID] [--route-no N]\n"
    "          [--merge-sections] [--child-columns [--rider-category ID]] [--force] -o DIR\n"
    "  ved4-hy3 from-gtfs FEED --all [--merge-sections] [--child-columns [--rider-category ID]]\n"
    "          [--force] -o DIR\n"
    "  ved4-hy3 from-gtfs FEED --list";

void defineFromGtfs(QCommandLineParser &parser)
{
    parser.addPositionalArgument(QStringLiteral("FEED"), QStringLiteral("a GTFS-JP feed: its folder or .zip file"));
    ToolCommandLine::addOptions(
        parser,
        {
            {"route", "ROUTE_ID", "the route_id of routes.txt to import (required, unless --all)"},
            {"direction", "0|1",
             "only trips of this direction_id of trips.txt (default: the direction of the trip chosen)"},
            {"trip", "TRIP_ID", "the trip whose stops make the table (default: the route's trip with the most stops)"},
            {"route-no", "N",
             "the route number, one to five digits, that names the files (default: the route's short name or "
             "route_id when the keypad takes it, else its place in routes.txt)"},
            {"rider-category", "ID", "with --child-columns: the rider_category_id of the child fares"},
            {"o", "DIR", "the folder the five files (of each route) go to, made when missing (required)"},
            {"merge-sections", nullptr,
             "consecutive stops whose fares onward are all the same share one ticket number"},
            {"child-columns", nullptr, "child fares from column 41 on (ticket k's in column 40 + k)"},
            {"force", nullptr,
             "replace the files of another route or direction an earlier import left under this number"},
            {"all", nullptr,
             "imports every route of the feed in one run, each as it would be alone (numbered so, a number an "
             "earlier route took going to the next free one); nothing is written when any route is refused"},
            {"list", nullptr,
             "lists the feed's routes instead (route_id, names, the stops of its longest trip, directions, "
             "trips), separated by tabs"},
        });
}

int runFromGtfs(const QCommandLineParser &parser)
{
    const auto parsed = parseArgs(parser);
    if (const int *status = std::get_if<int>(&parsed))
        return *status;
    const Command &c = std::get<Command>(parsed);
    // A missing folder is made once there is something to write into it.
    if (!c.list && QFileInfo::exists(c.outDir) && !QFileInfo(c.outDir).isDir()) {
        printErr(c.outDir + QStringLiteral(": not a folder\n"));
        return 1;
    }

    QString error;
    const auto feed = Gtfs::loadFeed(c.feedPath, &error);
    if (!feed) {
        printErr(error + QLatin1Char('\n'));
        return 1;
    }
    if (c.list)
        return listRoutes(*feed);
    return c.all ? importAll(c, *feed) : importOne(c, *feed);
}
