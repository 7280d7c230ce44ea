// SPDX-License-Identifier: MIT
#include "EditorModels.h"

#include <QBrush>
#include <QColor>

#include "EditDocument.h"
#include "base/MainGrid.h"

// Shows the document's stops, fares and announcement lines as three flat tables that hold no route
// data of their own. data() reads the current route on every call. setData() checks the typed text
// and hands it to the document, which pushes a command and emits changed(). That signal comes back
// to follow(), which tells the views, so setData() sends no dataChanged itself. Rows and columns
// count from 0 here, while fare columns in the document count from 1.
DocumentTable::DocumentTable(EditDocument *doc, QObject *parent) : QAbstractTableModel(parent), m_doc(doc)
{
    // follow() calls the virtual rowCount(), which the derived models supply, so it can be
    // connected here but not called until the derived model is built.
    connect(doc, &EditDocument::changed, this, &DocumentTable::follow);
}

void DocumentTable::follow()
{
    const int now = rowCount();
    // m_rows starts at -1, so the first changed() always resets. Afterwards only a different row
    // count does; a moved stop or a new name keeps the view's place.
    if (now != m_rows) {
        m_rows = now;
        beginResetModel();
        endResetModel();
        return;
    }
    if (now > 0)
        Q_EMIT dataChanged(index(0, 0), index(now - 1, columnCount() - 1));
    // The fares table's row headers carry stop names, so they go stale when a name changes even
    // though the row count does not.
    Q_EMIT headerDataChanged(Qt::Vertical, 0, qMax(now - 1, 0));
}

Qt::ItemFlags DocumentTable::flags(const QModelIndex &index) const
{
    return QAbstractTableModel::flags(index) | Qt::ItemIsEditable;
}

StopsModel::StopsModel(EditDocument *doc, QObject *parent) : DocumentTable(doc, parent)
{
}

int StopsModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_doc->route().stops.size());
}

int StopsModel::columnCount(const QModelIndex &parent) const
{
    // One column for each EditDocument::Field; column numbers and enum values are used as the same
    // thing.
    return parent.isValid() ? 0 : 5;
}

QVariant StopsModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || (role != Qt::DisplayRole && role != Qt::EditRole))
        return {};
    const RouteEdit::Stop &s = m_doc->route().stops.at(index.row());
    switch (index.column()) {
    case EditDocument::Name:
        return s.name;
    case EditDocument::Ticket:
        return int(s.ticket);
    case EditDocument::Reading:
        return s.reading;
    case EditDocument::English:
        return s.english;
    case EditDocument::Seconds:
        // The last stop's time is hidden only from display: the edit role still gives it, so a
        // stored value is kept and shows again if a stop is added after it.
        if ((index.row() + 1 == rowCount() && role == Qt::DisplayRole) || !s.secondsToNext)
            return QString(); // the last stop has no next one
        return *s.secondsToNext;
    }
    return {};
}

bool StopsModel::setData(const QModelIndex &index, const QVariant &value, int role)
{
    if (!index.isValid() || role != Qt::EditRole)
        return false;
    QVariant v = value;
    // A blank time becomes an invalid QVariant, which setStopField() stores as no time.
    if (index.column() == EditDocument::Seconds && value.toString().trimmed().isEmpty()) {
        v = QVariant();
    } else if (index.column() == EditDocument::Ticket || index.column() == EditDocument::Seconds) {
        // Goes through text, so a number from an editor widget and typed text meet the same check.
        // Refusing with false leaves the document as it was.
        const auto n = RouteEdit::parseCell(value.toString());
        if (!n || (index.column() == EditDocument::Seconds && *n < 0))
            return false;
        v = int(*n);
    }
    m_doc->setStopField(index.row(), index.column(), v);
    return true;
}

QVariant StopsModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (role != Qt::DisplayRole)
        return {};
    if (orientation == Qt::Vertical)
        return section + 1;
    static const char *const names[] = {"停留所名", "整理券番号", "読み(カナ)", "英語名", "次まで(秒)"};
    return section >= 0 && section < 5 ? QString::fromUtf8(names[section]) : QVariant();
}

FaresModel::FaresModel(EditDocument *doc, int dataColumn, int stepSoundColumn, QObject *parent)
    : DocumentTable(doc, parent), m_dataColumn(dataColumn), m_stepSoundColumn(stepSoundColumn)
{
}

int FaresModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_doc->route().stops.size());
}

int FaresModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : kFareColumns;
}

QVariant FaresModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid())
        return {};
    // Table column 0 shows fare[1]; fare[0] has no column.
    const qint16 fare = m_doc->route().stops.at(index.row()).fare[index.column() + 1];
    switch (role) {
    case Qt::DisplayRole:
    case Qt::EditRole:
        return int(fare);
    case Qt::ToolTipRole:
        return RouteEdit::fareMeaning(fare);
    case Qt::ForegroundRole:
        // The two special values stand out from real fares: 0 is gray and -1 dark red. The column
        // header's tool tip explains them.
        if (fare == 0)
            return QBrush(Qt::gray);
        if (fare == -1)
            return QBrush(Qt::darkRed);
        return {};
    case Qt::BackgroundRole:
        // Columns beyond the unit's cells are kept but never shown.
        return index.column() >= kCellCount ? QBrush(QColor(0xEE, 0xEE, 0xEE)) : QVariant();
    case Qt::TextAlignmentRole:
        return int(Qt::AlignRight | Qt::AlignVCenter);
    }
    return {};
}

bool FaresModel::setData(const QModelIndex &index, const QVariant &value, int role)
{
    if (!index.isValid() || role != Qt::EditRole)
        return false;
    const auto fare = RouteEdit::parseCell(value.toString());
    if (!fare)
        return false;
    m_doc->setFare(index.row(), index.column() + 1, *fare);
    return true;
}

QVariant FaresModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation == Qt::Vertical) {
        if (role != Qt::DisplayRole)
            return {};
        const auto &stops = m_doc->route().stops;
        return section < stops.size() ? QStringLiteral("%1 %2").arg(section + 1).arg(stops[section].name) : QVariant();
    }
    const int column = section + 1;
    if (role == Qt::DisplayRole) {
        // A column can carry both marks: if both settings name column 5, it reads "5 情 音".
        QString text = QString::number(column);
        if (column == m_dataColumn)
            text += QStringLiteral(" 情");
        if (column == m_stepSoundColumn)
            text += QStringLiteral(" 音");
        return text;
    }
    if (role == Qt::ToolTipRole) {
        QStringList lines{QStringLiteral("整理券 %1").arg(column)};
        // column counts from 1 here, so <= kCellCount draws the same border as the >= test on the
        // 0-based index in data().
        lines << (column <= kCellCount ? QStringLiteral("運賃表示の %1 番目の枠").arg(column)
                                       : QStringLiteral("運賃表示にはない列"));
        if (column == m_dataColumn)
            lines << QStringLiteral("情報表示のデータ列");
        if (column == m_stepSoundColumn)
            lines << QStringLiteral("送りの音を選ぶ列");
        lines << QStringLiteral("−1: 表示しない、0: 未発行");
        return lines.join(QLatin1Char('\n'));
    }
    return {};
}

TapeModel::TapeModel(EditDocument *doc, std::function<QString(const QString &)> reading, QObject *parent)
    : DocumentTable(doc, parent), m_reading(std::move(reading))
{
}

int TapeModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_doc->route().tape.size());
}

int TapeModel::columnCount(const QModelIndex &parent) const
{
    // Without a reading function the fourth column does not exist, so the view has no cell to ask
    // for.
    return parent.isValid() ? 0 : (m_reading ? 4 : 3);
}

QVariant TapeModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || (role != Qt::DisplayRole && role != Qt::EditRole))
        return {};
    const AnnounceEntry &e = m_doc->route().tape.at(index.row());
    switch (index.column()) {
    case 0:
        return e.Text;
    case 1:
        return int(e.StepFlag);
    case 2:
        return int(e.SoundFlag);
    case 3:
        // Called afresh each time the cell's text is asked for; any caching is left to the
        // function.
        return m_reading ? m_reading(e.Text) : QString();
    }
    return {};
}

bool TapeModel::setData(const QModelIndex &index, const QVariant &value, int role)
{
    if (!index.isValid() || role != Qt::EditRole || index.column() > 2)
        return false;
    // The document takes whole lines, so one is copied, changed in one part and put back.
    AnnounceEntry e = m_doc->route().tape.at(index.row());
    if (index.column() == 0) {
        e.Text = value.toString();
    } else {
        const auto n = RouteEdit::parseCell(value.toString());
        if (!n)
            return false;
        (index.column() == 1 ? e.StepFlag : e.SoundFlag) = *n;
    }
    m_doc->setTapeLine(index.row(), e);
    return true;
}

QVariant TapeModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (role != Qt::DisplayRole)
        return {};
    if (orientation == Qt::Vertical)
        return section + 1;
    static const char *const names[] = {"放送文", "StepFlag", "SoundFlag", "読み"};
    return section >= 0 && section < 4 ? QString::fromUtf8(names[section]) : QVariant();
}

Qt::ItemFlags TapeModel::flags(const QModelIndex &index) const
{
    const Qt::ItemFlags f = DocumentTable::flags(index);
    // Takes back the editable flag that DocumentTable gives, because the reading is worked out
    // from the text and cannot be set.
    return index.column() <= 2 ? f : f & ~Qt::ItemIsEditable;
}
