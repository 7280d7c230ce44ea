// SPDX-License-Identifier: MIT
// Ticket numbers and the fare cells: row j is the bus approaching stop j, column k the fare of
// ticket k; child fares, when asked for, from column 41 on.
#include "GtfsPhases.h"

#include <QMap>

namespace Gtfs {

namespace {

// Each Row's fares list has this length, and the limit check in buildCells keeps ticket indexes
// inside it.
constexpr int kMaxColumns = 150;
constexpr int kCells = 40;      // the fare cells of the unit
constexpr int kChildFirst = 41; // child fares start after the cells, never under a shown ticket

// The two lists map in opposite directions: several stops may share one ticket, but a ticket takes
// its fares from a single stop, the first of its run.
struct Tickets
{
    QList<int> ofStop;       // stop → its ticket number (1-based)
    QList<int> boardingStop; // ticket (0-based) → the stop whose fares it carries
    int count() const { return int(boardingStop.size()); }
};

// One ticket per stop, or with merge one per run of stops whose fares onward are all the same.
Tickets numberTickets(const Fares &fares, int n, bool merge)
{
    Tickets t;
    t.ofStop.resize(n);
    // With merge, stop i is compared with the first stop of the current run over the stops after
    // i. Say the fares from stop 0 are 100, 150 and 200, from stop 1 they are 150 and 200, and
    // from stop 2 it is 150. Stops 0 and 1 share ticket 1 and stop 2 opens ticket 2. The last stop
    // has nothing left to compare, so it joins the run before it: ofStop is 1, 1, 2, 2 and
    // boardingStop is 0, 2.
    for (int i = 0; i < n; ++i) {
        bool same = false;
        if (merge && i > 0) {
            const int first = t.boardingStop.last();
            same = true;
            for (int j = i + 1; j < n && same; ++j) {
                const QString &a = fares.pairs[first][j].fareId;
                const QString &b = fares.pairs[i][j].fareId;
                // Looking up an empty fareId yields price 0, so emptiness is compared as well;
                // otherwise a pair without a fare would merge with one that costs 0 yen.
                same = a.isEmpty() == b.isEmpty() && fares.adult.value(a) == fares.adult.value(b) &&
                       fares.child.value(a) == fares.child.value(b);
            }
        }
        if (!same)
            t.boardingStop << i;
        // The current ticket was appended last, so the count is its 1-based number.
        t.ofStop[i] = t.count();
    }
    return t;
}

QString pairName(const Trip &trip, int from, int to)
{
    return trip.stops[from].name + QStringLiteral(" → ") + trip.stops[to].name;
}

} // namespace

// Numbers the tickets, refuses a route that does not fit, then adds one row per stop and the
// summary lines. Both limit checks come before the first row, so import is untouched when this
// returns false.
bool buildCells(const Fares &fares, const Options &o, const Trip &trip, Import &import, QString *error)
{
    const int n = int(trip.stops.size());
    const Tickets tickets = numberTickets(fares, n, o.mergeSections);
    const int count = tickets.count();
    // Without merging, the numbering is tried once more with it, only so that the messages can say
    // whether --merge-sections would help.
    const int merged = o.mergeSections ? count : numberTickets(fares, n, true).count();
    const QString mergeSays = o.mergeSections ? QString()
                              : merged <= kCells
                                  ? QStringLiteral("; --merge-sections gives %1 ticket numbers, which fit").arg(merged)
                                  : QStringLiteral("; even --merge-sections gives %1").arg(merged);
    if (count > kMaxColumns) {
        *error = QStringLiteral("route %1: %2 ticket numbers; a fare table holds at most %3 (try --merge-sections)")
                     .arg(o.routeId)
                     .arg(count)
                     .arg(kMaxColumns);
        return false;
    }
    if (o.childColumns && count > kCells) {
        *error = QStringLiteral("route %1: %2 ticket numbers; child fares start at column %3, so they need %4 or "
                                "fewer%5")
                     .arg(o.routeId)
                     .arg(count)
                     .arg(kChildFirst)
                     .arg(kCells)
                     .arg(o.mergeSections ? QString() : mergeSays);
        return false;
    }

    int missing = 0;
    QStringList missingPairs;
    qint64 lo = -1, hi = -1;
    // Ordered by price, so the warnings at the end come out from the cheapest fare to the dearest.
    QMap<qint64, QPair<int, QString>> tooWide; // price → count, first pair
    for (int j = 0; j < n; ++j) {
        Row row;
        row.chimei = trip.stops[j].name;
        row.seiriNum = qint16(tickets.ofStop[j]);
        row.fares = QList<qint16>(kMaxColumns, 0);
        for (int k = 0; k < count; ++k) {
            const int from = tickets.boardingStop[k];
            // Also leaves row 1 all zeros, as no ticket is issued before the first stop.
            if (from >= j)
                continue; // not issued yet when the bus comes to stop j
            const Pair &pair = fares.pairs[from][j];
            if (pair.fareId.isEmpty()) {
                ++missing;
                missingPairs << QStringLiteral("%1: %2 %3").arg(pair.reason, pairName(trip, from, j), pair.detail);
                continue;
            }
            const qint64 p = fares.adult.value(pair.fareId);
            // The narrowing loses nothing: priceOf refuses prices above 32767.
            row.fares[k] = qint16(p);
            // -1 means no fare seen yet; a fare of 0 yen is a real minimum and replaces it.
            lo = lo < 0 ? p : qMin(lo, p);
            hi = qMax(hi, p);
            // 500 is the first price whose double, 1000, needs four digits.
            if (p > 499) {
                auto &w = tooWide[p];
                if (w.first++ == 0)
                    w.second = pairName(trip, from, j);
            }
            // Ticket 1 goes to index 40, which is column 41. At most 40 tickets get this far with
            // childColumns, so index 79 is the last one used.
            if (o.childColumns)
                row.fares[kChildFirst - 1 + k] = qint16(fares.child.value(pair.fareId, 0));
        }
        import.rows << row;
    }
    import.ticketCount = count;

    QStringList &s = import.summary;
    if (o.mergeSections)
        s << QStringLiteral("ticket numbers: %1 after merging stops with the same fares (of %2 stops)")
                 .arg(count)
                 .arg(n);
    else
        s << QStringLiteral("ticket numbers: %1").arg(count);
    if (count > kCells)
        s << QStringLiteral("warning: the unit shows %1 fare cells, so riders holding %2 (%3 of %4 ticket numbers) "
                            "see no fare%5")
                 .arg(kCells)
                 .arg(count == kCells + 1 ? QStringLiteral("ticket %1").arg(count)
                                          : QStringLiteral("tickets %1 to %2").arg(kCells + 1).arg(count))
                 .arg(count - kCells)
                 .arg(count)
                 .arg(mergeSays);
    if (o.childColumns)
        s << QStringLiteral("child fares in columns %1 to %2").arg(kChildFirst).arg(kChildFirst - 1 + count);
    if (lo >= 0)
        s << QStringLiteral("fares: %1 to %2 yen").arg(lo).arg(hi);
    if (lo < 0)
        s << QStringLiteral("warning: no stop pair of route %1 has a fare, so every fare cell is 0 (the reasons "
                            "follow)")
                 .arg(o.routeId);
    // Counts cells, one per ticket and later stop, so with merged tickets only the boarding stop
    // of each run is counted.
    s << QStringLiteral("pairs without a fare: %1").arg(missing);
    constexpr int kListed = 20;
    for (int i = 0; i < missingPairs.size() && i < kListed; ++i)
        s << QStringLiteral("  ") + missingPairs[i];
    if (missingPairs.size() > kListed)
        s << QStringLiteral("  … and %1 more").arg(missingPairs.size() - kListed);
    for (auto it = tooWide.cbegin(); it != tooWide.cend(); ++it) {
        // The last three digits, padded with zeros: 1250 gives 250, 1005 gives 005, and 560
        // doubles to 1120 and gives 120.
        const QString shown = QString::number(it.key() > 999 ? it.key() % 1000 : (2 * it.key()) % 1000)
                                  .rightJustified(3, QLatin1Char('0'));
        s << (it.key() > 999 ? QStringLiteral("warning: %1 yen (%2 pairs, e.g. %3) has four digits; the cells show %4")
                                   .arg(it.key())
                                   .arg(it.value().first)
                                   .arg(it.value().second, shown)
                             : QStringLiteral("warning: %1 yen (%2 pairs, e.g. %3) doubles to %4 at late-night rates; "
                                              "the cells show %5")
                                   .arg(it.key())
                                   .arg(it.value().first)
                                   .arg(it.value().second)
                                   .arg(2 * it.key())
                                   .arg(shown));
    }
    return true;
}

} // namespace Gtfs
