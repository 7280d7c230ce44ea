// SPDX-License-Identifier: MIT
#pragma once

// The commands of ved4-hy3. Each defines its options and arguments on a parser, and runs on what
// was parsed, returning the exit status: 0 done, 1 refused (the reason is on standard error),
// 2 wrong usage.

#include <QCommandLineParser>

void defineDump(QCommandLineParser &parser);
int runDump(const QCommandLineParser &parser);
void defineBuild(QCommandLineParser &parser);
int runBuild(const QCommandLineParser &parser);
void defineCheck(QCommandLineParser &parser);
int runCheck(const QCommandLineParser &parser);
void defineCheckTape(QCommandLineParser &parser);
int runCheckTape(const QCommandLineParser &parser);
