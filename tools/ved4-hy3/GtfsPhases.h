// SPDX-License-Identifier: MIT
#pragma once

// The phases of importRoute, in the order it runs them: read the feed's tables, choose the trip and
// its stops, match every pair of stops to a fare, number the tickets and fill the cells, then the
// names and times beside them. Each phase adds its own lines to the summary.

#include "Gtfs.h"

#include <QSet>

namespace Gtfs {

struct Stop
{
    QString id;
    QString parent; // the parent station's stop_id, empty when none
    QString name;   // the pole's name, else its station's
    QString nameId; // the stop_id whose stop_name that is (translations may name it)
    QString zone;   // the pole's zone_id, else its station's; empty when neither has one
    int stopsRow = 0;
    int timesRow = 0; // the row of stop_times.txt that puts it on the trip
};

struct Trip
{
    QString tripId;
    QString directionId;
    QStringList otherDirections;
    QList<Stop> stops;
};

// The route's number on the keypad, into import.routeNo and routeNoReason.
bool chooseRouteNo(const Tables &t, const Options &o, Import &import, QString *error);
std::optional<Trip> chooseTrip(const Tables &t, const Options &o, QStringList &summary, QString *error);

// How the fare of a pair was found, for the summary.
enum class RuleKind {
    None,       // no fare: see Pair::reason
    Flat,       // the feed's only fare, without fare_rules.txt
    Everywhere, // a rule naming nothing but the fare
    RouteOnly,  // a rule naming the route only
    Zones,      // a rule on origin and/or destination zones
    Contains,   // a rule on the zones the ride passes (contains_id)
};

struct Pair
{
    QString fareId; // empty when no rule applies
    RuleKind kind = RuleKind::None;
    QString reason; // why there is no fare, for the summary: "no fare rule", "no zone_id"
    QString detail; // and what it was looking for
};

struct Fares
{
    QHash<QString, qint64> adult;
    QHash<QString, qint64> child; // only with --child-columns: the chosen category's prices
    QList<QList<Pair>> pairs;     // pairs[i][j]: boarding at stop i, leaving at stop j > i
};

std::optional<Fares> matchFares(const Tables &t, const Options &o, const Trip &trip, QStringList &summary,
                                QString *error);

// Ticket numbers and the rows of the table, into import.rows and ticketCount.
bool buildCells(const Fares &fares, const Options &o, const Trip &trip, Import &import, QString *error);

// Readings, English names and announcements of the trip's stops.
void nameStops(const Tables &t, const Trip &trip, Import &import);

// Seconds between consecutive stops of the trip, from stop_times.txt.
bool timeStops(const Tables &t, const Trip &trip, Import &import, QString *error);

// "stops.txt line 12": where a row of a table starts, for messages.
QString at(const Table &t, int row);
bool needColumns(const Table &t, const QStringList &names, QString *error);

} // namespace Gtfs
