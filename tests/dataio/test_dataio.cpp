// SPDX-License-Identifier: MIT
// The load step of route setting: every refusal with its message and the route state after it.
#include <gtest/gtest.h>

#include <QDir>
#include <QTemporaryDir>

#include "base/AppInfo.h"
#include "common/TestSupport.h"
#include "core/DataIo.h"

using TestSupport::MessageBoxRecorder;

namespace {

// Each refusal text is compared whole with the text of the recorded message box, so a change of
// wording, or of the \r\n in kSection, has to be made here too.
const QString kNoData = QStringLiteral("指定した系統のデータがありません...");
const QString kZero = QStringLiteral("指定した系統はデータの数が0(未登録)の可能性があります...");
const QString kSection =
    QStringLiteral("指定した区間はデータの数よりも多いです...\r\n  解決法：正しい区間を入力して下さい.");
const QString kPathNotFound = QStringLiteral("パスが見つかりません。");
const QString kOverflow = QStringLiteral("オーバーフローしました。");
const QString kIndex = QStringLiteral("インデックスが有効範囲にありません。");

// Low byte first, as the count at the head of a fare file. The masks let negative values through
// in two's complement: 5 gives 05 00, -3 gives FD FF and -32768 gives 00 80.
QByteArray le16(int v)
{
    return QByteArray(1, char(v & 0xFF)) + char((v >> 8) & 0xFF);
}

StopRecord stop(const QString &name, int seiri, int fareBase)
{
    StopRecord s;
    s.Chimei = name;
    s.SeiriNum = qint16(seiri);
    // Fare is indexed from 1. Each value is base plus column, so a misplaced column shows: a stop
    // with base 30 holds 31 in column 1 and 180 in column 150.
    for (int k = 1; k <= kFareColumns; ++k)
        s.Fare[k] = qint16(fareBase + k);
    return s;
}

// Records are numbered from 1 in name and ticket number, and their fare bases lie ten apart:
// record 5 is 停留所5 with fares 51 to 200. The prefix tells the records of one route from those of
// another.
QList<StopRecord> stops(int n, const QString &prefix = QStringLiteral("停留所"))
{
    QList<StopRecord> out;
    for (int i = 1; i <= n; ++i)
        out << stop(prefix + QString::number(i), i, i * 10);
    return out;
}

QByteArray fileOf(const QList<StopRecord> &records)
{
    const FareFile::EncodeResult r = FareFile::encode(records);
    // EXPECT rather than ASSERT, because ASSERT can only be used in a function that returns void.
    // A failed encoding marks the test as failed, yet the bytes are still returned.
    EXPECT_TRUE(r.ok()) << r.error.toStdString();
    return r.bytes;
}

// Same bytes with another count in front.
QByteArray withCount(int count, const QList<StopRecord> &records)
{
    // mid(2) drops the two count bytes the encoder wrote and leaves the records untouched, so
    // withCount(0, stops(2)) is a zero count followed by two complete records.
    return le16(count) + fileOf(records).mid(2);
}

class DataIoTest : public ::testing::Test
{
protected:
    // Runs before each test, and again for each row of LoadCases, so it has to rebuild the whole
    // starting state: a fresh RouteState and a rewritten 900.hy3 in the same folder.
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        // The normalised folder ends in a slash, which is why the tests can append a file name
        // directly.
        folder = DataIo::normaliseFolder(dir.path());
        route = DataIo::RouteState();
        // A previous route that a refusal must leave in place: 3 stops, shown from row 2.
        ASSERT_TRUE(TestSupport::writeAll(folder + "900.hy3", fileOf(stops(3, QStringLiteral("前")))));
        // This recorder ends with SetUp, so a box raised by the preparing load is caught here and
        // is not counted among those of the test.
        MessageBoxRecorder quiet;
        ASSERT_TRUE(route.LoadFareData(folder, "900", 2));
        ASSERT_TRUE(quiet.requests().isEmpty());
    }

    // Checks that a refusal changed neither the counters nor the table. The prefix 前 marks the old
    // rows, and row 4 must still be empty: a five-stop file that was partly stored before its
    // refusal would have filled it.
    void expectPreviousRouteKept() const
    {
        EXPECT_EQ(route.StopCount, 3);
        // CurStop counts from 0 while the section given to the load counts from 1, so section 2
        // leaves 1 here.
        EXPECT_EQ(route.CurStop, 1);
        EXPECT_EQ(route.FareTable(1).Chimei, QStringLiteral("前1"));
        EXPECT_EQ(route.FareTable(3).Fare[150], 30 + 150);
        EXPECT_EQ(route.FareTable(4), StopRecord{});
    }

    QTemporaryDir dir;
    QString folder;
    DataIo::RouteState route;
};

struct LoadCase
{
    const char *name;
    QByteArray bytes; // written as 12.hy3 unless empty with noFile
    // Counts from 1. The cases accept it up to one below the number of stops, so at least one stop
    // follows the starting one.
    qint16 section;
    QString message;   // empty: the load succeeds
    int stopCount = 0; // on success
    // Needed because an empty file and a missing one both have empty bytes but are refused with
    // different messages, kZero and kNoData.
    bool noFile = false;
};

} // namespace

TEST_F(DataIoTest, LoadCases)
{
    const QList<StopRecord> five = stops(5);
    QByteArray shortFile = fileOf(five);
    // Losing one byte cuts only the last record, so the expected message names record 5 of 5.
    shortFile.chop(1);
    // The limits are tried from both sides: with 5 stops section 4 loads and section 5 is refused,
    // so a single stop leaves no valid section at all. 301 records fill the table and the 302nd
    // has no row. A count of -32768 has its own message, since one less no longer fits in 16 bits,
    // while -3 merely fails the section test.
    const QList<LoadCase> cases = {
        {"count 0 with records after it", withCount(0, stops(2)), 1, kZero},
        {"empty file reads as count 0", QByteArray(), 1, kZero},
        {"count 5, section 1", fileOf(five), 1, {}, 5},
        {"count 5, section 4 (last allowed)", fileOf(five), 4, {}, 5},
        {"count 5, section 5 refused", fileOf(five), 5, kSection},
        {"count 5, section 300 refused", fileOf(five), 300, kSection},
        {"count 1 always refused", fileOf(stops(1)), 1, kSection},
        {"301 records load", fileOf(stops(301)), 1, {}, 301},
        {"302 records: index out of range", fileOf(stops(302)), 1, kIndex},
        {"count -32768 overflows", le16(-32768), 1, kOverflow},
        {"negative count refused by the section test", withCount(-3, stops(2)), 1, kSection},
        {"short file refused before the table is cleared", shortFile, 1,
         QStringLiteral("指定した系統のデータファイルが壊れています（5 件中 5 件目の途中で終わっています）...")},
        {"file cut inside the count", QByteArray(1, '\x05'), 1,
         QStringLiteral("指定した系統のデータファイルが壊れています（データの数が読めません）...")},
        {"missing file", {}, 1, kNoData, 0, true},
    };
    for (const LoadCase &c : cases) {
        SCOPED_TRACE(c.name);
        // GoogleTest calls SetUp once per test, not per row. Without this call a row that loads
        // would leave its route behind, and the next refusal would be compared with the wrong one.
        SetUp();
        // The folder is shared by all the rows, so the file of the row before would otherwise
        // still be there for the missing file case.
        QFile::remove(folder + "12.hy3");
        if (!c.noFile) {
            ASSERT_TRUE(TestSupport::writeAll(folder + "12.hy3", c.bytes));
        }
        MessageBoxRecorder boxes;
        const bool ok = route.LoadFareData(folder, "12", c.section);
        if (c.message.isEmpty()) {
            EXPECT_TRUE(ok);
            EXPECT_TRUE(boxes.requests().isEmpty());
            EXPECT_EQ(route.StopCount, c.stopCount);
            EXPECT_EQ(route.CurStop, c.section - 1);
            // The last row is the one checked, as it shows that reading went through to the end:
            // for 301 records its Fare[150] is 3010 + 150 = 3160.
            EXPECT_EQ(route.FareTable(c.stopCount).Chimei, QStringLiteral("停留所%1").arg(c.stopCount));
            EXPECT_EQ(route.FareTable(c.stopCount).SeiriNum, c.stopCount);
            EXPECT_EQ(route.FareTable(c.stopCount).Fare[150], c.stopCount * 10 + 150);
            // Rows past the count must be blank. ASSERT stops at the first bad row instead of
            // reporting hundreds.
            for (int row = c.stopCount + 1; row <= DataIo::kFareRows; ++row)
                ASSERT_EQ(route.FareTable(row), StopRecord{}) << "row " << row << " not empty";
        } else {
            EXPECT_FALSE(ok);
            // ASSERT, because first() below needs a list that is not empty.
            ASSERT_EQ(boxes.requests().size(), 1);
            const MsgBox::Request &box = boxes.requests().first();
            EXPECT_EQ(box.text, c.message);
            EXPECT_EQ(box.title, QStringLiteral("ミチシルベVed4"));
            EXPECT_EQ(box.icon, QMessageBox::NoIcon);
            EXPECT_EQ(box.buttons, QMessageBox::StandardButtons(QMessageBox::Ok));
            expectPreviousRouteKept();
        }
    }
}

TEST_F(DataIoTest, MissingFolderIsToldApartFromMissingFile)
{
    MessageBoxRecorder boxes;
    EXPECT_FALSE(route.LoadFareData(folder + "nowhere/", "12", 1));
    EXPECT_FALSE(route.LoadFareData(folder, "12", 1));
    ASSERT_TRUE(QDir(folder).mkdir("14.hy3")); // a folder where the file should be cannot be opened
    EXPECT_FALSE(route.LoadFareData(folder, "14", 1));
    // One recorder spans the three loads, so this compares the order of the messages as well as
    // their texts.
    EXPECT_EQ(boxes.texts(), QStringList({kPathNotFound, kNoData, QStringLiteral("パス名が無効です。")}));
    expectPreviousRouteKept();
}

TEST_F(DataIoTest, NamesLoadAsStoredIncludingEmptyAndShiftJis)
{
    // 髙 and ① exist only in the Windows variant of Shift-JIS, and half-width katakana take one
    // byte each, so a plain conversion or a wrong length would change the second name.
    QList<StopRecord> records = {stop(QString(), 1, 0), stop(QStringLiteral("髙島町～ｴｷﾏｴ①"), 2, 0),
                                 stop(QStringLiteral("終点"), 3, 0)};
    ASSERT_TRUE(TestSupport::writeAll(folder + "5.hy3", fileOf(records)));
    MessageBoxRecorder boxes;
    ASSERT_TRUE(route.LoadFareData(folder, "5", 1));
    EXPECT_EQ(route.FareTable(1).Chimei, QString());
    EXPECT_EQ(route.FareTable(2).Chimei, records[1].Chimei);
    EXPECT_EQ(route.FareTable(2), records[1]);
}

TEST_F(DataIoTest, FileIsFoundWithoutRegardToCase)
{
    // The two files differ in their number of stops, 4 and 6, so StopCount alone tells which one
    // was read.
    ASSERT_TRUE(TestSupport::writeAll(folder + "12.HY3", fileOf(stops(4))));
    MessageBoxRecorder boxes;
    EXPECT_TRUE(route.LoadFareData(folder, "12", 2));
    EXPECT_TRUE(boxes.requests().isEmpty());
    EXPECT_EQ(route.StopCount, 4);

    // The exact name wins over a name that differs only in case.
    ASSERT_TRUE(TestSupport::writeAll(folder + "12.hy3", fileOf(stops(6))));
    EXPECT_TRUE(route.LoadFareData(folder, "12", 2));
    EXPECT_EQ(route.StopCount, 6);
}

TEST_F(DataIoTest, EmptyFolderReadsFromTheCurrentFolder)
{
    ASSERT_TRUE(TestSupport::writeAll(folder + "7.hy3", fileOf(stops(2))));
    const QString before = QDir::currentPath();
    QDir::setCurrent(dir.path());
    MessageBoxRecorder boxes;
    const bool ok = route.LoadFareData(QString(), "7", 1);
    // Restored before the checks, so that later tests do not run from a folder that is removed
    // with the fixture.
    QDir::setCurrent(before);
    EXPECT_TRUE(ok);
    EXPECT_EQ(route.StopCount, 2);
}

// Item 1 is the name, item 2 the ticket number and items 3 to 152 are fares 1 to 150, so a fare's
// column is its item less 2. The cases share one route, and the refused ones aim at cells no other
// case fills, so the zeros read afterwards prove that nothing was stored.
TEST(DataIo, SetFareDataBounds)
{
    DataIo::RouteState route;
    using R = DataIo::StoreResult;
    struct Case
    {
        const char *name;
        int row, item;
        QVariant value;
        R want;
    };
    const Case cases[] = {
        {"row 0", 0, 2, 5, R::IndexOutOfRange},
        {"row 302", 302, 2, 5, R::IndexOutOfRange},
        {"item 0", 1, 0, 5, R::IndexOutOfRange},
        {"item 153 (fare column 151)", 1, 153, 5, R::IndexOutOfRange},
        {"row 301, item 152 (last fare)", 301, 152, 7, R::Stored},
        {"row 1, name", 1, 1, QStringLiteral("始発"), R::Stored},
        {"fare 32767", 1, 3, 32767, R::Stored},
        {"fare -32768", 1, 4, -32768, R::Stored},
        {"fare 32768 overflows", 1, 5, 32768, R::Overflow},
        {"fare -32769 overflows", 1, 5, -32769, R::Overflow},
        {"ticket number not a number", 1, 2, QStringLiteral("abc"), R::TypeMismatch},
    };
    route.ClearFareData();
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(route.SetFareData(c.row, c.item, c.value), c.want);
    }
    EXPECT_EQ(route.FareTable(301).Fare[150], 7);
    EXPECT_EQ(route.FareTable(1).Chimei, QStringLiteral("始発"));
    EXPECT_EQ(route.FareTable(1).Fare[1], 32767);
    EXPECT_EQ(route.FareTable(1).Fare[2], -32768);
    EXPECT_EQ(route.FareTable(1).Fare[3], 0) << "a refused value was stored";
    EXPECT_EQ(route.FareTable(1).SeiriNum, 0) << "a refused value was stored";
    EXPECT_EQ(route.FareTable(0), StopRecord{});
    EXPECT_EQ(route.FareTable(302), StopRecord{});

    // Clearing is checked on the first and last rows, both filled by the cases above.
    route.ClearFareData();
    EXPECT_EQ(route.FareTable(301), StopRecord{});
    EXPECT_EQ(route.FareTable(1), StopRecord{});
}

TEST(DataIo, RouteTextHelpers)
{
    EXPECT_EQ(DataIo::fareFileName("00012"), "12");
    EXPECT_EQ(DataIo::fareFileName(""), "0");
    EXPECT_EQ(DataIo::fareFileName("00000"), "0");
    EXPECT_EQ(DataIo::fareFileName("10"), "10");
    // Text is held to 1 to 300, 300 being the last section a full table of 301 stops allows. 99999
    // lies beyond 16 bits: cut down before the limit was applied it would turn negative and give
    // 1.
    const std::pair<const char *, int> sections[] = {
        {"", 1}, {"000", 1}, {"0", 1}, {"1", 1}, {"012", 12}, {"300", 300}, {"301", 300}, {"999", 300}, {"99999", 300}};
    for (const auto &[text, want] : sections)
        EXPECT_EQ(DataIo::startSectionFromText(text), want) << "section text '" << text << "'";
    // An empty folder must stay empty, as a slash added to it would mean the root instead of the
    // current folder.
    EXPECT_EQ(DataIo::normaliseFolder(""), "");
    EXPECT_EQ(DataIo::normaliseFolder("/data"), "/data/");
    EXPECT_EQ(DataIo::normaliseFolder("/data/"), "/data/");
}
