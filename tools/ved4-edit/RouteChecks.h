// SPDX-License-Identifier: MIT
#pragma once

// What the unit would refuse or show wrongly of an edited route, each finding with the row it is
// about, so the editor can list them and go there.

#include <QList>
#include <QString>

#include "RouteEdit.h"

namespace RouteChecks {

enum class Where { Route, Stop, Fare, Tape };

struct Finding
{
    Where where = Where::Route;
    int row = -1;         // 0-based stop row or tape line; -1 for the route as a whole
    int column = 0;       // fare column 1…150 for Where::Fare
    bool refused = false; // the unit refuses the route (nothing is saved); otherwise it shows it wrongly
    QString text;
    friend bool operator==(const Finding &, const Finding &) = default;
};

// Every finding for route, stops first, then the tape. faceCheck false leaves out the test of the
// dot face (when the faces are not installed).
QList<Finding> check(const RouteEdit::Route &route, bool faceCheck = true);

// True when a finding refuses the route.
bool refuses(const QList<Finding> &findings);

// The characters of name (as the display cuts it into cells) the 16-dot faces cannot draw.
QStringList undrawable(const QString &name);

} // namespace RouteChecks
