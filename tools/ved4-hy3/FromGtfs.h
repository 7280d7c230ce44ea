// SPDX-License-Identifier: MIT
#pragma once

#include <QStringList>

// ved4-hy3 from-gtfs FEED --route ID [--trip ID] [--route-no N] [--merge-sections] [--child-columns] -o DIR
// args are the words after "from-gtfs". Returns the exit status.
int runFromGtfs(const QStringList &args);
