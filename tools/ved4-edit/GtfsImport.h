// SPDX-License-Identifier: MIT
#pragma once

// A route of a GTFS-JP feed into the editor, through ved4-hy3 from-gtfs's importer: the feed
// chosen, then its route, direction and trip in a dialog, with a progress bar while it is read.

#include <optional>

#include "Gtfs.h"
#include "RouteEdit.h"

class QWidget;

namespace GtfsImport {

// Asks for the feed (a folder when folder is true, else a .zip file) and the route; nothing when
// the user gives up or the feed is refused (the reason has been shown).
std::optional<Gtfs::Import> ask(QWidget *parent, bool folder, const QString &startIn);

// The route an import makes: its stops with readings, English names and times, and its tape.
RouteEdit::Route route(const Gtfs::Import &import);

} // namespace GtfsImport
