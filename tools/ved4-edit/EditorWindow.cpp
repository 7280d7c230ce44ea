// SPDX-License-Identifier: MIT
#include "EditorWindow.h"

#include <QCloseEvent>
#include <QDialog>
#include <QDialogButtonBox>
#include <QDockWidget>
#include <QFileDialog>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QInputDialog>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenuBar>
#include <QMessageBox>
#include <QPushButton>
#include <QScreen>
#include <QSpinBox>
#include <QSplitter>
#include <QTabWidget>
#include <QTimer>
#include <QToolBar>
#include <QVBoxLayout>

#include "EditorModels.h"
#include "GridView.h"
#include "GtfsImport.h"
#include "Hy3Csv.h"
#include "RouteFiles.h"
#include "base/InputFile.h"
#include "base/OutputFile.h"
#include "base/Sjis.h"
#include "core/DataIo.h"
#include "display/ChimeiCtl_C2.h"
#include "display/ChimeiLayout.h"
#include "sound/JaSpeechEngine.h"
#include "sound/mdlSndAPI.h"
#include "supportlib/MsgBox.h"

namespace {

// Builds the route editor's main window: three tabs over one EditDocument, a list of checks below
// them, and the menus. An edit goes from a table, button or dialog to the document; its changed()
// signal then refreshes the tables, the typed readings, the checks and the name display. Opening a
// route or starting anew clears the undo stack, while imports and fill tools are ordinary undoable
// changes. The menus ask mayDiscard() before they drop unsaved work, and save() is the one way to
// the route's files. The speech engine is made on first need.
QString title()
{
    return QStringLiteral("路線データの編集");
}

QPushButton *button(const QString &text, QWidget *parent, const std::function<void()> &clicked)
{
    auto *b = new QPushButton(text, parent);
    QObject::connect(b, &QPushButton::clicked, parent, clicked);
    return b;
}

void warn(QWidget *parent, const QString &caption, const QString &text)
{
    MsgBox::show(parent, text, caption, QMessageBox::Warning);
}

// Gives the row of the current cell, not the top of the selection; in a block selected over
// several rows the two can differ. -1 when the view has no current cell.
int firstSelectedRow(const QTableView *view)
{
    const QModelIndex c = view->currentIndex();
    return c.isValid() ? c.row() : -1;
}

} // namespace

EditorWindow::EditorWindow(const UnitSettings &settings, QWidget *parent)
    : QMainWindow(parent), m_settings(settings), m_folder(settings.fareFolder), m_files(std::make_unique<RouteFiles>())
{
    setObjectName(QStringLiteral("EditorWindow"));
    // The models come before the pages, whose views need them, and connect to changed() before
    // this window does. Qt calls slots in connection order, so the tables have followed a change
    // before the handler below runs.
    m_stopsModel = new StopsModel(&m_doc, this);
    m_faresModel = new FaresModel(&m_doc, settings.dataColumn, settings.stepSoundColumn, this);
    // The callback goes through reading(), which caches results and makes the speech engine only
    // when a reading is first asked for.
    m_tapeModel = new TapeModel(
        &m_doc, [this](const QString &text) { return reading(text); }, this);

    m_tabs = new QTabWidget(this);
    m_tabs->addTab(buildStopsPage(), QStringLiteral("停留所(&1)"));
    m_tabs->addTab(buildFaresPage(), QStringLiteral("運賃(&2)"));
    m_tabs->addTab(buildTapePage(), QStringLiteral("放送(&3)"));
    setCentralWidget(m_tabs);

    auto *dock = new QDockWidget(QStringLiteral("確認"), this);
    dock->setObjectName(QStringLiteral("checksDock"));
    dock->setFeatures(QDockWidget::NoDockWidgetFeatures);
    m_checks = new QListWidget(dock);
    m_checks->setObjectName(QStringLiteral("checks"));
    connect(m_checks, &QListWidget::itemActivated, this,
            [this](QListWidgetItem *item) { goToFinding(m_checks->row(item)); });
    connect(m_checks, &QListWidget::itemClicked, this,
            [this](QListWidgetItem *item) { goToFinding(m_checks->row(item)); });
    dock->setWidget(m_checks);
    addDockWidget(Qt::BottomDockWidgetArea, dock);
    resizeDocks({dock}, {140}, Qt::Vertical);

    buildMenus();
    // Readings are renewed first, which empties the cache, so table cells painted afterwards do
    // not show a reading made with old entries.
    connect(&m_doc, &EditDocument::changed, this, [this] {
        updateReadings();
        updateChecks();
        showSelectedName();
    });
    // The title follows cleanChanged, not changed(): the stack updates its clean state only after
    // redo() or undo() has returned, so isModified() would be one step late inside changed().
    connect(m_doc.undoStack(), &QUndoStack::cleanChanged, this, &EditorWindow::updateTitle);
    // Its size, as much of it as the screen has room for.
    QSize size(1100, 760);
    // On a screen with 1000 by 700 usable pixels the window becomes 900 by 630.
    if (const QScreen *on = screen())
        size = size.boundedTo(on->availableGeometry().size() * 9 / 10);
    resize(size);
    // Comes last: reset() emits changed(), whose handlers use the views, the checks list and the
    // labels built above.
    newRoute();
}

EditorWindow::~EditorWindow()
{
    // The views ask the models, and the models the document, as the window hides its children on
    // the way out; the document is a member and would be gone by then. The widgets go first.
    qDeleteAll(findChildren<QWidget *>(Qt::FindDirectChildrenOnly));
}

void EditorWindow::buildMenus()
{
    QMenu *file = menuBar()->addMenu(QStringLiteral("ファイル(&F)"));
    file->addAction(QStringLiteral("新規(&N)"), QKeySequence::New, this, [this] {
        if (mayDiscard())
            newRoute();
    });
    file->addAction(QStringLiteral("系統を開く(&O)..."), QKeySequence::Open, this, [this] {
        // Asked before the number prompt, so choosing to save writes the old route under its old
        // number.
        if (!mayDiscard())
            return;
        bool ok = false;
        const QString text =
            QInputDialog::getText(this, title(), QStringLiteral("系統番号:"), QLineEdit::Normal, m_routeText, &ok);
        if (ok && !text.trimmed().isEmpty())
            openRoute(text.trimmed());
    });
    // Only the folder changes. The open route stays as it is, and the next save() writes it into
    // the new folder.
    file->addAction(QStringLiteral("フォルダーの選択(&D)..."), this, [this] {
        const QString dir = QFileDialog::getExistingDirectory(this, QStringLiteral("運賃データのフォルダー"), m_folder);
        if (!dir.isEmpty()) {
            m_folder = dir;
            updateTitle();
        }
    });
    file->addAction(QStringLiteral("保存(&S)"), QKeySequence::Save, this, [this] { save(); });
    file->addAction(QStringLiteral("系統番号を付けて保存(&A)..."), QKeySequence::SaveAs, this, [this] { saveAs(); });
    file->addSeparator();
    file->addAction(QStringLiteral("CSVの読み込み(&I)..."), this, &EditorWindow::importCsv);
    file->addAction(QStringLiteral("CSVの書き出し(&E)..."), this, &EditorWindow::exportCsv);
    file->addAction(QStringLiteral("GTFS-JPの読み込み(zip)(&G)..."), this, [this] { importGtfs(false); });
    file->addAction(QStringLiteral("GTFS-JPの読み込み(フォルダー)..."), this, [this] { importGtfs(true); });
    file->addSeparator();
    QAction *tryIt = file->addAction(QStringLiteral("運賃表示器で試す(&T)"), this, &EditorWindow::tryOnUnit);
    tryIt->setShortcut(QKeySequence(Qt::Key_F5));
    file->addSeparator();
    file->addAction(QStringLiteral("閉じる(&C)"), QKeySequence::Close, this, &QWidget::close);

    QMenu *edit = menuBar()->addMenu(QStringLiteral("編集(&E)"));
    QAction *undo = m_doc.undoStack()->createUndoAction(this, QStringLiteral("元に戻す"));
    undo->setShortcut(QKeySequence::Undo);
    QAction *redo = m_doc.undoStack()->createRedoAction(this, QStringLiteral("やり直し"));
    redo->setShortcut(QKeySequence::Redo);
    edit->addAction(undo);
    edit->addAction(redo);
}

QWidget *EditorWindow::buildStopsPage()
{
    auto *page = new QSplitter(this);
    auto *view = new GridView(page);
    view->setObjectName(QStringLiteral("stops"));
    view->setModel(m_stopsModel);
    view->horizontalHeader()->setSectionResizeMode(EditDocument::Name, QHeaderView::Stretch);
    view->paste = [this](int row, int column, const QList<QStringList> &cells) {
        return m_doc.pasteStops(row, column, cells);
    };
    view->cleared = [](int column) {
        return column == EditDocument::Ticket || column == EditDocument::Seconds ? QStringLiteral("0") : QString();
    };
    m_stopsView = view;
    // setModel() gives the view its selection model, so this connection must come after it.
    connect(view->selectionModel(), &QItemSelectionModel::currentRowChanged, this, [this] { showSelectedName(); });

    auto *side = new QWidget(page);
    auto *layout = new QVBoxLayout(side);
    m_chimei = new ChimeiCtl_C2(side);
    m_chimei->setObjectName(QStringLiteral("ChimeiCtl"));
    // Applied before the start wait is set to 0, so the editor's value stands whatever the
    // settings bring.
    m_settings.apply(*m_chimei);
    // The editor keeps its window answering: the scroll starts at once instead of after the unit's hold.
    m_chimei->setScrollStartWait(0);
    m_chimei->setFixedSize(ChimeiLayout::kWidth, ChimeiLayout::kHeight);
    layout->addWidget(m_chimei);
    m_cells = new QLabel(side);
    m_cells->setObjectName(QStringLiteral("cells"));
    layout->addWidget(m_cells);
    m_marks = new QLabel(side);
    m_marks->setObjectName(QStringLiteral("marks"));
    m_marks->setStyleSheet(QStringLiteral("color: #b00000"));
    m_marks->setWordWrap(true);
    layout->addWidget(m_marks);
    auto *buttons = new QHBoxLayout;
    // A new stop goes below the current row, or at the end when there is none, with a ticket
    // number one above that of the stop it follows: after ticket 7 comes 8. An empty route starts
    // at 1.
    buttons->addWidget(button(QStringLiteral("追加(&I)"), side, [this] {
        const int row = firstSelectedRow(m_stopsView);
        RouteEdit::Stop s;
        const auto &stops = m_doc.route().stops;
        if (!stops.isEmpty())
            s.ticket = qint16(stops[row < 0 ? stops.size() - 1 : row].ticket + 1);
        else
            s.ticket = 1;
        m_doc.insertStop(row < 0 ? int(stops.size()) : row + 1, s);
        // stops refers into the document, which insertStop() has already changed. With 5 stops and
        // no current row the new one went to row 5, size() is now 6, and size() - 1 selects it.
        m_stopsView->setCurrentIndex(m_stopsModel->index(row < 0 ? int(stops.size()) - 1 : row + 1, 0));
    }));
    buttons->addWidget(button(QStringLiteral("削除"), side, [this] {
        const QRect b = static_cast<GridView *>(m_stopsView)->selectedBlock();
        if (!b.isEmpty())
            m_doc.removeStops(b.top(), b.height());
    }));
    buttons->addWidget(button(QStringLiteral("↑"), side, [this] {
        const int row = firstSelectedRow(m_stopsView);
        if (row > 0) {
            m_doc.moveStop(row, row - 1);
            // The current cell moves with the stop, so repeated presses carry the same stop on. A
            // move keeps the row count, so follow() does not reset the table and the current
            // column is still there to read.
            m_stopsView->setCurrentIndex(m_stopsModel->index(row - 1, m_stopsView->currentIndex().column()));
        }
    }));
    buttons->addWidget(button(QStringLiteral("↓"), side, [this] {
        const int row = firstSelectedRow(m_stopsView);
        if (row >= 0 && row + 1 < m_stopsModel->rowCount()) {
            m_doc.moveStop(row, row + 1);
            m_stopsView->setCurrentIndex(m_stopsModel->index(row + 1, m_stopsView->currentIndex().column()));
        }
    }));
    layout->addLayout(buttons);
    layout->addStretch();
    page->addWidget(view);
    page->addWidget(side);
    page->setStretchFactor(0, 1);
    return page;
}

QWidget *EditorWindow::buildFaresPage()
{
    auto *page = new QWidget(this);
    auto *layout = new QVBoxLayout(page);
    auto *tools = new QHBoxLayout;
    tools->addWidget(button(QStringLiteral("距離別運賃..."), page, [this] { fillByDistance(); }));
    tools->addWidget(button(QStringLiteral("均一運賃..."), page, [this] { fillFlat(); }));
    tools->addWidget(button(QStringLiteral("小児運賃の列..."), page, [this] { fillChild(); }));
    tools->addWidget(button(QStringLiteral("選んだ枠を消去"), page, [this] { clearSelectedFares(); }));
    tools->addStretch();
    tools->addWidget(new QLabel(QStringLiteral("−1: 表示しない　0: 未発行　灰色の列: 運賃表示にない列　"
                                               "情: 情報表示のデータ列　音: 送りの音の列"),
                                page));
    layout->addLayout(tools);
    auto *view = new GridView(page);
    view->setObjectName(QStringLiteral("fares"));
    view->setModel(m_faresModel);
    view->horizontalHeader()->setDefaultSectionSize(48);
    view->paste = [this](int row, int column, const QList<QStringList> &cells) {
        return m_doc.pasteFares(row, column, cells);
    };
    view->cleared = [](int) { return QStringLiteral("0"); };
    m_faresView = view;
    layout->addWidget(view);
    return page;
}

QWidget *EditorWindow::buildTapePage()
{
    auto *page = new QWidget(this);
    auto *layout = new QVBoxLayout(page);
    auto *tools = new QHBoxLayout;
    tools->addWidget(button(QStringLiteral("停留所から作成..."), page, [this] { generateTape(); }));
    tools->addWidget(button(QStringLiteral("行の追加"), page, [this] {
        const int row = firstSelectedRow(m_tapeView);
        m_doc.insertTapeLine(row < 0 ? int(m_doc.route().tape.size()) : row + 1, AnnounceEntry{QString(), 1, 1});
    }));
    tools->addWidget(button(QStringLiteral("行の削除"), page, [this] {
        const QRect b = static_cast<GridView *>(m_tapeView)->selectedBlock();
        if (!b.isEmpty())
            m_doc.removeTapeLines(b.top(), b.height());
    }));
    QPushButton *play = button(QStringLiteral("再生(&P)"), page, [this] { playLine(); });
    play->setObjectName(QStringLiteral("play"));
    tools->addWidget(play);
    tools->addWidget(button(QStringLiteral("■"), page, [this] {
        // Uses m_engine, not engine(), so pressing stop does not make an engine just to silence
        // it.
        if (m_engine)
            m_engine->Stop();
    }));
    tools->addStretch();
    layout->addLayout(tools);
    auto *view = new GridView(page);
    view->setObjectName(QStringLiteral("tape"));
    view->setModel(m_tapeModel);
    view->horizontalHeader()->setSectionResizeMode(0, QHeaderView::Stretch);
    view->horizontalHeader()->setSectionResizeMode(3, QHeaderView::Stretch);
    // The document has no paste of its own for the tape, so the block is worked into a copy of the
    // list and set in one command. A flag that does not parse returns false, and the document does
    // not see the half-changed copy. Text that falls in the reading column or beyond is ignored.
    view->paste = [this](int row, int column, const QList<QStringList> &cells) {
        QList<AnnounceEntry> tape = m_doc.route().tape;
        for (int i = 0; i < cells.size(); ++i) {
            // Pasting 4 lines at row 2 of a 3-line tape ends with 6 lines. Added lines start with
            // both flags at 1.
            while (tape.size() <= row + i)
                tape.append(AnnounceEntry{QString(), 1, 1});
            AnnounceEntry &e = tape[row + i];
            for (int c = 0; c < cells[i].size(); ++c) {
                if (column + c == 0)
                    e.Text = cells[i][c];
                else if (column + c <= 2) {
                    const auto v = RouteEdit::parseCell(cells[i][c]);
                    if (!v)
                        return false;
                    (column + c == 1 ? e.StepFlag : e.SoundFlag) = *v;
                }
            }
        }
        m_doc.setTape(tape, QStringLiteral("放送の貼り付け"));
        return true;
    };
    view->cleared = [](int column) { return column == 0 ? QString() : QStringLiteral("0"); };
    m_tapeView = view;
    layout->addWidget(view);
    return page;
}

void EditorWindow::updateTitle()
{
    const QString route =
        m_routeText.isEmpty() ? QStringLiteral("新しい系統") : QStringLiteral("系統 %1").arg(m_routeText);
    // Qt shows the modified mark at [*] while setWindowModified(true) is in force and hides the
    // placeholder otherwise.
    setWindowTitle(QStringLiteral("%1[*] - %2").arg(route, title()));
    setWindowModified(m_doc.isModified());
}

// Rebuilds the list from nothing: problems met on opening first, then the findings in m_findings
// order. goToFinding() turns a list row back into a finding by that layout, so a row put before or
// between them would send clicks to the wrong place.
void EditorWindow::updateChecks()
{
    m_findings = RouteChecks::check(m_doc.route());
    m_checks->clear();
    for (const QString &p : m_openProblems)
        m_checks->addItem(QStringLiteral("読み込み: %1").arg(p));
    for (const RouteChecks::Finding &f : m_findings) {
        QString where;
        switch (f.where) {
        case RouteChecks::Where::Route:
            where = QStringLiteral("系統");
            break;
        case RouteChecks::Where::Stop:
            where = QStringLiteral("停留所 %1").arg(f.row + 1);
            break;
        case RouteChecks::Where::Fare:
            where = QStringLiteral("運賃 %1 の整理券 %2").arg(f.row + 1).arg(f.column);
            break;
        case RouteChecks::Where::Tape:
            where = f.row < 0 ? QStringLiteral("放送") : QStringLiteral("放送 %1").arg(f.row + 1);
            break;
        }
        // The cross and the red colour mark a refused finding, the kind that stops save(); the
        // triangle is only a warning. Giving m_checks to the constructor also adds the item to the
        // list.
        auto *item = new QListWidgetItem(
            QStringLiteral("%1 %2: %3").arg(f.refused ? QStringLiteral("✖") : QStringLiteral("△"), where, f.text),
            m_checks);
        item->setForeground(f.refused ? QColor(0xB0, 0, 0) : QColor(0x80, 0x60, 0));
    }
    // This row stands for no finding; goToFinding() ignores it because m_findings is empty.
    if (m_checks->count() == 0)
        m_checks->addItem(QStringLiteral("問題はありません。"));
}

void EditorWindow::goToFinding(int index)
{
    // With 2 opening problems, list row 3 is finding 1, while rows 0 and 1 turn negative and are
    // ignored.
    index -= int(m_openProblems.size());
    if (index < 0 || index >= m_findings.size())
        return;
    const RouteChecks::Finding &f = m_findings[index];
    if (f.row < 0)
        return;
    switch (f.where) {
    case RouteChecks::Where::Route:
        return;
    case RouteChecks::Where::Stop:
        m_tabs->setCurrentIndex(0);
        m_stopsView->setCurrentIndex(m_stopsModel->index(f.row, 0));
        m_stopsView->setFocus();
        return;
    case RouteChecks::Where::Fare:
        m_tabs->setCurrentIndex(1);
        // Findings count fare columns from 1, the table from 0.
        m_faresView->setCurrentIndex(m_faresModel->index(f.row, f.column - 1));
        m_faresView->setFocus();
        return;
    case RouteChecks::Where::Tape:
        m_tabs->setCurrentIndex(2);
        m_tapeView->setCurrentIndex(m_tapeModel->index(f.row, 0));
        m_tapeView->setFocus();
        return;
    }
}

// Runs both when the current row changes and after each document change, so the cell count and the
// marks follow a name as it is edited. No current row counts as an empty name, which blanks the
// cell count.
void EditorWindow::showSelectedName()
{
    const int row = firstSelectedRow(m_stopsView);
    const auto &stops = m_doc.route().stops;
    const QString name = row >= 0 && row < stops.size() ? stops[row].name : QString();
    const Sjis::Encoded sjis = Sjis::encode(name);
    const int cells = int(ChimeiLayout::pieces(sjis.bytes).size());
    const bool prefix = m_settings.tsugiwaMode == 1;
    m_cells->setText(
        name.isEmpty()
            ? QString()
            : QStringLiteral("%1セル%2")
                  .arg(cells)
                  .arg(ChimeiLayout::layout(cells, prefix).scrolls ? QStringLiteral("(スクロール)") : QString()));
    QStringList marks;
    // Characters missing from Shift-JIS are reported first; the font is looked at only when the
    // whole name encodes.
    if (!sjis.ok())
        marks << QStringLiteral("Shift-JIS にない文字: %1").arg(Sjis::characterAt(name, sjis.badIndex));
    else if (const QStringList bad = RouteChecks::undrawable(name); !bad.isEmpty())
        marks << QStringLiteral("書体にない文字: %1").arg(bad.join(QStringLiteral("、")));
    m_marks->setText(marks.join(QLatin1Char('\n')));
    // Edits to fares or the tape also end up here. Without this test each of them would send the
    // same name to the display again.
    if (name == m_shownName)
        return;
    m_shownName = name;
    // From the event loop, not from inside this handler: a long name's scroll cycle runs inside
    // SetChimei until another name replaces it.
    QTimer::singleShot(0, m_chimei, [chimei = m_chimei, name] { chimei->SetChimei(name); });
}

// True means the caller may go on. Choosing to save gives save()'s answer, so a refused or
// cancelled save also stops the caller and the changes stay.
bool EditorWindow::mayDiscard()
{
    if (!m_doc.isModified())
        return true;
    const auto answer = MsgBox::show(
        this,
        QStringLiteral("%1 の変更は保存されていません。保存しますか?")
            .arg(m_routeText.isEmpty() ? QStringLiteral("新しい系統") : QStringLiteral("系統 ") + m_routeText),
        title(), QMessageBox::Question, QMessageBox::Save | QMessageBox::Discard | QMessageBox::Cancel);
    if (answer == QMessageBox::Save)
        return save();
    return answer == QMessageBox::Discard;
}

void EditorWindow::closeEvent(QCloseEvent *event)
{
    if (!mayDiscard()) {
        event->ignore();
        return;
    }
    // A name that fits ends a scroll cycle that may be on the stack.
    m_chimei->SetChimei(QString());
    if (m_engine)
        m_engine->Stop();
    event->accept();
}

void EditorWindow::newRoute()
{
    m_routeText.clear();
    // Cleared before reset(), whose changed() signal rebuilds the checks list from them.
    m_openProblems.clear();
    m_doc.reset({});
    // Needed besides cleanChanged: when the document was already clean that signal does not come,
    // yet the route number has changed.
    updateTitle();
    updateChecks();
}

void EditorWindow::openRoute(const QString &routeText)
{
    const RouteFiles::Opened opened = m_files->open(m_folder, routeText);
    m_routeText = routeText;
    m_openProblems = opened.problems;
    // A route that is not found is no error: the number is kept, the notice tops the checks list,
    // and the next save() writes under that number.
    if (!opened.found)
        m_openProblems.prepend(QStringLiteral("新しい系統です(%1 にデータがありません)").arg(m_folder));
    m_doc.reset(opened.route);
    updateTitle();
    updateChecks();
    if (!opened.route.stops.isEmpty())
        m_stopsView->setCurrentIndex(m_stopsModel->index(0, 0));
}

bool EditorWindow::save()
{
    // saveAs() comes back here with m_routeText set, so the two do not call each other without
    // end.
    if (m_routeText.isEmpty())
        return saveAs();
    const QList<RouteChecks::Finding> findings = RouteChecks::check(m_doc.route());
    if (RouteChecks::refuses(findings)) {
        // The result of find_if is used without a test against end(), which relies on refuses()
        // being true only when some finding has refused set.
        warn(this, title(),
             QStringLiteral("運賃表示器が受け付けないため保存しません:\n%1")
                 .arg(std::find_if(findings.begin(), findings.end(), [](const auto &f) { return f.refused; })->text));
        return false;
    }
    // An empty string means success. On failure markSaved() is not reached, so unsaved changes
    // still count as unsaved.
    const QString error = m_files->save(m_folder, m_routeText, m_doc.route());
    if (!error.isEmpty()) {
        warn(this, title(), QStringLiteral("保存できませんでした。元のファイルはそのままです:\n%1").arg(error));
        return false;
    }
    // The files now hold what is on screen, so problems met when reading the old ones no longer
    // apply.
    m_openProblems.clear();
    m_doc.markSaved();
    // Called outright because saving a clean route under a new number sends no cleanChanged.
    // updateChecks() is likewise needed to take the cleared problems off the list.
    updateTitle();
    updateChecks();
    return true;
}

bool EditorWindow::saveAs()
{
    bool ok = false;
    const QString text =
        QInputDialog::getText(this, title(), QStringLiteral("保存する系統番号:"), QLineEdit::Normal, m_routeText, &ok)
            .trimmed();
    if (!ok || text.isEmpty())
        return false;
    // One to five ASCII digits: "12345" passes, "123456" and full-width digits do not.
    static const QRegularExpression digits(QStringLiteral("^[0-9]{1,5}$"));
    if (!digits.match(text).hasMatch()) {
        warn(this, title(), QStringLiteral("系統番号は5桁までの数字です。"));
        return false;
    }
    // save() reads m_routeText, so the new number goes in first and the old one comes back if the
    // save is refused or fails. Otherwise a later save would go to a number the user's failed
    // attempt left behind.
    const QString before = m_routeText;
    m_routeText = text;
    if (save())
        return true;
    m_routeText = before;
    updateTitle();
    return false;
}

void EditorWindow::fillByDistance()
{
    QDialog dialog(this);
    dialog.setWindowTitle(QStringLiteral("距離別運賃"));
    auto *form = new QFormLayout(&dialog);
    auto *ladder = new QLineEdit(&dialog);
    ladder->setObjectName(QStringLiteral("ladder"));
    ladder->setPlaceholderText(QStringLiteral("170 180 190 ..."));
    auto *base = new QSpinBox(&dialog);
    base->setRange(0, 32767);
    base->setValue(170);
    auto *step = new QSpinBox(&dialog);
    step->setRange(0, 32767);
    step->setValue(10);
    auto *every = new QSpinBox(&dialog);
    every->setRange(1, 150);
    auto *count = new QSpinBox(&dialog);
    count->setRange(1, 150);
    count->setValue(40);
    form->addRow(QStringLiteral("区間数ごとの運賃(0区間から):"), ladder);
    form->addRow(QStringLiteral("初乗り:"), base);
    form->addRow(QStringLiteral("加算:"), step);
    form->addRow(QStringLiteral("加算する区間数:"), every);
    form->addRow(QStringLiteral("段の数:"), count);
    // The spin boxes only write the ladder's text, replacing what was typed. The text is what is
    // read after OK, so it can still be edited by hand.
    form->addRow(button(QStringLiteral("段を作る"), &dialog, [=] {
        QStringList parts;
        for (int v : RouteEdit::ladderFromBaseStep(base->value(), step->value(), every->value(), count->value()))
            parts << QString::number(v);
        ladder->setText(parts.join(QLatin1Char(' ')));
    }));
    auto *box = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, &dialog);
    connect(box, &QDialogButtonBox::accepted, &dialog, &QDialog::accept);
    connect(box, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
    form->addRow(box);
    if (dialog.exec() != QDialog::Accepted)
        return;
    const auto steps = RouteEdit::parseLadder(ladder->text());
    if (!steps) {
        warn(this, title(), QStringLiteral("運賃は-32768～32767の数を空白で区切って入れてください。"));
        return;
    }
    // The fill works on a copy that goes back as a whole, which makes it one step to undo; the
    // flat and child fills below do the same.
    QList<RouteEdit::Stop> stops = m_doc.route().stops;
    RouteEdit::faresByLadder(stops, *steps);
    m_doc.setStops(stops, QStringLiteral("距離別運賃"));
}

void EditorWindow::fillFlat()
{
    bool ok = false;
    // The range lets in -1, the value for a fare that is not shown.
    const int fare =
        QInputDialog::getInt(this, QStringLiteral("均一運賃"), QStringLiteral("運賃:"), 200, -1, 32767, 10, &ok);
    if (!ok)
        return;
    QList<RouteEdit::Stop> stops = m_doc.route().stops;
    RouteEdit::flatFare(stops, fare);
    m_doc.setStops(stops, QStringLiteral("均一運賃"));
}

void EditorWindow::fillChild()
{
    QDialog dialog(this);
    dialog.setWindowTitle(QStringLiteral("小児運賃の列"));
    auto *form = new QFormLayout(&dialog);
    form->addRow(new QLabel(QStringLiteral("小児は半額、ただし5円は10円に切り上げ"), &dialog));
    auto *from = new QSpinBox(&dialog);
    from->setRange(1, kFareColumns);
    auto *to = new QSpinBox(&dialog);
    to->setRange(1, kFareColumns);
    const QModelIndex c = m_faresView->currentIndex();
    // Offers the column of the current cell as the adult fares and the configured data column as
    // the target. The view's columns count from 0, the spin boxes from 1.
    from->setValue(c.isValid() ? c.column() + 1 : 1);
    to->setValue(m_settings.dataColumn);
    form->addRow(QStringLiteral("大人運賃の列:"), from);
    form->addRow(QStringLiteral("小児運賃を入れる列:"), to);
    auto *box = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, &dialog);
    connect(box, &QDialogButtonBox::accepted, &dialog, &QDialog::accept);
    connect(box, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
    form->addRow(box);
    if (dialog.exec() != QDialog::Accepted)
        return;
    QList<RouteEdit::Stop> stops = m_doc.route().stops;
    RouteEdit::childColumn(stops, from->value(), to->value());
    m_doc.setStops(stops, QStringLiteral("小児運賃"));
}

void EditorWindow::clearSelectedFares()
{
    // Leaves the work to the view, which got the text for emptied cells through view->cleared in
    // buildFaresPage().
    static_cast<GridView *>(m_faresView)->clearBlock();
}

void EditorWindow::generateTape()
{
    QDialog dialog(this);
    dialog.setWindowTitle(QStringLiteral("放送の作成"));
    auto *form = new QFormLayout(&dialog);
    form->addRow(new QLabel(QStringLiteral("{name} は停留所名、{first} と {last} は始発と終点です。"), &dialog));
    auto line = [&](const QString &label, const QString &text) {
        auto *e = new QLineEdit(text, &dialog);
        e->setMinimumWidth(520);
        form->addRow(label, e);
        return e;
    };
    QLineEdit *greeting = line(QStringLiteral("始発の案内:"), m_templates.greeting);
    QLineEdit *next = line(QStringLiteral("次の停留所:"), m_templates.next);
    QLineEdit *request = line(QStringLiteral("添える文:"), m_templates.request);
    auto *every = new QSpinBox(&dialog);
    every->setRange(0, 300);
    every->setValue(m_templates.requestEvery);
    // Qt shows this text in place of the lowest value, so 0 reads as adding no sentence.
    every->setSpecialValueText(QStringLiteral("添えない"));
    form->addRow(QStringLiteral("添える停留所(何番目ごと):"), every);
    QLineEdit *last = line(QStringLiteral("終点:"), m_templates.last);
    QLineEdit *closing = line(QStringLiteral("終わりの案内:"), m_templates.closing);
    auto *box = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, &dialog);
    connect(box, &QDialogButtonBox::accepted, &dialog, &QDialog::accept);
    connect(box, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
    form->addRow(box);
    if (dialog.exec() != QDialog::Accepted)
        return;
    // Kept for the next time the dialog opens, but only after OK. The templates are outside the
    // document, so undoing the new tape does not bring the old wording back.
    m_templates.greeting = greeting->text();
    m_templates.next = next->text();
    m_templates.request = request->text();
    m_templates.requestEvery = every->value();
    m_templates.last = last->text();
    m_templates.closing = closing->text();
    // Replaces the whole tape, lines edited by hand included; undo brings them back.
    m_doc.setTape(RouteEdit::generateTape(m_doc.route().stops, m_templates), QStringLiteral("放送の作成"));
}

JaSpeechEngine *EditorWindow::engine()
{
    // One attempt for the window's life: if create() gives nothing, later calls return null at
    // once and do not try again. Callers must test the result.
    if (!m_engineTried) {
        m_engineTried = true;
        m_engine = JaSpeechEngine::create();
        // While there was no engine updateReadings() did nothing but clear the cache, so readings
        // typed or loaded until now are handed over here.
        updateReadings();
    }
    return m_engine.get();
}

void EditorWindow::updateReadings()
{
    // A cached reading may rest on an entry that has just changed, so all of them go, even before
    // an engine exists.
    m_readings.clear();
    if (!m_engine)
        return;
    // The readings typed in the stops table, as the route's readings file gives them.
    QList<ReadingOverride> readings;
    for (const RouteEdit::Stop &s : m_doc.route().stops)
        if (!s.name.isEmpty() && !s.reading.isEmpty())
            readings.append(ReadingOverride{s.name, s.reading});
    m_engine->setRouteReadings(readings, QStringLiteral("ved4-edit"));
}

QString EditorWindow::reading(const QString &text)
{
    // With this variable set, showing the tape does not make an engine; playLine() still does.
    if (qEnvironmentVariableIsSet("VED4_EDIT_NO_SPEECH"))
        return QString();
    const auto cached = m_readings.constFind(text);
    if (cached != m_readings.constEnd())
        return *cached;
    // engine() may empty m_readings on its first run, so it is called before the insert, and the
    // iterator cached must not be used after it.
    JaSpeechEngine *e = engine();
    const QString r = e ? e->reading(text) : QString();
    // An empty result is stored too, so a text without a reading is not asked for again until the
    // cache is cleared.
    m_readings.insert(text, r);
    return r;
}

void EditorWindow::playLine()
{
    const int row = firstSelectedRow(m_tapeView);
    const auto &tape = m_doc.route().tape;
    if (row < 0 || row >= tape.size())
        return;
    const AnnounceEntry &e = tape[row];
    // Flags 1 to 3 pick a sound by index; other values play no sound, and the line is still
    // spoken.
    const QString sound = e.SoundFlag >= 1 && e.SoundFlag <= 3 ? m_settings.announceSound[e.SoundFlag] : QString();
    if (!sound.isEmpty())
        mdlSndAPI::PlaySnd(sound, QStringLiteral("S3"), -1, 0);
    if (JaSpeechEngine *eng = engine()) {
        eng->Stop();
        eng->Speak(e.Text);
    } else {
        warn(this, title(), QStringLiteral("音声合成が使えません。"));
    }
}

void EditorWindow::importCsv()
{
    // Asked although the import can be undone: choosing to save writes the route as it was, before
    // the records change.
    if (!mayDiscard())
        return;
    const QString path =
        QFileDialog::getOpenFileName(this, QStringLiteral("CSVの読み込み"), m_folder, QStringLiteral("CSV (*.csv)"));
    if (path.isEmpty())
        return;
    const InputFile::Result file = InputFile::read(path, Hy3Csv::kMaxCsvBytes);
    if (file.status != InputFile::Status::Ok) {
        warn(this, title(), InputFile::explain(file));
        return;
    }
    const Hy3Csv::ParseResult parsed = Hy3Csv::fromCsv(file.bytes);
    if (!parsed.ok()) {
        warn(this, title(), QStringLiteral("%1 行目: %2").arg(parsed.errorLine).arg(parsed.error));
        return;
    }
    // The import builds on the current route and leaves m_routeText alone, so the next save()
    // writes the result under the same number.
    m_doc.setRoute(RouteEdit::withRecords(m_doc.route(), parsed.records), QStringLiteral("CSVの読み込み"));
}

void EditorWindow::importGtfs(bool folder)
{
    if (!mayDiscard())
        return;
    const auto imported = GtfsImport::ask(this, folder, m_folder);
    if (!imported)
        return;
    // The imported number is taken only by a route that has none; an open route keeps its own.
    if (m_routeText.isEmpty())
        m_routeText = imported->routeNo;
    m_doc.setRoute(GtfsImport::route(*imported), QStringLiteral("GTFS-JPの読み込み"));
    updateTitle();
}

void EditorWindow::exportCsv()
{
    // Proposes the route's fare file name with .csv added, or just the folder when the route has
    // no number yet.
    const QString path = QFileDialog::getSaveFileName(
        this, QStringLiteral("CSVの書き出し"),
        m_folder + (m_routeText.isEmpty()
                        ? QString()
                        : QStringLiteral("/") + DataIo::fareFileName(m_routeText) + QStringLiteral(".csv")),
        QStringLiteral("CSV (*.csv)"));
    if (path.isEmpty())
        return;
    // Writes the route as it stands, unsaved edits included, and does not mark it saved. A value
    // in error means the write failed.
    if (const auto error = OutputFile::write(path, Hy3Csv::toCsv(m_doc.route().records())))
        warn(this, title(), OutputFile::explain(*error));
}

void EditorWindow::tryOnUnit()
{
    // The unit gets a folder and a number, not the route itself, so the files must hold the
    // current state first. An unnumbered route is saved even when unchanged, since it needs a
    // number.
    if ((m_doc.isModified() || m_routeText.isEmpty()) && !save())
        return;
    if (m_tryOnUnit)
        m_tryOnUnit(m_folder, m_routeText);
}
