// SPDX-License-Identifier: MIT
// The seconds between consecutive stops of the trip: from leaving one (departure_time) to reaching
// the next (arrival_time), each standing in for the other where only one is given.
#include "GtfsPhases.h"

#include <QRegularExpression>

namespace Gtfs {

namespace {

// "H:MM:SS", hours past 24 allowed for trips after midnight; -1 when empty.
std::optional<int> secondsOf(const QString &text)
{
    if (text.isEmpty())
        return -1;
    // One for each thread: from-gtfs --all imports several routes at once.
    thread_local const QRegularExpression form(QStringLiteral("^([0-9]{1,3}):([0-5][0-9]):([0-5][0-9])$"));
    const QRegularExpressionMatch m = form.match(text);
    if (!m.hasMatch())
        return std::nullopt;
    return m.captured(1).toInt() * 3600 + m.captured(2).toInt() * 60 + m.captured(3).toInt();
}

// Hours are not wrapped at 24, so 90600 prints as "25:10:00", the form the feed uses.
QString clock(int seconds)
{
    return QStringLiteral("%1:%2:%3")
        .arg(seconds / 3600, 2, 10, QLatin1Char('0'))
        .arg(seconds / 60 % 60, 2, 10, QLatin1Char('0'))
        .arg(seconds % 60, 2, 10, QLatin1Char('0'));
}

} // namespace

bool timeStops(const Tables &t, const Trip &trip, Import &import, QString *error)
{
    const Table &st = t.stopTimes;
    const int cArrive = st.column(QStringLiteral("arrival_time"));
    const int cDepart = st.column(QStringLiteral("departure_time"));
    const int n = int(trip.stops.size());
    QList<int> arrive(n, -1), depart(n, -1);
    for (int i = 0; i < n; ++i) {
        const int row = trip.stops[i].timesRow;
        const auto a = secondsOf(st.value(row, cArrive));
        const auto d = secondsOf(st.value(row, cDepart));
        // Both fields must be empty or well formed; when both are bad, the message quotes the
        // arrival.
        if (!a || !d) {
            *error = at(st, row) + QStringLiteral(": %1 is not a time of the form HH:MM:SS")
                                       .arg(!a ? st.value(row, cArrive) : st.value(row, cDepart));
            return false;
        }
        arrive[i] = *a < 0 ? *d : *a;
        depart[i] = *d < 0 ? *a : *d;
    }
    QStringList &s = import.summary;
    // The spreading below needs a known time at both ends: it starts from depart[0], and its
    // search for the next timed stop ends at the last stop at the latest. This case is no error:
    // import.seconds stays empty and the summary tells why.
    if (depart[0] < 0 || arrive[n - 1] < 0) {
        s << QStringLiteral("times: trip %1 has no time at its first or last stop; no times written").arg(trip.tripId);
        return true;
    }
    // Stops without a time (not timepoints) get times spread evenly between their neighbours'.
    int spread = 0;
    for (int i = 1; i < n - 1; ++i) {
        if (arrive[i] >= 0)
            continue;
        int next = i + 1;
        while (arrive[next] < 0)
            ++next;
        const int from = depart[i - 1];
        // The divisor is the number of steps from stop i - 1 to the next timed stop. With a
        // departure at 100 and the next time, 400, two stops after i, stop i gets 100 + 300 / 3 =
        // 200. The stop after it then starts from 200 and gets 200 + 200 / 2 = 300.
        arrive[i] = depart[i] = from + (arrive[next] - from) / (next - i + 1);
        ++spread;
    }
    QStringList backwards;
    for (int i = 0; i + 1 < n; ++i) {
        const int step = arrive[i + 1] - depart[i];
        // A negative step is stored as 0 rather than left out, so that import.seconds keeps n - 1
        // entries, entry i being the ride from stop i to stop i + 1.
        if (step < 0)
            backwards << trip.stops[i].name + QStringLiteral(" → ") + trip.stops[i + 1].name;
        import.seconds << qMax(step, 0);
    }
    s << QStringLiteral("times: trip %1, %2 to %3 (%4 s between the first and last stop)")
             .arg(trip.tripId, clock(depart[0]), clock(arrive[n - 1]))
             .arg(arrive[n - 1] - depart[0]);
    if (spread > 0)
        s << QStringLiteral("times: %1 stops without times, spread evenly between their neighbours").arg(spread);
    if (!backwards.isEmpty())
        s << QStringLiteral("warning: the trip goes back in time at %1; those steps take 0 s")
                 .arg(backwards.join(QStringLiteral(", ")));
    return true;
}

} // namespace Gtfs
