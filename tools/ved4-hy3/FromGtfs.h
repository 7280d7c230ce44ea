// SPDX-License-Identifier: MIT
#pragma once

#include <QStringList>

// ved4-hy3 from-gtfs FEED --route ID [options] -o DIR (the usage in main.cpp lists the options).
// args are the words after "from-gtfs". Returns the exit status.
int runFromGtfs(const QStringList &args);
