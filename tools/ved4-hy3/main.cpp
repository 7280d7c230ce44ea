// SPDX-License-Identifier: MIT
// ved4-hy3: fare data files (.hy3) to CSV and back, and the load step of route setting.
#include <QCoreApplication>

#include <cstring>

#include "Commands.h"
#include "FromGtfs.h"

namespace {

// One subcommand. run gets the arguments after the name and returns the exit status; 2 means the
// arguments were wrong and makes main() print this command's usage.
struct Command
{
    const char *name;
    int (*run)(const QStringList &args);
    const char *usage;
};

const Command kCommands[] = {
    {"dump", runDump, "dump FILE.hy3                 the fare table as CSV (UTF-8) on standard output"},
    {"build", runBuild, "build FILE.csv -o FILE.hy3    writes the fare data file from its CSV form"},
    {"check", runCheck, "check FOLDER ROUTE SECTION    runs the load step of route setting"},
    {"check-tape", runCheckTape,
     "check-tape FOLDER ROUTE       reads the announcement file as route setting does; says which line fails"},
    {"from-gtfs", runFromGtfs,
     "from-gtfs FEED --route ROUTE_ID [--direction 0|1] [--trip TRIP_ID] [--route-no N]\n"
     "          [--merge-sections] [--child-columns [--rider-category ID]] [--force] -o DIR\n"
     "                                a route of a GTFS-JP feed (folder or .zip) as DIR/N.hy3, DIR/Ntp.csv\n"
     "                                and the extras Nreadings.json, Nnames.json, Ntimes.json"},
};

// Prints one command's usage, or all of them for null. The match is by address, so only must point
// into kCommands, not at a copy. The result is the exit status for wrong usage.
int usage(const Command *only = nullptr)
{
    printErr(QStringLiteral("usage:\n"));
    for (const Command &c : kCommands) {
        if (!only || only == &c)
            printErr(QStringLiteral("  ved4-hy3 %1\n").arg(QString::fromUtf8(c.usage)));
    }
    return 2;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QStringList args = app.arguments().mid(1);
    if (args.isEmpty())
        return usage();
    const QString name = args.takeFirst();
    // Help that was asked for is a success, so the 2 from usage() is dropped here.
    if (name == QLatin1String("-h") || name == QLatin1String("--help")) {
        usage();
        return 0;
    }
    // takeFirst() has removed the name, so run sees only its own arguments. Names must match
    // exactly, including case.
    for (const Command &c : kCommands) {
        if (name == QLatin1String(c.name)) {
            const int status = c.run(args);
            return status == 2 ? usage(&c) : status;
        }
    }
    printErr(QStringLiteral("ved4-hy3: unknown command '%1'\n").arg(name));
    return usage();
}
