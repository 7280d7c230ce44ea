// SPDX-License-Identifier: MIT
#pragma once

#include <QCommandLineParser>

// ved4-hy3 from-gtfs FEED --route ID [options] -o DIR: its words after the command's name.
extern const char fromGtfsUsage[];
void defineFromGtfs(QCommandLineParser &parser);
// Returns the exit status, as the other commands do (Commands.h).
int runFromGtfs(const QCommandLineParser &parser);
