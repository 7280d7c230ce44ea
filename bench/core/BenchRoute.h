// SPDX-License-Identifier: MIT
#pragma once

// Shared set-up of the measuring programs: a route written with the program's own writer, the
// windows started as the program starts them, and the resident memory of the process.

#include <QList>
#include <QString>

#include "route/FareFile.h"

namespace BenchRoute {

// count stops named with nameLength full-width characters (each name different), ticket numbers
// 1…count, fares growing along the route.
QList<StopRecord> stops(int count, int nameLength);

// Writes <folder>/<route>.hy3 with FareFile::write; aborts the program when that fails.
void writeRoute(const QString &folder, const QString &route, const QList<StopRecord> &records);

// Starts the windows with startUp() (speech engine on or off), shows the main window and makes
// the control panel ready for unattended runs (no route-setting hold, no process exit).
void startWindows(bool speech);
// Sets route `route` from `folder` at section 1 on the keypad and its "リセット", as the operator
// does. Returns false when the route was refused.
bool setRoute(const QString &folder, const QString &route);
// Deletes the windows made by startWindows.
void stopWindows();

// VmRSS and VmHWM of this process in MiB.
double residentMiB();
double peakResidentMiB();

} // namespace BenchRoute
