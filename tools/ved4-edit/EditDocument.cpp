// SPDX-License-Identifier: MIT
#include "EditDocument.h"

#include <QUndoCommand>
#include <QVariant>

#include "core/DataIo.h"

namespace {

// One change: the route before and after it. The parts a change leaves alone stay shared with
// the route before (QList shares until written), so a command costs what it changed.
class RouteCommand : public QUndoCommand
{
public:
    // change() builds one of these and pushes it, and the push itself calls redo(), so a new
    // change reaches the document by the same path as a redone one. Both routes are whole values,
    // not differences: a step back or forward replaces the entire route, which is right only while
    // nothing but the stack and reset() calls apply().
    RouteCommand(EditDocument *doc, RouteEdit::Route before, RouteEdit::Route after, const QString &text)
        : QUndoCommand(text), m_doc(doc), m_before(std::move(before)), m_after(std::move(after))
    {
    }
    void undo() override { m_doc->apply(m_before); }
    void redo() override { m_doc->apply(m_after); }

private:
    EditDocument *m_doc;
    RouteEdit::Route m_before;
    RouteEdit::Route m_after;
};

// Enough steps back for an afternoon's work; each holds at most two routes.
constexpr int kUndoLimit = 500;

} // namespace

EditDocument::EditDocument(QObject *parent) : QObject(parent)
{
    // Qt takes a limit only while the stack is empty, so it is set here. Once 500 commands are
    // held, the next push drops the oldest.
    m_stack.setUndoLimit(kUndoLimit);
}

// The old commands hold whole routes, so they go first: an undo after loading would otherwise
// bring the previous route back.
void EditDocument::reset(const RouteEdit::Route &route)
{
    m_stack.clear();
    apply(route);
    m_stack.setClean();
}

// Stores the route before signalling, because the views read route() from their changed()
// handlers. The stack moves its index only after undo() or redo() returns, so isModified() still
// gives the old answer inside those handlers.
void EditDocument::apply(const RouteEdit::Route &route)
{
    m_route = route;
    Q_EMIT changed();
}

void EditDocument::change(RouteEdit::Route after, const QString &what)
{
    // Compares whole routes, so retyping the same value, or moving a stop onto itself, leaves no
    // empty step in the undo list.
    if (after == m_route)
        return;
    m_stack.push(new RouteCommand(this, m_route, std::move(after), what));
}

void EditDocument::setStopField(int row, int field, const QVariant &value)
{
    if (row < 0 || row >= m_route.stops.size())
        return;
    RouteEdit::Route r = m_route;
    RouteEdit::Stop &s = r.stops[row];
    switch (field) {
    case Name:
        s.name = value.toString();
        break;
    case Ticket:
        // The caller brings a number that fits 16 bits; StopsModel::setData() gets it from
        // RouteEdit::parseCell().
        s.ticket = qint16(value.toInt());
        break;
    case Reading:
        s.reading = value.toString();
        break;
    case English:
        s.english = value.toString();
        break;
    case Seconds:
        // Only an invalid QVariant means no time. An empty string is a valid one and would become
        // 0 seconds.
        s.secondsToNext = value.isValid() ? std::optional<int>(value.toInt()) : std::nullopt;
        break;
    default:
        return;
    }
    change(std::move(r), QStringLiteral("停留所 %1 の変更").arg(row + 1));
}

void EditDocument::setFare(int row, int column, qint16 fare)
{
    if (row < 0 || row >= m_route.stops.size() || column < 1 || column > kFareColumns)
        return;
    RouteEdit::Route r = m_route;
    r.stops[row].fare[column] = fare;
    change(std::move(r), QStringLiteral("運賃 %1-%2 の変更").arg(row + 1).arg(column));
}

bool EditDocument::pasteFares(int row, int column, const QList<QStringList> &cells)
{
    RouteEdit::Route r = m_route;
    for (int i = 0; i < cells.size(); ++i)
        for (int c = 0; c < cells[i].size(); ++c) {
            // With row 2 and column 0, cell (1, 1) of the block lands in stops[3], fare column 2.
            const int j = row + i, k = column + c + 1;
            if (j < 0 || j >= r.stops.size() || k < 1 || k > kFareColumns)
                continue; // what falls outside the grid is left out, as a spreadsheet does
            // Parsed only after the bounds test, so text that falls outside the grid cannot refuse
            // the paste. Returning false drops the copy r, and the document keeps its route.
            const auto v = RouteEdit::parseCell(cells[i][c]);
            if (!v)
                return false;
            r.stops[j].fare[k] = *v;
        }
    change(std::move(r), QStringLiteral("運賃の貼り付け"));
    return true;
}

bool EditDocument::pasteStops(int row, int field, const QList<QStringList> &cells)
{
    RouteEdit::Route r = m_route;
    for (int i = 0; i < cells.size(); ++i) {
        const int j = row + i;
        if (j < 0 || j >= kFareRows)
            continue;
        // Also fills the gap when the paste starts below the last stop: with 3 stops and j = 5,
        // rows 3 to 5 are added.
        while (r.stops.size() <= j)
            r.stops.append(RouteEdit::Stop{});
        RouteEdit::Stop &s = r.stops[j];
        for (int c = 0; c < cells[i].size(); ++c) {
            const QString &text = cells[i][c];
            // The enum's order is the table's column order, so a block two columns wide pasted at
            // English goes on into Seconds.
            switch (field + c) {
            case Name:
                s.name = text;
                break;
            case Seconds:
                // The break leaves the switch, so a blank time clears the value and does not reach
                // the number parsing below.
                if (text.trimmed().isEmpty()) {
                    s.secondsToNext.reset();
                    break;
                }
                [[fallthrough]];
            case Ticket: {
                const auto v = RouteEdit::parseCell(text);
                if (!v || (field + c == Seconds && *v < 0))
                    return false;
                if (field + c == Ticket)
                    s.ticket = *v;
                else
                    s.secondsToNext = *v;
                break;
            }
            case Reading:
                s.reading = text;
                break;
            case English:
                s.english = text;
                break;
            default:
                break; // beyond the last column, as a spreadsheet leaves it
            }
        }
    }
    change(std::move(r), QStringLiteral("停留所の貼り付け"));
    return true;
}

void EditDocument::insertStop(int row, const RouteEdit::Stop &stop)
{
    RouteEdit::Route r = m_route;
    // Clamped, not refused: -1 inserts at the front, and a row past the end appends.
    r.stops.insert(qBound(0, row, int(r.stops.size())), stop);
    change(std::move(r), QStringLiteral("停留所の追加"));
}

void EditDocument::removeStops(int row, int count)
{
    if (row < 0 || count <= 0 || row >= m_route.stops.size())
        return;
    RouteEdit::Route r = m_route;
    // With 10 stops, row 8 and count 5, only the last 2 go.
    r.stops.remove(row, qMin(count, int(r.stops.size()) - row));
    change(std::move(r), QStringLiteral("停留所の削除"));
}

void EditDocument::moveStop(int from, int to)
{
    const int n = int(m_route.stops.size());
    if (from < 0 || from >= n || to < 0 || to >= n)
        return;
    RouteEdit::Route r = m_route;
    r.stops.move(from, to);
    change(std::move(r), QStringLiteral("停留所の移動"));
}

void EditDocument::setStops(const QList<RouteEdit::Stop> &stops, const QString &what)
{
    RouteEdit::Route r = m_route;
    r.stops = stops;
    change(std::move(r), what);
}

void EditDocument::setTapeLine(int line, const AnnounceEntry &entry)
{
    if (line < 0 || line >= m_route.tape.size())
        return;
    RouteEdit::Route r = m_route;
    r.tape[line] = entry;
    change(std::move(r), QStringLiteral("放送 %1 の変更").arg(line + 1));
}

void EditDocument::insertTapeLine(int line, const AnnounceEntry &entry)
{
    RouteEdit::Route r = m_route;
    r.tape.insert(qBound(0, line, int(r.tape.size())), entry);
    change(std::move(r), QStringLiteral("放送の追加"));
}

void EditDocument::removeTapeLines(int line, int count)
{
    if (line < 0 || count <= 0 || line >= m_route.tape.size())
        return;
    RouteEdit::Route r = m_route;
    r.tape.remove(line, qMin(count, int(r.tape.size()) - line));
    change(std::move(r), QStringLiteral("放送の削除"));
}

void EditDocument::setTape(const QList<AnnounceEntry> &tape, const QString &what)
{
    RouteEdit::Route r = m_route;
    r.tape = tape;
    change(std::move(r), what);
}

// Unlike reset(), keeps the undo stack, so an import that changes the route can be undone and
// leaves the document modified.
void EditDocument::setRoute(const RouteEdit::Route &route, const QString &what)
{
    change(route, what);
}
