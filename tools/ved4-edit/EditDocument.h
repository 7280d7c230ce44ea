// SPDX-License-Identifier: MIT
#pragma once

// The route being edited and its undo stack: every change is a command on the stack, so every
// change can be undone and redone. No widgets: the editor's views watch changed().

#include <QObject>
#include <QUndoStack>

#include "RouteEdit.h"

class EditDocument : public QObject
{
    Q_OBJECT
public:
    explicit EditDocument(QObject *parent = nullptr);

    const RouteEdit::Route &route() const { return m_route; }
    QUndoStack *undoStack() { return &m_stack; }
    // A route read from its files: the stack is cleared and the route is unchanged.
    void reset(const RouteEdit::Route &route);
    // True when the route differs from what was last reset or saved.
    bool isModified() const { return !m_stack.isClean(); }
    void markSaved() { m_stack.setClean(); }

    // The changes. Each pushes one command; one that changes nothing pushes none.
    // field: Field below; an invalid value for Seconds is no time.
    void setStopField(int row, int field, const QVariant &value);
    void setFare(int row, int column, qint16 fare);
    // A block of text cells pasted at (row, column) of the grid; columns 0 and up are fare columns 1….
    // Returns false (nothing changed) when a cell is not a 16-bit number.
    bool pasteFares(int row, int column, const QList<QStringList> &cells);
    // A block of text cells pasted into the stops table at (row, field); rows past the last are
    // added. Returns false (nothing changed) when a ticket number or a time is not a number.
    bool pasteStops(int row, int field, const QList<QStringList> &cells);
    void insertStop(int row, const RouteEdit::Stop &stop = {});
    void removeStops(int row, int count);
    void moveStop(int from, int to);
    // A whole new stops list (the fill tools), under the tool's name.
    void setStops(const QList<RouteEdit::Stop> &stops, const QString &what);
    void setTapeLine(int line, const AnnounceEntry &entry);
    void insertTapeLine(int line, const AnnounceEntry &entry = {});
    void removeTapeLines(int line, int count);
    void setTape(const QList<AnnounceEntry> &tape, const QString &what);
    // Everything at once (an import).
    void setRoute(const RouteEdit::Route &route, const QString &what);

    enum Field { Name, Ticket, Reading, English, Seconds };

    // Applies a route without a command: the commands' undo and redo.
    void apply(const RouteEdit::Route &route);

Q_SIGNALS:
    void changed();

private:
    void change(RouteEdit::Route after, const QString &what);

    RouteEdit::Route m_route;
    QUndoStack m_stack;
};
