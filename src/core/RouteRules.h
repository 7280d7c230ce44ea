// SPDX-License-Identifier: MIT
#pragma once

// The small rules of route setting and the display update, kept apart from the windows.

#include <QDate>
#include <QString>
#include <QtGlobal>

struct StopRecord;

namespace RouteRules {

inline constexpr int kRouteDigits = 5;
inline constexpr int kSectionDigits = 3;

// A keypad digit goes into a field that holds fewer than 5 (route) or 3 (section) characters.
bool keypadAccepts(const QString &field, bool routeField);

// The ticket date of the system's date: ten characters month-day-year with hyphens.
QString dateText(const QDate &date);

// A fare at late-night rates: doubled (16-bit) unless it is -1.
qint16 lateNightFare(qint16 fare, bool lateNight);

// Fare column of a row; a column outside 1…150 (a list with nothing selected) reads as 0.
qint16 fareColumn(const StopRecord &stop, int column);

// The step sound by the column value at the new stop: 1, 2, 3 give txtSelectSound(8), (9), (10);
// anything else -1 (silent).
int stepSoundIndex(qint16 columnValue);

} // namespace RouteRules
