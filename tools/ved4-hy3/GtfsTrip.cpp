// SPDX-License-Identifier: MIT
// The route's number, its trip (by direction) and the stops of that trip.
#include "GtfsPhases.h"
#include "base/PlainText.h"
#include "base/Sjis.h"

#include <QMap>
#include <QRegularExpression>

#include <algorithm>
#include <limits>

namespace Gtfs {

namespace {

// Turns the route asked for into a keypad number and one concrete trip with its ordered, cleaned
// stops. The number comes from the options or from the route's row in routes.txt. The trip is
// gathered from trips.txt, ordered by stop_times.txt and completed from stops.txt, where a pole
// without a name or zone borrows its parent station's. Names leave here joined, cleaned and known
// to fit Shift-JIS. Failures fill *error and give back false or an empty optional; an unknown
// route is answered with the nearest ones by edit distance.
constexpr int kMaxStops = 301;

// A line break inside a name would end the announcement's line and show as nothing on the unit:
// it joins the two parts, with a blank only between Latin letters or digits.
QString joinLines(const QString &name)
{
    // One for each thread: from-gtfs --all imports several routes at once.
    thread_local const QRegularExpression breaks(QStringLiteral("\\s*[\\r\\n\\x{2028}\\x{2029}]+\\s*"));
    // Copies the stretches between breaks and leaves the breaks and the white space around them
    // behind. A name without a break comes back unchanged, which chooseTrip relies on to tell
    // which names were joined.
    QString out;
    qsizetype from = 0;
    auto it = breaks.globalMatch(name);
    while (it.hasNext()) {
        const QRegularExpressionMatch m = it.next();
        out += name.mid(from, m.capturedStart() - from);
        const qsizetype end = m.capturedEnd();
        // Both neighbours must be ASCII letters or digits: "City\r\nHall" becomes "City Hall",
        // while "中央\n病院" becomes "中央病院". A break at the start finds out empty and one at the end
        // finds end at name.size(), so neither leaves a stray blank, and neither index runs
        // outside the string.
        const bool latin = !out.isEmpty() && out.back().unicode() < 0x80 && out.back().isLetterOrNumber() &&
                           end < name.size() && name[end].unicode() < 0x80 && name[end].isLetterOrNumber();
        if (latin)
            out += QLatin1Char(' ');
        from = end;
    }
    return out + name.mid(from);
}

// Edits between a and b, case aside.
int distance(const QString &a, const QString &b)
{
    const QString x = a.toCaseFolded(), y = b.toCaseFolded();
    // One row of the edit-distance table, overwritten for each character of x. After round i,
    // row[j] is the number of edits from the first i characters of x to the first j of y; before
    // the first round that is j insertions.
    QList<int> row(y.size() + 1);
    for (int j = 0; j <= y.size(); ++j)
        row[j] = j;
    for (int i = 1; i <= x.size(); ++i) {
        // Keeps the previous round's row[j - 1], which the inner loop has already overwritten when
        // it is needed. For "12" against "21" the row goes from 0 1 2 to 1 1 1 and then 2 1 2, so
        // the distance is 2.
        int diagonal = row[0];
        row[0] = i;
        for (int j = 1; j <= y.size(); ++j) {
            const int above = row[j];
            row[j] = std::min({row[j] + 1, row[j - 1] + 1, diagonal + (x[i - 1] == y[j - 1] ? 0 : 1)});
            diagonal = above;
        }
    }
    return row[y.size()];
}

// The routes nearest to what was asked for, by id and by names: those holding it first, then by
// the fewest edits, in the order of routes.txt.
QString nearestRoutes(const Table &routes, const QString &asked)
{
    constexpr int kShown = 5;
    const int columns[] = {routes.column(QStringLiteral("route_id")), routes.column(QStringLiteral("route_short_name")),
                           routes.column(QStringLiteral("route_long_name"))};
    QList<std::pair<int, int>> ranked; // edits, row
    for (int i = 0; i < routes.rowCount(); ++i) {
        // A route whose id and names are all empty keeps this maximum and sorts behind the others.
        int best = std::numeric_limits<int>::max();
        for (int c : columns) {
            const QString field = routes.value(i, c);
            if (field.isEmpty())
                continue;
            best = std::min(best, field.contains(asked, Qt::CaseInsensitive) ? 0 : distance(asked, field));
        }
        ranked << std::pair{best, i};
    }
    // Only the edits are compared; the stable sort is what keeps routes with equal edits in the
    // order of routes.txt.
    std::stable_sort(ranked.begin(), ranked.end(), [](const auto &a, const auto &b) { return a.first < b.first; });
    QStringList named;
    for (int k = 0; k < ranked.size() && k < kShown; ++k) {
        const int i = ranked[k].second;
        QStringList names;
        for (int c : {columns[1], columns[2]}) {
            if (!routes.value(i, c).isEmpty())
                names << routes.value(i, c);
        }
        named << (names.isEmpty() ? routes.value(i, columns[0])
                                  : QStringLiteral("%1 (%2)").arg(routes.value(i, columns[0]), names.join(u' ')));
    }
    return named.join(QStringLiteral(", "));
}

} // namespace

// Tries the number given in the options, then the route's short name, then its id, and last its
// row counted from 1. A short name "03" gives "3"; a short name "A1" with the id "12" gives "12".
// The route must exist even when its number is given, since the lookup comes first.
bool chooseRouteNo(const Tables &t, const Options &o, Import &import, QString *error)
{
    const Table &routes = t.routes;
    int routeRow = -1;
    const int rId = routes.column(QStringLiteral("route_id"));
    for (int i = 0; i < routes.rowCount(); ++i) {
        // The first row wins when a route_id is repeated.
        if (routes.value(i, rId) == o.routeId) {
            routeRow = i;
            break;
        }
    }
    if (routeRow < 0) {
        *error = routes.rowCount() == 0
                     ? QStringLiteral("routes.txt: no route %1; the feed has no routes").arg(o.routeId)
                     : QStringLiteral("routes.txt: no route %1; the nearest: %2 (--list lists every route)")
                           .arg(o.routeId, nearestRoutes(routes, o.routeId));
        return false;
    }
    // Five digits at most, as the keypad takes them.
    // One for each thread: from-gtfs --all imports several routes at once.
    thread_local const QRegularExpression keypad(QStringLiteral("^[0-9]{1,5}$"));
    const QString shortName = routes.value(routeRow, routes.column(QStringLiteral("route_short_name")));
    if (!o.routeNo.isEmpty()) {
        // A given number that does not fit is an error and does not fall through to the feed's own
        // numbers.
        if (!keypad.match(o.routeNo).hasMatch()) {
            *error = QStringLiteral("--route-no %1: give one to five digits, as the keypad takes them").arg(o.routeNo);
            return false;
        }
        import.routeNo = o.routeNo;
        import.routeNoReason = o.routeNoReason.isEmpty() ? QStringLiteral("as given") : o.routeNoReason;
    } else if (keypad.match(shortName).hasMatch()) {
        import.routeNo = shortName;
        import.routeNoReason = QStringLiteral("the route's short name");
    } else if (keypad.match(o.routeId).hasMatch()) {
        import.routeNo = o.routeId;
        import.routeNoReason = QStringLiteral("the route id");
    } else {
        import.routeNo = QString::number(routeRow + 1);
        import.routeNoReason = QStringLiteral("the route's place in routes.txt; choose another with --route-no");
    }
    // File names drop leading zeros, as route setting reads the number.
    import.routeNo = QString::number(import.routeNo.toInt());
    return true;
}

std::optional<Trip> chooseTrip(const Tables &t, const Options &o, QStringList &summary, QString *error)
{
    const Table &trips = t.trips;
    const int tRoute = trips.column(QStringLiteral("route_id"));
    const int tTrip = trips.column(QStringLiteral("trip_id"));
    const int tDirection = trips.column(QStringLiteral("direction_id"));
    if (!o.direction.isEmpty() && tDirection < 0) {
        *error = QStringLiteral("trips.txt line 1: no direction_id column, so --direction cannot choose");
        return std::nullopt;
    }
    QStringList routeTrips; // of the direction asked for
    // Holds the route's trips of every direction, unlike routeTrips, so that a trip of another
    // route and a trip in another direction get different messages.
    QHash<QString, QString> directionOf;
    QMap<QString, int> directions; // direction_id → trips of the route
    for (int i : t.tripsByRoute.value(o.routeId.toUtf8())) {
        const QString d = trips.value(i, tDirection);
        ++directions[d];
        directionOf.insert(trips.value(i, tTrip), d);
        if (o.direction.isEmpty() || d == o.direction)
            routeTrips << trips.value(i, tTrip);
    }
    if (directions.isEmpty()) {
        *error = QStringLiteral("trips.txt: route %1 has no trips").arg(o.routeId);
        return std::nullopt;
    }
    if (!o.tripId.isEmpty() && !directionOf.contains(o.tripId)) {
        const QList<int> rows = t.tripsById.value(o.tripId.toUtf8());
        const QString owner = rows.isEmpty() ? QString() : trips.value(rows.first(), tRoute);
        *error = QStringLiteral("trips.txt: route %1 has no trip %2; %3")
                     .arg(o.routeId, o.tripId,
                          owner.isEmpty() ? QStringLiteral("the feed has no trip of that id")
                                          : QStringLiteral("it is a trip of route %1 (--route %1)").arg(owner));
        return std::nullopt;
    }
    // Reached only with a direction asked for, since otherwise routeTrips holds all the route's
    // trips and the checks above have passed. Either nothing runs that way, or the trip asked for
    // runs another way.
    if (routeTrips.isEmpty() || (!o.tripId.isEmpty() && !routeTrips.contains(o.tripId))) {
        QStringList have;
        for (auto it = directions.cbegin(); it != directions.cend(); ++it)
            have << (it.key().isEmpty() ? QStringLiteral("none") : it.key());
        *error = QStringLiteral("trips.txt: route %1 has no %2 in direction %3 (its directions: %4)")
                     .arg(o.routeId, o.tripId.isEmpty() ? QStringLiteral("trips") : QStringLiteral("trip ") + o.tripId,
                          o.direction, have.join(QStringLiteral(", ")));
        return std::nullopt;
    }

    const Table &stopTimes = t.stopTimes;
    const int sTrip = stopTimes.column(QStringLiteral("trip_id"));
    const int sStop = stopTimes.column(QStringLiteral("stop_id"));
    const int sSeq = stopTimes.column(QStringLiteral("stop_sequence"));
    QHash<QString, QList<QPair<int, int>>> tripStops; // trip → (sequence, stop_times row)
    // In the file's order, so that the first bad row is the one named.
    QList<int> wanted;
    // The set keeps a trip_id repeated in trips.txt from adding its stop times twice. Its order is
    // arbitrary, hence the sort below. All trips of the direction are read, even when one trip is
    // named, so a bad stop_sequence in any of them ends the import.
    for (const QString &trip : QSet<QString>(routeTrips.cbegin(), routeTrips.cend()))
        wanted << t.timesByTrip.value(trip.toUtf8());
    std::sort(wanted.begin(), wanted.end());
    for (int i : std::as_const(wanted)) {
        const QString trip = stopTimes.value(i, sTrip);
        bool ok = false;
        const int seq = stopTimes.value(i, sSeq).toInt(&ok);
        if (!ok) {
            *error = at(stopTimes, i) + QStringLiteral(": stop_sequence is not a whole number");
            return std::nullopt;
        }
        tripStops[trip] << qMakePair(seq, i);
    }
    Trip out;
    out.tripId = o.tripId;
    if (out.tripId.isEmpty()) {
        // Without a trip asked for, the one with the most stops is taken. The comparison is
        // strict, so the earlier trip keeps a tie: of 12, 15 and 15 stops, the second trip is
        // chosen.
        for (const QString &id : routeTrips) {
            if (out.tripId.isEmpty() || tripStops.value(id).size() > tripStops.value(out.tripId).size())
                out.tripId = id;
        }
    }
    out.directionId = directionOf.value(out.tripId);
    for (auto it = directions.cbegin(); it != directions.cend(); ++it) {
        if (it.key() != out.directionId && !it.key().isEmpty())
            out.otherDirections << it.key();
    }
    QList<QPair<int, int>> sequence = tripStops.value(out.tripId);
    // Orders by stop_sequence as a number, so 9 comes before 10 and gaps do not matter; equal
    // sequence numbers fall back to the file's row order.
    std::sort(sequence.begin(), sequence.end());
    // timeStops reads the first and last stop without checking for an empty list, so this lower
    // limit must hold before a Trip is handed on.
    if (sequence.size() < 2) {
        *error = QStringLiteral("stop_times.txt: trip %1 has fewer than two stops").arg(out.tripId);
        return std::nullopt;
    }
    if (sequence.size() > kMaxStops) {
        *error = QStringLiteral("stop_times.txt: trip %1 has %2 stops; a fare table holds at most %3")
                     .arg(out.tripId)
                     .arg(sequence.size())
                     .arg(kMaxStops);
        return std::nullopt;
    }

    // Stops: name and zone (the parent station's when the pole has none).
    const Table &stops = t.stops;
    const int pName = stops.column(QStringLiteral("stop_name"));
    const int pZone = stops.column(QStringLiteral("zone_id"));
    const int pParent = stops.column(QStringLiteral("parent_station"));
    // A stop_id given twice is its last row, as it always was.
    auto stopRow = [&](QByteArrayView id) {
        const auto it = t.stopsById.constFind(id);
        return it == t.stopsById.constEnd() ? -1 : it->last();
    };
    QStringList joined;
    int dropped = 0;
    // A stop served twice on the trip gets two entries, each with its own stop_times row.
    for (const auto &[s, row] : sequence) {
        Q_UNUSED(s);
        const int where = stopRow(stopTimes.view(row, sStop));
        const QString id = stopTimes.value(row, sStop);
        if (where < 0) {
            *error = at(stopTimes, row) + QStringLiteral(": stop %1 is not in stops.txt").arg(id);
            return std::nullopt;
        }
        // Filled by position, so the values must follow the field order of Stop; most fields are
        // strings, and swapping two would still compile.
        Stop st{id, QString(), stops.value(where, pName), id, stops.value(where, pZone), where, row};
        const QString parent = stops.value(where, pParent);
        const int parentRow = parent.isEmpty() ? -1 : stopRow(stops.view(where, pParent));
        // A parent_station missing from stops.txt is no error: the parent stays empty and the pole
        // has to supply its own name.
        if (parentRow >= 0) {
            st.parent = parent;
            // The name and nameId change together, because nameStops finds translations by nameId.
            // An unnamed pole "12_1" under station "12" is looked up as "12". The zone is borrowed
            // separately, so a pole may keep its own name and still take the station's zone.
            if (st.name.isEmpty()) {
                st.name = stops.value(parentRow, pName);
                st.nameId = parent;
            }
            if (st.zone.isEmpty())
                st.zone = stops.value(parentRow, pZone);
        }
        const QString name = joinLines(st.name);
        const QString clean = PlainText::cleaned(name, &dropped);
        // Compares with the name as the feed gives it, so this has to come before st.name is
        // overwritten.
        if (name != st.name && !joined.contains(clean))
            joined << clean;
        st.name = clean;
        // Tested after joining and cleaning, so a name that held nothing but line breaks is
        // refused as well.
        if (st.name.isEmpty()) {
            *error = at(stops, where) + QStringLiteral(": stop %1 has no name").arg(id);
            return std::nullopt;
        }
        // Encoded only to test it; the stop keeps the Unicode name, and badIndex points at the
        // character to show in the message.
        const Sjis::Encoded e = Sjis::encode(st.name);
        if (!e.ok()) {
            *error = at(stops, where) + QStringLiteral(": the name %1 holds %2, which Shift-JIS cannot represent")
                                            .arg(st.name, Sjis::characterAt(st.name, e.badIndex));
            return std::nullopt;
        }
        out.stops << st;
    }

    // The summary is written only after every stop has passed, so a failed call adds no lines to
    // it.
    summary << QStringLiteral("route %1, trip %2: %3 stops").arg(o.routeId, out.tripId).arg(out.stops.size());
    if (out.directionId.isEmpty())
        summary << QStringLiteral("direction: trips.txt gives none");
    else if (out.otherDirections.isEmpty())
        summary << QStringLiteral("direction %1, the route's only one").arg(out.directionId);
    else
        summary << QStringLiteral("direction %1; the route also runs direction %2 (see below)")
                       .arg(out.directionId, out.otherDirections.join(QStringLiteral(", ")));
    if (!joined.isEmpty())
        summary << QStringLiteral("stop names with line breaks, joined: ") + joined.join(QStringLiteral(", "));
    if (dropped > 0)
        summary << QStringLiteral("stop names: %1 control characters dropped").arg(dropped);
    return out;
}

} // namespace Gtfs
