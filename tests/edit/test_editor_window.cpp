// SPDX-License-Identifier: MIT
// The route editor's window, offscreen: a sample route opened, edited with the keyboard, saved
// and opened again; an unchanged save writes the same bytes; the checks lead to their row.
#include <gtest/gtest.h>

#include <QDir>
#include <QLabel>
#include <QListWidget>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>

#include "EditorWindow.h"
#include "GridView.h"
#include "GtfsImport.h"
#include "Hy3Csv.h"
#include "RouteChecks.h"
#include "RouteFiles.h"
#include "common/TestSupport.h"
#include "edit/EditorFixture.h"
#include "route/FareFile.h"
#include "route/RouteNames.h"

namespace {

using EditorFixture::kRoute21;
using EditorFixture::kSamples;

class EditorWindowTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        ASSERT_TRUE(EditorFixture::copyRoute21(dir.path()));
        window.setFolder(dir.path());
        window.openRoute(QStringLiteral("00021"));
        window.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    }

    // Types text into the current cell of view and ends the edit with Enter.
    static void type(QTableView *view, const QString &text)
    {
        // Key by key as an input method hands them over (QTest's own key clicks take ASCII only):
        // the first opens the cell's editor, the others go to it.
        QTest::sendKeyEvent(QTest::Click, view, Qt::Key_unknown, text.left(1), Qt::NoModifier);
        QWidget *editor = view->indexWidget(view->currentIndex());
        ASSERT_NE(editor, nullptr) << "typing opened an editor";
        for (const QChar c : text.mid(1))
            QTest::sendKeyEvent(QTest::Click, editor, Qt::Key_unknown, QString(c), Qt::NoModifier);
        QTest::keyClick(editor, Qt::Key_Return);
        QApplication::processEvents(); // the delegate commits from a queued call
    }

    QTemporaryDir dir;
    EditorWindow window{UnitSettings{}};
};

} // namespace

TEST_F(EditorWindowTest, UnchangedSaveWritesTheSameBytes)
{
    EXPECT_EQ(window.document().route().stops.size(), 46);
    EXPECT_EQ(window.document().route().stops[1].english, QStringLiteral("Shinkawa Station East"));
    EXPECT_FALSE(window.isWindowModified());
    ASSERT_TRUE(window.save());
    for (const QString &f : kRoute21)
        EXPECT_EQ(TestSupport::readAll(dir.filePath(f)), TestSupport::readAll(kSamples + QLatin1Char('/') + f))
            << f.toStdString();
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files).size(), kRoute21.size()) << "no file more";
}

TEST_F(EditorWindowTest, KeyboardEditsSaveAndOpenAgain)
{
    QTableView *stops = window.stopsView();
    stops->setCurrentIndex(stops->model()->index(1, 0));
    type(stops, QStringLiteral("新川駅東口"));
    EXPECT_EQ(window.document().route().stops[1].name, QStringLiteral("新川駅東口"));
    EXPECT_EQ(stops->currentIndex().row(), 2) << "Enter goes down";
    EXPECT_TRUE(window.isWindowModified());
    EXPECT_TRUE(window.windowTitle().contains(QStringLiteral("系統 00021")));

    QTableView *fares = window.faresView();
    fares->setCurrentIndex(fares->model()->index(2, 0));
    type(fares, QStringLiteral("230"));
    EXPECT_EQ(window.document().route().stops[2].fare[1], 230);
    // Tab moves right, as in a spreadsheet.
    fares->setCurrentIndex(fares->model()->index(3, 0));
    fares->setFocus();
    QTest::keyClick(fares, Qt::Key_Tab);
    EXPECT_EQ(fares->currentIndex().column(), 1);

    ASSERT_TRUE(window.save());
    EXPECT_FALSE(window.isWindowModified());
    EditorWindow again{UnitSettings{}};
    again.setFolder(dir.path());
    again.openRoute(QStringLiteral("21"));
    EXPECT_EQ(again.document().route(), window.document().route());
    EXPECT_EQ(again.document().route().stops[1].name, QStringLiteral("新川駅東口"));
    // The names file follows the renamed stop, so it still belongs to the fare data.
    EXPECT_EQ(again.document().route().stops[1].english, QStringLiteral("Shinkawa Station East"));
    EXPECT_TRUE(again.checksList()->findItems(QStringLiteral("読み込み"), Qt::MatchStartsWith).isEmpty());
}

TEST_F(EditorWindowTest, CopyAndPasteBlocksAsTabSeparatedText)
{
    auto *fares = static_cast<GridView *>(window.faresView());
    fares->setCurrentIndex(fares->model()->index(3, 0));
    fares->selectionModel()->select(QItemSelection(fares->model()->index(3, 0), fares->model()->index(4, 2)),
                                    QItemSelectionModel::ClearAndSelect);
    EXPECT_EQ(fares->copyText(), QStringLiteral("180\t170\t0\n190\t180\t170\n"));
    fares->selectionModel()->clearSelection();
    fares->setCurrentIndex(fares->model()->index(10, 5));
    ASSERT_TRUE(fares->pasteText(QStringLiteral("1\t2\r\n3\t-1\r\n")));
    const auto &s = window.document().route().stops;
    EXPECT_EQ((QList<int>{s[10].fare[6], s[10].fare[7], s[11].fare[6], s[11].fare[7]}), (QList<int>{1, 2, 3, -1}));
    EXPECT_EQ(window.document().undoStack()->count(), 1) << "one paste, one step back";
    EXPECT_FALSE(fares->pasteText(QStringLiteral("1\tx\n")));
    EXPECT_EQ(window.document().undoStack()->count(), 1);
    window.document().undoStack()->undo();
    EXPECT_FALSE(window.isWindowModified());
}

TEST_F(EditorWindowTest, NameDisplayAndChecksLeadToTheRow)
{
    QTableView *stops = window.stopsView();
    stops->setCurrentIndex(stops->model()->index(37, 0)); // 鹿の沢温泉入口
    EXPECT_EQ(window.cellsLabel()->text(), QStringLiteral("7セル"));
    window.document().setStopField(40, EditDocument::Name, QStringLiteral("高原😀口"));
    const QList<QListWidgetItem *> found =
        window.checksList()->findItems(QStringLiteral("停留所 41"), Qt::MatchContains);
    ASSERT_EQ(found.size(), 1);
    EXPECT_TRUE(found.first()->text().contains(QStringLiteral("Shift-JIS")));
    window.checksList()->setCurrentItem(found.first());
    Q_EMIT window.checksList()->itemActivated(found.first());
    EXPECT_EQ(stops->currentIndex().row(), 40);
    // Nothing the unit would refuse is written.
    TestSupport::MessageBoxRecorder boxes;
    EXPECT_FALSE(window.save());
    ASSERT_EQ(boxes.requests().size(), 1);
    EXPECT_TRUE(boxes.requests().first().text.contains(QStringLiteral("受け付けない")));
    EXPECT_EQ(TestSupport::readAll(dir.filePath(QStringLiteral("21.hy3"))),
              TestSupport::readAll(kSamples + QStringLiteral("/21.hy3")));
}

TEST_F(EditorWindowTest, ClosingWithChangesAsks)
{
    window.document().setFare(3, 1, 999);
    {
        TestSupport::MessageBoxRecorder boxes(QMessageBox::Cancel);
        EXPECT_FALSE(window.close());
        ASSERT_EQ(boxes.requests().size(), 1);
        EXPECT_TRUE(boxes.requests().first().text.contains(QStringLiteral("保存されていません")));
        EXPECT_TRUE(window.isVisible());
    }
    TestSupport::MessageBoxRecorder boxes(QMessageBox::Discard);
    EXPECT_TRUE(window.close());
    EXPECT_EQ(TestSupport::readAll(dir.filePath(QStringLiteral("21.hy3"))),
              TestSupport::readAll(kSamples + QStringLiteral("/21.hy3")));
}

// A GTFS-JP route comes in through from-gtfs's own importer: saved, it is the files from-gtfs wrote.
TEST(GtfsImportTest, SavesWhatFromGtfsWrites)
{
    QString error;
    const auto feed = Gtfs::loadFeed(QStringLiteral(VED4_SOURCE_ROOT "/data/gtfs/donanbus"), &error);
    ASSERT_TRUE(feed) << error.toStdString();
    Gtfs::Options options;
    options.routeId = QStringLiteral("100310");
    options.routeNo = QStringLiteral("310");
    const auto imported = Gtfs::importRoute(*feed, options, &error);
    ASSERT_TRUE(imported) << error.toStdString();
    const RouteEdit::Route route = GtfsImport::route(*imported);
    EXPECT_FALSE(route.stops.isEmpty());
    EXPECT_TRUE(RouteChecks::check(route, false).isEmpty());
    QTemporaryDir dir;
    RouteFiles files;
    ASSERT_EQ(files.save(dir.path(), QStringLiteral("310"), route), QString());
    for (const char *f : {"310.hy3", "310tp.csv"})
        EXPECT_EQ(TestSupport::readAll(dir.filePath(QString::fromLatin1(f))),
                  TestSupport::readAll(kSamples + QLatin1Char('/') + QString::fromLatin1(f)))
            << f;
    // Its readings, English names and times are those of from-gtfs's extras (in the editor's order).
    EXPECT_EQ(files.open(dir.path(), QStringLiteral("310")).route, route);
    const RouteEdit::Route sample = RouteFiles().open(kSamples, QStringLiteral("310")).route;
    EXPECT_EQ(sample, route);
    EXPECT_TRUE(
        std::any_of(sample.stops.begin(), sample.stops.end(), [](const auto &s) { return !s.reading.isEmpty(); }));
    EXPECT_TRUE(sample.stops.first().secondsToNext.has_value());
}

// Route 00021 of the samples made from nothing as a user does: its names, ticket numbers and
// English names pasted into the stops, its fares filled by distance from a ladder, its
// announcements made from the stops, saved under its number. The fare data, the announcements and
// the English names are the sample's byte for byte.
TEST(FromNothing, MakesSampleRoute21)
{
    const Hy3Csv::ParseResult sample =
        Hy3Csv::fromCsv(TestSupport::readAll(QStringLiteral(VED4_SOURCE_ROOT "/data/routes/21.csv")));
    ASSERT_TRUE(sample.ok());
    QString error;
    const auto english = RouteNames::read(QStringLiteral(VED4_SOURCE_ROOT "/data/routes/21names.json"), &error);
    ASSERT_TRUE(english) << error.toStdString();
    // What the user types in a spreadsheet and pastes: name, ticket number, (no reading), English name.
    QString typed;
    for (int j = 0; j < sample.records.size(); ++j)
        typed += QStringLiteral("%1\t%2\t\t%3\n")
                     .arg(sample.records[j].Chimei)
                     .arg(sample.records[j].SeiriNum)
                     .arg(english->english(j + 1));

    QTemporaryDir dir;
    EditorWindow window{UnitSettings{}};
    window.setFolder(dir.path());
    window.openRoute(QStringLiteral("00021"));
    EXPECT_TRUE(window.document().route().stops.isEmpty()) << "a new route";
    auto *stops = static_cast<GridView *>(window.stopsView());
    stops->setCurrentIndex(QModelIndex());
    ASSERT_TRUE(stops->pasteText(typed));
    ASSERT_EQ(window.document().route().stops.size(), 46);
    // The sample's ladder: 170 yen, and 10 more every 39/32 sections, typed as the fares dialog takes it.
    QStringList ladder;
    for (int d = 0; d < 40; ++d)
        ladder << QString::number(170 + 10 * (d * 32 / 39));
    const auto steps = RouteEdit::parseLadder(ladder.join(u' '));
    ASSERT_TRUE(steps);
    QList<RouteEdit::Stop> filled = window.document().route().stops;
    RouteEdit::faresByLadder(filled, *steps);
    window.document().setStops(filled, QStringLiteral("距離別運賃"));
    window.document().setTape(RouteEdit::generateTape(window.document().route().stops, {}),
                              QStringLiteral("放送の作成"));
    EXPECT_TRUE(RouteChecks::check(window.document().route()).isEmpty());
    ASSERT_TRUE(window.save());

    for (const char *f : {"21.hy3", "21tp.csv", "21names.json"})
        EXPECT_EQ(TestSupport::readAll(dir.filePath(QString::fromLatin1(f))),
                  TestSupport::readAll(kSamples + QLatin1Char('/') + QString::fromLatin1(f)))
            << f;
    const auto saved = RouteNames::read(dir.filePath(QStringLiteral("21names.json")), &error);
    ASSERT_TRUE(saved) << error.toStdString();
    EXPECT_EQ(saved->stops(), english->stops());
    EXPECT_FALSE(QFile::exists(dir.filePath(QStringLiteral("21readings.json")))) << "no readings were typed";
    EXPECT_FALSE(QFile::exists(dir.filePath(QStringLiteral("21times.json")))) << "no times were typed";
}

// A file the unit refuses: opened as far as it can be, with the unit's reason in the checks.
TEST(OpenRefused, ShowsTheUnitsReason)
{
    QTemporaryDir dir;
    const QByteArray fare = TestSupport::readAll(kSamples + QStringLiteral("/21.hy3"));
    ASSERT_TRUE(TestSupport::writeAll(dir.filePath(QStringLiteral("21.hy3")), fare.left(fare.size() - 10)));
    ASSERT_TRUE(QFile::copy(kSamples + QStringLiteral("/21tp.csv"), dir.filePath(QStringLiteral("21tp.csv"))));
    EditorWindow window{UnitSettings{}};
    window.setFolder(dir.path());
    window.openRoute(QStringLiteral("21"));
    EXPECT_EQ(window.document().route().tape.size(), 47) << "the announcements are read";
    const QList<StopRecord> whole = FareFile::parse(fare).records;
    ASSERT_EQ(whole.size(), 46);
    const auto &stops = window.document().route().stops;
    ASSERT_EQ(stops.size(), 45) << "the stops before the file's end";
    for (int i = 0; i < 45; ++i)
        EXPECT_EQ(stops[i].name, whole[i].Chimei) << "row " << i + 1;
    const QList<QListWidgetItem *> found =
        window.checksList()->findItems(FareFile::msgShortFile(46, 46), Qt::MatchContains);
    EXPECT_EQ(found.size(), 1);
}
