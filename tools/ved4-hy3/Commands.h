// SPDX-License-Identifier: MIT
#pragma once

// The commands of ved4-hy3. Each takes the arguments after its name and returns the exit status:
// 0 done, 1 refused (the reason is on standard error), 2 wrong usage.

#include <QStringList>

int runDump(const QStringList &args);
int runBuild(const QStringList &args);
int runCheck(const QStringList &args);
int runCheckTape(const QStringList &args);

// Output helpers shared by the commands.
void printOut(const QString &text);
void printErr(const QString &text);
