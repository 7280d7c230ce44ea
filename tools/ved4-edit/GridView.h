// SPDX-License-Identifier: MIT
#pragma once

// A table edited like a spreadsheet: typing starts an edit, Enter goes down and Tab right,
// Ctrl+C and Ctrl+V carry blocks as tab-separated text, Delete clears and Ctrl+D fills down.

#include <QStringList>
#include <QTableView>

#include <functional>

class GridView : public QTableView
{
    Q_OBJECT
public:
    explicit GridView(QWidget *parent = nullptr);

    // A block of cells pasted with its top left at (row, column); false when refused.
    std::function<bool(int row, int column, const QList<QStringList> &cells)> paste;
    // What Delete writes into a cell of the column (empty text for a text column, "0" for a number).
    std::function<QString(int column)> cleared;

    // The selection's bounding block, or the current cell alone.
    QRect selectedBlock() const;
    QString copyText() const;
    bool pasteText(const QString &text);
    void clearBlock();
    void fillDown();

protected:
    void keyPressEvent(QKeyEvent *event) override;
    void closeEditor(QWidget *editor, QAbstractItemDelegate::EndEditHint hint) override;
};
