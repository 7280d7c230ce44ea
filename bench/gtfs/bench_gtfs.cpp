// SPDX-License-Identifier: MIT
// The GTFS import as a user runs it: ved4-hy3 from-gtfs as a process, one route and --all, beside
// its yardstick, a Python process reading every row of every file of the same feed with the csv
// module (read_feed.py). Run in turn on two processors; wall time (the launcher's fork included)
// and peak resident memory of each process, the median of the runs, and the ratios the targets are
// set in.
//   bench_gtfs [FEED_FOLDER [ROUTE_ID]]
// Without a feed, one as large as a city's is made from the bundled one: its route 74 times over.
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <vector>

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include "Yardstick.h"

extern char **environ;

namespace {

constexpr int kRuns = 7;
constexpr int kCopies = 74;

struct Run
{
    double ms = 0;
    double mib = 0;
    int status = -1;
};

// One process to its end through the launcher, which gives its status and peak memory.
Run run(const QStringList &command)
{
    std::vector<QByteArray> args{QByteArray(VED4_PEAK_MEMORY)};
    for (const QString &a : command)
        args.push_back(a.toLocal8Bit());
    std::vector<char *> argv;
    for (QByteArray &a : args)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    int pipeFds[2];
    Run r;
    if (pipe(pipeFds) != 0)
        return r;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, pipeFds[1], 1);
    posix_spawn_file_actions_addclose(&actions, pipeFds[0]);
    QElapsedTimer clock;
    clock.start();
    pid_t pid = 0;
    const int spawned = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    close(pipeFds[1]);
    if (spawned == 0) {
        int status = 0;
        waitpid(pid, &status, 0);
        r.ms = double(clock.nsecsElapsed()) / 1e6;
        char said[64] = {};
        const ssize_t n = read(pipeFds[0], said, sizeof said - 1);
        long kib = 0;
        if (n > 0 && std::sscanf(said, "%d %ld", &r.status, &kib) == 2)
            r.mib = double(kib) / 1024;
    }
    close(pipeFds[0]);
    return r;
}

double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

bool put(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    return f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size();
}

// The bundled feed's one route kCopies times over, each copy its own route, trips and fare rules
// (the stops shared, as a city's routes share them).
bool makeFeed(const QString &from, const QString &to)
{
    const QDir in(from);
    for (const QString &name : in.entryList({QStringLiteral("*.txt")}, QDir::Files)) {
        QFile f(in.filePath(name));
        if (!f.open(QIODevice::ReadOnly))
            return false;
        const QByteArray bytes = f.readAll();
        QByteArray out = bytes;
        const bool perRoute =
            name == u"routes.txt" || name == u"trips.txt" || name == u"stop_times.txt" || name == u"fare_rules.txt";
        if (perRoute) {
            const qsizetype headerEnd = bytes.indexOf('\n') + 1;
            out = bytes.left(headerEnd);
            const QByteArray rows = bytes.mid(headerEnd);
            for (int k = 0; k < kCopies; ++k) {
                QByteArray copy = rows;
                // route 100310 and its trips 100310_…: the copy's ids end in its number
                copy.replace("100310", "100310" + QByteArray::number(k).rightJustified(2, '0'));
                out += copy;
            }
        }
        if (!put(to + QLatin1Char('/') + name, out))
            return false;
    }
    return true;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments().mid(1);
    QTemporaryDir work;
    QString feed = args.value(0);
    const QString route = args.value(1, QStringLiteral("10031000"));
    if (feed.isEmpty()) {
        feed = work.filePath(QStringLiteral("feed"));
        if (!QDir().mkpath(feed) || !makeFeed(QStringLiteral(VED4_SOURCE_ROOT "/data/gtfs/donanbus"), feed)) {
            std::fprintf(stderr, "bench_gtfs: cannot make the feed in %s\n", qPrintable(feed));
            return 1;
        }
    }
    const QString pinned = Yardstick::pinToTwo();
    const Yardstick::Sticks before = Yardstick::measure(false);
    const QString tool = QStringLiteral(VED4_BIN_DIR "/ved4-hy3");
    const QString yardstick = QStringLiteral(VED4_SOURCE_ROOT "/bench/gtfs/read_feed.py");
    const QString out = work.filePath(QStringLiteral("out"));
    // A folder in memory too, where no flush to the disk waits: what the import itself costs.
    const QString shm = QDir(QStringLiteral("/dev/shm")).exists() ? QStringLiteral("/dev/shm") : QString();
    QTemporaryDir memory(shm.isEmpty() ? QDir::tempPath() + QStringLiteral("/bench_gtfs")
                                       : shm + QStringLiteral("/bench_gtfs-XXXXXX"));

    struct Case
    {
        const char *name;
        QStringList command;
        std::vector<double> ms, mib;
    };
    std::vector<Case> cases{
        {"python csv, every row", {QStringLiteral("python3"), yardstick, feed}, {}, {}},
        {"one route",
         {tool, QStringLiteral("from-gtfs"), feed, QStringLiteral("--route"), route, QStringLiteral("--force"),
          QStringLiteral("-o"), out},
         {},
         {}},
        {"--all",
         {tool, QStringLiteral("from-gtfs"), feed, QStringLiteral("--all"), QStringLiteral("--force"),
          QStringLiteral("-o"), out},
         {},
         {}},
        {"one route, into memory",
         {tool, QStringLiteral("from-gtfs"), feed, QStringLiteral("--route"), route, QStringLiteral("--force"),
          QStringLiteral("-o"), memory.path()},
         {},
         {}},
        {"--all, into memory",
         {tool, QStringLiteral("from-gtfs"), feed, QStringLiteral("--all"), QStringLiteral("--force"),
          QStringLiteral("-o"), memory.path()},
         {},
         {}},
    };
    // In turn, so that a change of load falls on all of them alike.
    for (int i = 0; i < kRuns; ++i) {
        for (Case &c : cases) {
            const Run r = run(c.command);
            if (r.status != 0) {
                std::fprintf(stderr, "bench_gtfs: %s failed (status %d): %s\n", c.name, r.status,
                             qPrintable(c.command.join(u' ')));
                return 1;
            }
            c.ms.push_back(r.ms);
            c.mib.push_back(r.mib);
        }
    }
    std::printf("feed %s, route %s; %s; median of %d runs in turn\n", qPrintable(feed), qPrintable(route),
                qPrintable(pinned), kRuns);
    std::vector<Yardstick::Figure> figures;
    for (const Case &c : cases) {
        std::printf("%-24s %8.1f ms (%.1f to %.1f) %7.1f MiB\n", c.name, median(c.ms),
                    *std::min_element(c.ms.begin(), c.ms.end()), *std::max_element(c.ms.begin(), c.ms.end()),
                    median(c.mib));
        figures.push_back({c.name, median(c.ms)});
    }
    const double py = median(cases[0].ms), pyMib = median(cases[0].mib);
    std::printf("one route / python:           time %.2f (target at most 1.5), memory %.2f (target at most 3)\n",
                median(cases[1].ms) / py, median(cases[1].mib) / pyMib);
    std::printf("--all / one route:            %.2f (target at most 2); into memory %.2f\n",
                median(cases[2].ms) / median(cases[1].ms), median(cases[4].ms) / median(cases[3].ms));
    Yardstick::printRatios(before, figures);
    return 0;
}
