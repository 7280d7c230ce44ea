// SPDX-License-Identifier: MIT
// ved4-hy3: fare data files (.hy3) to CSV and back, and the load step of route setting.
#include <QCoreApplication>

#include "Commands.h"
#include "FromGtfs.h"
#include "ToolCommandLine.h"

// Describes the program's subcommands in one table and lets the shared command-line code do the
// rest. Each entry pairs the help texts with two functions, one named define and one named run,
// and the table goes to runCommands() with the arguments. What that returns becomes the exit
// status, so no file is touched here directly.
int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    // The entries are filled by position, so the order of name, arguments, description and the two
    // functions must match the fields of the type.
    const ToolCommandLine::CommandTool tool{
        QStringLiteral("ved4-hy3"),
        QStringLiteral("Fare data files (.hy3) to CSV and back, route setting's load step, and imports from\n"
                       "GTFS-JP."),
        {
            {QStringLiteral("dump"), QStringLiteral("FILE.hy3"),
             QStringLiteral("the fare table as CSV (UTF-8) on standard output"), defineDump, runDump},
            {QStringLiteral("build"), QStringLiteral("FILE.csv -o FILE.hy3"),
             QStringLiteral("writes the fare data file from its CSV form"), defineBuild, runBuild},
            {QStringLiteral("check"), QStringLiteral("FOLDER ROUTE SECTION"),
             QStringLiteral("runs the load step of route setting"), defineCheck, runCheck},
            {QStringLiteral("check-tape"), QStringLiteral("FOLDER ROUTE"),
             QStringLiteral("reads the announcement file as route setting does; says which line fails"),
             defineCheckTape, runCheckTape},
            {QStringLiteral("from-gtfs"), QString::fromUtf8(fromGtfsUsage),
             QStringLiteral(
                 "a route of a GTFS-JP feed (folder or .zip) as DIR/N.hy3, DIR/Ntp.csv and the extras\n"
                 "Nreadings.json, Nnames.json and Ntimes.json; --all imports every route, --list lists them"),
             defineFromGtfs, runFromGtfs},
        },
        QStringLiteral("Exit status: 0 done, 1 refused (the reason on standard error), 2 wrong usage.\n"),
    };
    // arguments() needs the application object created above, and its first element is normally
    // the program's own name.
    return ToolCommandLine::runCommands(tool, app.arguments());
}
