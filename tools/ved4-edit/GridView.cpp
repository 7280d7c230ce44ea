// SPDX-License-Identifier: MIT
#include "GridView.h"

#include <QApplication>
#include <QClipboard>
#include <QHeaderView>
#include <QKeyEvent>

#include "RouteEdit.h"
#include "supportlib/MsgBox.h"

// Gives a table view spreadsheet-style editing on one rectangular block of cells at a time. Keys
// pressed while no editor is open become block operations, and selectedBlock supplies the
// rectangle for copying, clearing and filling, with columns as x and rows as y. Block writes go
// out only through the paste callback, so the owner must set it, and cleared as well for Delete,
// before those keys change anything.
GridView::GridView(QWidget *parent) : QTableView(parent)
{
    setEditTriggers(QAbstractItemView::AnyKeyPressed | QAbstractItemView::DoubleClicked |
                    QAbstractItemView::EditKeyPressed);
    // Keeps the selection a rectangle, so its bounding block holds no unselected cells.
    setSelectionMode(QAbstractItemView::ContiguousSelection);
    setTabKeyNavigation(true);
    // Rows of one line, as a spreadsheet shows them.
    setWordWrap(false);
    verticalHeader()->setDefaultSectionSize(fontMetrics().height() + 8);
}

// Unites one-by-one rectangles, so rows 2 to 4 in columns 1 and 2 give QRect(1, 2, 2, 3), whose
// bottom() is 4. With neither a selection nor a valid current cell the result is a null QRect.
QRect GridView::selectedBlock() const
{
    const QModelIndexList sel = selectionModel() ? selectionModel()->selectedIndexes() : QModelIndexList();
    if (sel.isEmpty()) {
        const QModelIndex c = currentIndex();
        return c.isValid() ? QRect(c.column(), c.row(), 1, 1) : QRect();
    }
    QRect r;
    for (const QModelIndex &i : sel)
        r = r.united(QRect(i.column(), i.row(), 1, 1));
    return r;
}

QString GridView::copyText() const
{
    const QRect b = selectedBlock();
    QList<QStringList> cells;
    // A null block has bottom() one less than top(), so the loop is skipped and an empty list goes
    // to toTsv.
    for (int row = b.top(); row <= b.bottom(); ++row) {
        QStringList line;
        for (int col = b.left(); col <= b.right(); ++col)
            line << model()->index(row, col).data(Qt::EditRole).toString();
        cells << line;
    }
    return RouteEdit::toTsv(cells);
}

bool GridView::pasteText(const QString &text)
{
    const QList<QStringList> cells = RouteEdit::fromTsv(text);
    const QModelIndex at = currentIndex();
    if (cells.isEmpty() || !paste)
        return false;
    // Without a current cell the block lands at the top left of the table.
    return paste(at.isValid() ? at.row() : 0, at.isValid() ? at.column() : 0, cells);
}

void GridView::clearBlock()
{
    const QRect b = selectedBlock();
    if (b.isEmpty() || !paste || !cleared)
        return;
    QList<QStringList> cells;
    for (int row = b.top(); row <= b.bottom(); ++row) {
        QStringList line;
        for (int col = b.left(); col <= b.right(); ++col)
            line << cleared(col);
        cells << line;
    }
    paste(b.top(), b.left(), cells);
}

void GridView::fillDown()
{
    const QRect b = selectedBlock();
    if (b.height() < 2 || !paste)
        return;
    QStringList first;
    for (int col = b.left(); col <= b.right(); ++col)
        first << model()->index(b.top(), col).data(Qt::EditRole).toString();
    // The top row is the source and is not rewritten: for rows 2 to 6 the height is 5, so four
    // copies of row 2 go in from row 3.
    paste(b.top() + 1, b.left(), QList<QStringList>(b.height() - 1, first));
}

void GridView::keyPressEvent(QKeyEvent *event)
{
    // During an edit these keys must not act on the block, so they fall through to the base class.
    if (state() != EditingState) {
        if (event->matches(QKeySequence::Copy)) {
            QApplication::clipboard()->setText(copyText());
            return;
        }
        if (event->matches(QKeySequence::Paste)) {
            if (!pasteText(QApplication::clipboard()->text()))
                MsgBox::show(this, QStringLiteral("数の列に数でないものがあるため、貼り付けませんでした。"),
                             QStringLiteral("貼り付け"), QMessageBox::Warning);
            return;
        }
        if (event->key() == Qt::Key_Delete || event->key() == Qt::Key_Backspace) {
            clearBlock();
            return;
        }
        if (event->key() == Qt::Key_D && event->modifiers() == Qt::ControlModifier) {
            fillDown();
            return;
        }
        if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) && event->modifiers() == Qt::NoModifier) {
            const QModelIndex c = currentIndex();
            if (c.isValid() && c.row() + 1 < model()->rowCount())
                setCurrentIndex(model()->index(c.row() + 1, c.column()));
            return;
        }
    }
    QTableView::keyPressEvent(event);
}

void GridView::closeEditor(QWidget *editor, QAbstractItemDelegate::EndEditHint hint)
{
    // Enter in an edit goes down to the next row, as in a spreadsheet.
    const bool down = hint == QAbstractItemDelegate::SubmitModelCache;
    // The base class answers SubmitModelCache by calling submit() on the model, so it gets NoHint
    // instead; other hints, such as those from Tab, pass unchanged. The editor is closed before
    // the current cell moves.
    QTableView::closeEditor(editor, down ? QAbstractItemDelegate::NoHint : hint);
    if (down) {
        const QModelIndex c = currentIndex();
        if (c.isValid() && c.row() + 1 < model()->rowCount())
            setCurrentIndex(model()->index(c.row() + 1, c.column()));
    }
}
