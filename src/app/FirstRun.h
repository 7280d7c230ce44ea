// SPDX-License-Identifier: MIT
#pragma once

#include <QString>

namespace FirstRun {

// The first run of an installed program: with no settings file yet, writes the first-run settings
// (share/ved4/first-run.json) on the installed sample routes, sounds and plug-ins, through the
// ved4-in4 beside the program, as the build folder's first run does. Nothing for a program that
// does not run from an installation, or when the file exists. Returns what went wrong, else empty.
QString writeIfMissing(const QString &settingsPath);

} // namespace FirstRun
