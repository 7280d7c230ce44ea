// SPDX-License-Identifier: MIT
#include "RouteEdit.h"

#include <QRegularExpression>

#include <algorithm>

namespace RouteEdit {

// Converts a route to and from fare file records, fills its fare columns, builds its tape and
// turns cell text into values. The fare tools change the given stops in place. The ladder and flat
// fares both go through fillIssued, which takes from firstRowOfTicket where each ticket is issued,
// so ticket numbers must be set before fares are filled. Fares are clamped to 16 bits when
// computed and refused when typed out of range.
QList<StopRecord> Route::records() const
{
    QList<StopRecord> out;
    out.reserve(stops.size());
    for (const Stop &s : stops) {
        StopRecord r;
        r.Chimei = s.name;
        r.SeiriNum = s.ticket;
        r.Fare = s.fare;
        // Column 0 is unused, so a stray value there is cleared before it leaves the editor.
        r.Fare[0] = 0;
        out.append(r);
    }
    return out;
}

QList<Stop> Route::fromRecords(const QList<StopRecord> &records)
{
    QList<Stop> out;
    out.reserve(records.size());
    for (const StopRecord &r : records) {
        Stop s;
        s.name = r.Chimei;
        s.ticket = r.SeiriNum;
        s.fare = r.Fare;
        out.append(s);
    }
    return out;
}

Route withRecords(const Route &route, const QList<StopRecord> &records)
{
    Route out = route;
    out.stops = Route::fromRecords(records);
    // Rows are matched by position, not searched by name. If A, B, C becomes A, X, B, C, only A
    // keeps its extras, because B and C have moved down a row. The tape is kept whole through the
    // copy above.
    for (int j = 0; j < out.stops.size() && j < route.stops.size(); ++j) {
        if (route.stops[j].name != out.stops[j].name)
            continue;
        out.stops[j].reading = route.stops[j].reading;
        out.stops[j].english = route.stops[j].english;
        out.stops[j].secondsToNext = route.stops[j].secondsToNext;
    }
    return out;
}

QString fareMeaning(qint16 fare)
{
    if (fare == -1)
        return QStringLiteral("−1: 表示しない");
    if (fare == 0)
        return QStringLiteral("0: 未発行(0の表示は設定による)");
    return QStringLiteral("%1円").arg(fare);
}

QList<int> firstRowOfTicket(const QList<Stop> &stops)
{
    // One entry more than the columns, so a ticket number is its own index and entry 0 stays -1.
    QList<int> first(kFareColumns + 1, -1);
    for (int j = 0; j < stops.size(); ++j) {
        const int t = stops[j].ticket;
        // The first row wins: tickets 1, 1, 2 give row 0 for ticket 1 and row 2 for ticket 2.
        if (t >= 1 && t <= kFareColumns && first[t] < 0)
            first[t] = j;
    }
    return first;
}

namespace {

// Sets every issued column of every row by fare(k, row), the others to 0.
template <typename F> void fillIssued(QList<Stop> &stops, int columns, F fare)
{
    // Columns above this count are left as they were, not cleared.
    columns = std::clamp(columns, 0, kFareColumns);
    const QList<int> first = firstRowOfTicket(stops);
    // The comparison is strict, so the row that issues a ticket has no fare for it. With tickets
    // 1, 2, 3, row 1 gets a fare in column 1 and 0 in columns 2 and 3.
    for (int j = 0; j < stops.size(); ++j)
        for (int k = 1; k <= columns; ++k)
            stops[j].fare[k] = (first[k] >= 0 && first[k] < j) ? fare(k, j) : qint16(0);
}

// Holds at the limit instead of wrapping to the other sign: 40000 becomes 32767.
qint16 clamp16(int v)
{
    return qint16(std::clamp(v, -32768, 32767));
}

} // namespace

void faresByLadder(QList<Stop> &stops, const QList<int> &ladder, int columns)
{
    // The empty test must come first, as the clamp would otherwise get an upper bound of -1. With
    // the ladder 160, 180, 200 and a row of ticket 5, column 4 is one section away and costs 180;
    // column 1 is four away and costs the last step, 200.
    fillIssued(stops, columns, [&](int k, int j) -> qint16 {
        if (ladder.isEmpty())
            return 0;
        const int d = std::clamp(int(stops[j].ticket) - k, 0, int(ladder.size()) - 1);
        return clamp16(ladder[d]);
    });
}

QList<int> ladderFromBaseStep(int base, int step, int every, int count)
{
    QList<int> out;
    // Avoids a division by zero. Base 160, step 20, every 2, count 5 gives 160, 160, 180, 180,
    // 200.
    every = std::max(every, 1);
    for (int d = 0; d < count; ++d)
        out.append(base + step * (d / every));
    return out;
}

// A blank text gives an empty ladder, not a failure, and an empty ladder clears the fares.
std::optional<QList<int>> parseLadder(const QString &text)
{
    QList<int> out;
    static const QRegularExpression sep(QStringLiteral("[\\s,、，]+"));
    for (const QString &part : text.split(sep, Qt::SkipEmptyParts)) {
        bool ok = false;
        const int v = part.toInt(&ok);
        if (!ok || v < -32768 || v > 32767)
            return std::nullopt;
        out.append(v);
    }
    return out;
}

void flatFare(QList<Stop> &stops, int fare, int columns)
{
    fillIssued(stops, columns, [&](int, int) { return clamp16(fare); });
}

// An adult fare of 150 gives 169 / 20 = 8, so 80; 160 also gives 80, and 170 gives 90.
qint16 childFare(qint16 adult)
{
    if (adult <= 0)
        return adult;
    // Half, a fraction of 10 yen up to 10 yen: ceil(adult / 20) * 10.
    return clamp16((int(adult) + 19) / 20 * 10);
}

void childColumn(QList<Stop> &stops, int from, int to)
{
    // Keeps column 0 and anything past the array untouched; a bad number changes nothing.
    if (from < 1 || from > kFareColumns || to < 1 || to > kFareColumns)
        return;
    for (Stop &s : stops)
        s.fare[to] = childFare(s.fare[from]);
}

void clearFares(QList<Stop> &stops, int firstRow, int lastRow, int first, int last)
{
    // Out-of-range bounds are cut to the grid, and a reversed range clears nothing.
    first = std::max(first, 1);
    last = std::min(last, kFareColumns);
    for (int j = std::max(firstRow, 0); j <= lastRow && j < stops.size(); ++j)
        for (int k = first; k <= last; ++k)
            stops[j].fare[k] = 0;
}

QList<AnnounceEntry> generateTape(const QList<Stop> &stops, const TapeTemplates &t)
{
    QList<AnnounceEntry> out;
    if (stops.isEmpty())
        return out;
    auto add = [&](const QString &text, qint16 step, qint16 sound) {
        if (!text.isEmpty())
            out.append(AnnounceEntry{text, step, sound});
    };
    QString greeting = t.greeting;
    greeting.replace(QLatin1String("{first}"), stops.first().name);
    greeting.replace(QLatin1String("{last}"), stops.last().name);
    add(greeting, 0, 2);
    // The first stop has no line of its own. With six stops and requestEvery 3, the request goes
    // to the third row only, as the sixth is the last stop.
    for (int j = 1; j < stops.size(); ++j) {
        const bool last = j == stops.size() - 1;
        QString text = last ? t.last : t.next;
        // Skipped before the request is added, or an empty template would leave a line holding the
        // request alone.
        if (text.isEmpty())
            continue;
        text.replace(QLatin1String("{name}"), stops[j].name);
        if (!last && t.requestEvery > 0 && (j + 1) % t.requestEvery == 0)
            text += t.request;
        add(text, 1, last ? 3 : 1);
    }
    add(t.closing, 0, 0);
    return out;
}

QString toTsv(const QList<QStringList> &cells)
{
    QString out;
    for (const QStringList &row : cells)
        out += row.join(QLatin1Char('\t')) + QLatin1Char('\n');
    return out;
}

QList<QStringList> fromTsv(const QString &text)
{
    QString t = text;
    // Pairs go first; otherwise each CR LF would become two line breaks.
    t.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    t.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    if (t.endsWith(QLatin1Char('\n')))
        t.chop(1);
    QList<QStringList> out;
    // Splitting an empty text would give one row with one empty cell.
    if (t.isEmpty())
        return out;
    for (const QString &line : t.split(QLatin1Char('\n')))
        out.append(line.split(QLatin1Char('\t')));
    return out;
}

std::optional<qint16> parseCell(const QString &text)
{
    QString t = text.trimmed();
    // A spreadsheet or the grid's own legend may give the minus sign as U+2212.
    t.replace(QChar(0x2212), QLatin1Char('-'));
    bool ok = false;
    const int v = t.toInt(&ok);
    // The range is tested before narrowing, so 40000 is refused rather than wrapped. An empty cell
    // is refused too.
    if (!ok || v < -32768 || v > 32767)
        return std::nullopt;
    return qint16(v);
}

} // namespace RouteEdit
