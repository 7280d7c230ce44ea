// SPDX-License-Identifier: MIT
// The route editor's model: the fill tools against small tables and the sample route 00021, the
// checks with the unit's own texts, and undo and redo of each kind of change.
#include <gtest/gtest.h>

#include <QSignalSpy>
#include <QTemporaryDir>

#include "EditDocument.h"
#include "Hy3Csv.h"
#include "RouteChecks.h"
#include "RouteEdit.h"
#include "common/TestSupport.h"
#include "core/DataIo.h"
#include "display/DotFont.h"
#include "route/AnnounceFile.h"

using RouteEdit::Stop;

namespace {

// Makes one stop for each ticket number, in order, named 停1, 停2 and so on from the list's length
// before the append. Only name and ticket are set; tests that need fares, readings or times add
// them themselves.
QList<Stop> stopsWithTickets(const QList<int> &tickets)
{
    QList<Stop> out;
    for (int t : tickets) {
        Stop s;
        s.name = QStringLiteral("停%1").arg(out.size() + 1);
        s.ticket = qint16(t);
        out.append(s);
    }
    return out;
}

// Fare columns 1…n of every row.
QList<QList<int>> fares(const QList<Stop> &stops, int n)
{
    QList<QList<int>> out;
    for (const Stop &s : stops) {
        QList<int> row;
        // Starts at 1 because index 0 of a stop's fare array is no fare column, so the first entry
        // of each row is the fare for ticket 1.
        for (int k = 1; k <= n; ++k)
            row.append(s.fare[k]);
        out.append(row);
    }
    return out;
}

// Reads the CSV source of the sample and fills the stops only; the tape of the returned route
// stays empty. The parse is checked with EXPECT because gtest's ASSERT macros return without a
// value and so cannot stand in a function that returns one.
RouteEdit::Route sample21()
{
    const QByteArray csv = TestSupport::readAll(QStringLiteral(VED4_SOURCE_ROOT "/data/routes/21.csv"));
    const Hy3Csv::ParseResult parsed = Hy3Csv::fromCsv(csv);
    EXPECT_TRUE(parsed.ok()) << parsed.error.toStdString();
    RouteEdit::Route r;
    r.stops = RouteEdit::Route::fromRecords(parsed.records);
    return r;
}

} // namespace

// One fill to try: the stops are made from the tickets, and expected holds one row for each stop
// in the same order.
struct LadderCase
{
    const char *what;
    QList<int> tickets;
    QList<int> ladder;
    QList<QList<int>> expected; // columns 1…3
};

class Ladder : public ::testing::TestWithParam<LadderCase>
{
};

TEST_P(Ladder, FillsIssuedColumnsByDistance)
{
    QList<Stop> stops = stopsWithTickets(GetParam().tickets);
    for (Stop &s : stops)
        s.fare.fill(7); // what was there goes: unissued columns become 0
    // The 3 limits the fill to columns 1 to 3. Column 4 still holds the 7 put in above, which is
    // how the loop below sees an overrun.
    RouteEdit::faresByLadder(stops, GetParam().ladder, 3);
    EXPECT_EQ(fares(stops, 3), GetParam().expected);
    for (const Stop &s : stops)
        EXPECT_EQ(s.fare[4], 7) << "columns beyond those asked for stay";
}

// The ladder is indexed by the row's ticket less the column. With tickets 1, 2, 3 and ladder 100,
// 150, 200, the third stop has 3 - 1 = 2, so 200, in column 1 and 3 - 2 = 1, so 150, in column 2.
// A column is filled only from the row after the stop that first issues its ticket, hence the
// first row of zeros. Two stops sharing ticket 1 are 0 apart and take the first step, 100.
INSTANTIATE_TEST_SUITE_P(
    Cases, Ladder,
    ::testing::Values(
        LadderCase{"one ticket a stop", {1, 2, 3}, {100, 150, 200}, {{0, 0, 0}, {150, 0, 0}, {200, 150, 0}}},
        LadderCase{"shared ticket: same section fare", {1, 1, 2}, {100, 150}, {{0, 0, 0}, {100, 0, 0}, {150, 0, 0}}},
        LadderCase{
            "short ladder: its last step goes on", {1, 2, 3}, {100, 150}, {{0, 0, 0}, {150, 0, 0}, {150, 150, 0}}},
        LadderCase{"empty ladder clears", {1, 2, 3}, {}, {{0, 0, 0}, {0, 0, 0}, {0, 0, 0}}},
        LadderCase{
            "a ticket out of the grid issues nothing", {0, 2, 3}, {100, 150}, {{0, 0, 0}, {0, 0, 0}, {0, 150, 0}}}));

TEST(Ladder, RemakesTheFaresOfSampleRoute21)
{
    const RouteEdit::Route sample = sample21();
    ASSERT_EQ(sample.stops.size(), 46);
    QList<Stop> stops = sample.stops;
    // Rows count from 0 and columns from 1, and both ends are included, so this empties the whole
    // grid.
    RouteEdit::clearFares(stops, 0, int(stops.size()) - 1, 1, kFareColumns);
    // Proves that the clearing changed something; otherwise the last comparison could pass on
    // fares that were never refilled.
    ASSERT_NE(fares(stops, 40), fares(sample.stops, 40));
    // The sample's ladder: 170 yen, then 10 more every 39/32 sections.
    QList<int> ladder;
    // The integer division makes the uneven steps: d = 0 and 1 give 170, d = 2 gives 64 / 39 = 1
    // and so 180, d = 3 gives 190, and d = 39 gives 32 and so 490.
    for (int d = 0; d < 40; ++d)
        ladder.append(170 + 10 * (d * 32 / 39));
    RouteEdit::faresByLadder(stops, ladder);
    EXPECT_EQ(fares(stops, kFareColumns), fares(sample.stops, kFareColumns));
}

TEST(Ladder, FromBaseStepAndText)
{
    // A step is added after every second entry: 170 twice, 180 twice, then 190 as the fifth.
    EXPECT_EQ(RouteEdit::ladderFromBaseStep(170, 10, 2, 5), (QList<int>{170, 170, 180, 180, 190}));
    EXPECT_EQ(RouteEdit::ladderFromBaseStep(200, 30, 0, 3), (QList<int>{200, 230, 260})) << "every 0 is every 1";
    // Blanks, tabs, line ends, the ASCII comma and the Japanese 、 all separate numbers, and
    // several in a row count as one. A single part that is no number refuses the whole text, and
    // so does 40000, which is beyond a signed 16-bit value.
    EXPECT_EQ(RouteEdit::parseLadder(QStringLiteral(" 170, 180\t190、200\n")), (QList<int>{170, 180, 190, 200}));
    EXPECT_FALSE(RouteEdit::parseLadder(QStringLiteral("170 円")));
    EXPECT_FALSE(RouteEdit::parseLadder(QStringLiteral("40000")));
}

TEST(FlatFare, OnlyIssuedTickets)
{
    QList<Stop> stops = stopsWithTickets({1, 2, 2});
    RouteEdit::flatFare(stops, 210, 3);
    // Ticket 2 is first issued at the second stop, so that row has a fare for ticket 1 only. The
    // third stop issues ticket 2 again, but someone may already hold one from the stop before, so
    // both columns get 210.
    EXPECT_EQ(fares(stops, 3), (QList<QList<int>>{{0, 0, 0}, {210, 0, 0}, {210, 210, 0}}));
}

TEST(ChildFare, HalfRoundedUpToTenYen)
{
    const struct
    {
        // Half the adult fare, then up to the next ten: 170 gives 85 and so 90, 160 gives exactly
        // 80, 1 gives 10, and 32767 gives 16383.5 and so 16390. Zero and -1 come back unchanged,
        // so neither turns into a real fare.
        int adult, child;
    } cases[] = {{170, 90}, {180, 90}, {160, 80}, {175, 90}, {10, 10}, {1, 10}, {0, 0}, {-1, -1}, {32767, 16390}};
    for (const auto &c : cases)
        EXPECT_EQ(RouteEdit::childFare(qint16(c.adult)), c.child) << c.adult;
    QList<Stop> stops = stopsWithTickets({1, 2});
    stops[1].fare[1] = 170;
    stops[0].fare[41] = 55;
    // Column 41 is worked out from column 1 in every row. The 55 put into the first stop must be
    // overwritten by 0, as that stop has no adult fare in column 1.
    RouteEdit::childColumn(stops, 1, 41);
    EXPECT_EQ(stops[1].fare[41], 90);
    EXPECT_EQ(stops[0].fare[41], 0);
}

TEST(ClearFares, OnlyTheBlock)
{
    QList<Stop> stops = stopsWithTickets({1, 2, 3});
    for (Stop &s : stops)
        s.fare.fill(5);
    // First and last row, then first and last column: row 1 is the second stop, and of its fares
    // only columns 2 and 3 go to 0.
    RouteEdit::clearFares(stops, 1, 1, 2, 3);
    EXPECT_EQ(fares(stops, 4), (QList<QList<int>>{{5, 5, 5, 5}, {5, 0, 0, 5}, {5, 5, 5, 5}}));
    EXPECT_EQ(stops[1].fare[0], 5) << "column 0 is no fare column";
}

TEST(Tape, GeneratorMakesTheSampleTapeOfRoute21)
{
    const RouteEdit::Route sample = sample21();
    const auto read = AnnounceFile::read(QStringLiteral(VED4_SOURCE_ROOT "/data/routes/21tp.csv"));
    ASSERT_TRUE(read && read->ok);
    // The empty braces take the default templates, so a change to those defaults shows up here as
    // a difference from the sample's announcements.
    const QList<AnnounceEntry> tape = RouteEdit::generateTape(sample.stops, {});
    EXPECT_EQ(tape, read->entries);
}

TEST(Tape, EmptyTemplatesLeaveLinesOut)
{
    RouteEdit::TapeTemplates t;
    t.greeting.clear();
    t.closing.clear();
    t.requestEvery = 0;
    t.next = QStringLiteral("{name}へ");
    const QList<AnnounceEntry> tape = RouteEdit::generateTape(stopsWithTickets({1, 2, 3}), t);
    // Three stops give two lines: there is one for each stop after the first, and the cleared
    // greeting and closing add none. The last line is told apart by its sound flag, 3 instead of
    // 1.
    ASSERT_EQ(tape.size(), 2);
    EXPECT_EQ(tape[0], (AnnounceEntry{QStringLiteral("停2へ"), 1, 1}));
    EXPECT_EQ(tape[1].SoundFlag, 3);
    EXPECT_TRUE(RouteEdit::generateTape({}, {}).isEmpty());
}

TEST(Tsv, BlocksBothWays)
{
    const QList<QStringList> block{{"1", "2"}, {"", "-1"}};
    EXPECT_EQ(RouteEdit::toTsv(block), QStringLiteral("1\t2\n\t-1\n"));
    // The line end after the last row must not add an empty row, while the empty first cell of the
    // second row must be kept, or -1 would move a column to the left.
    EXPECT_EQ(RouteEdit::fromTsv(QStringLiteral("1\t2\r\n\t-1\r\n")), block);
    EXPECT_TRUE(RouteEdit::fromTsv(QString()).isEmpty());
    // The minus here is U+2212, not the ASCII hyphen, and blanks around the number are dropped.
    // Out of range, fractional and empty cells give no value; they are neither wrapped, rounded
    // nor read as 0.
    EXPECT_EQ(RouteEdit::parseCell(QStringLiteral(" −1 ")), qint16(-1));
    EXPECT_EQ(RouteEdit::parseCell(QStringLiteral("32767")), qint16(32767));
    EXPECT_FALSE(RouteEdit::parseCell(QStringLiteral("32768")));
    EXPECT_FALSE(RouteEdit::parseCell(QStringLiteral("1.5")));
    EXPECT_FALSE(RouteEdit::parseCell(QString()));
}

TEST(Records, RoundTripThroughTheFareFile)
{
    const RouteEdit::Route sample = sample21();
    const FareFile::EncodeResult enc = FareFile::encode(sample.records());
    ASSERT_TRUE(enc.ok());
    const FareFile::ReadResult back = FareFile::parse(enc.bytes);
    // The status is asserted before the records are compared, so a refused file is reported as
    // such and not as a list of differing stops.
    ASSERT_EQ(back.status, FareFile::ReadStatus::Ok);
    EXPECT_EQ(RouteEdit::Route::fromRecords(back.records), sample.stops);
    EXPECT_EQ(Hy3Csv::toCsv(sample.records()), Hy3Csv::toCsv(back.records));
}

// The checks: one row a finding, with the unit's own texts where it has one.
struct CheckCase
{
    const char *what;
    // Puts one fault into a route that has no findings, and must not cause a second one.
    std::function<void(RouteEdit::Route &)> edit;
    // The fields are the place, the row counted from 0 (-1 for the route or tape as a whole), the
    // fare column (0 where there is none), whether the unit refuses the route, and the text.
    RouteChecks::Finding expected;
};

class Checks : public ::testing::TestWithParam<CheckCase>
{
};

TEST_P(Checks, FindsOneFault)
{
    RouteEdit::Route route;
    route.stops = stopsWithTickets({1, 2, 3});
    route.tape = RouteEdit::generateTape(route.stops, {});
    // The route must start without findings, so that the single one found later can only come from
    // the edit.
    ASSERT_TRUE(RouteChecks::check(route, false).isEmpty());
    GetParam().edit(route);
    const QList<RouteChecks::Finding> found = RouteChecks::check(route, false);
    // The message shows the last finding when there are too many; the empty list is handled apart
    // because last() needs an element.
    ASSERT_EQ(found.size(), 1) << (found.isEmpty() ? "" : found.last().text.toStdString());
    EXPECT_EQ(found.first(), GetParam().expected) << found.first().text.toStdString();
    EXPECT_EQ(RouteChecks::refuses(found), GetParam().expected.refused);
}

using RouteChecks::Finding;
using RouteChecks::Where;

// Values sit just past their limits: ticket 151 of 150, 36001 seconds of 36000, 302 stops of 301.
// The fare of -5 goes into column 1 of the third stop, where ticket 1 is already issued, so only
// its sign is reported. The long line has 1995 characters of text, and two quotes and ",0,0" bring
// it to 2001.
INSTANTIATE_TEST_SUITE_P(
    Cases, Checks,
    ::testing::Values(
        CheckCase{"no stops",
                  [](auto &r) {
                      r.stops.clear();
                      // One plain line keeps the tape from being empty, which would be a finding
                      // of its own.
                      r.tape = {{"x", 0, 0}};
                  },
                  Finding{Where::Route, -1, 0, true, FareFile::msgCountZero()}},
        CheckCase{"one stop: no section to set",
                  [](auto &r) {
                      r.stops.resize(1);
                      r.tape = {{"x", 0, 0}};
                  },
                  Finding{Where::Route, -1, 0, true, FareFile::msgSectionTooLarge()}},
        CheckCase{"more stops than the table",
                  [](auto &r) {
                      // Ticket 1 for every stop is in range and never goes back, so only the
                      // number of stops is left to report.
                      r.stops = stopsWithTickets(QList<int>(302, 1));
                      r.tape = {{"x", 0, 0}};
                  },
                  Finding{Where::Route, -1, 0, true,
                          FareFile::errIndexOutOfRange() + QStringLiteral("(停留所は301まで、いま302)")}},
        CheckCase{
            "a name Shift-JIS cannot hold", [](auto &r) { r.stops[1].name = QStringLiteral("停😀"); },
            Finding{Where::Stop, 1, 0, true, QStringLiteral("停留所名の '😀' (U+1F600) は Shift-JIS にありません")}},
        CheckCase{"an empty name", [](auto &r) { r.stops[2].name.clear(); },
                  Finding{Where::Stop, 2, 0, false, QStringLiteral("停留所名がありません")}},
        CheckCase{"a ticket with no fare column", [](auto &r) { r.stops[2].ticket = 151; },
                  Finding{Where::Stop, 2, 0, false, QStringLiteral("整理券番号 151 は運賃の列(1～150)にありません")}},
        CheckCase{"tickets going back", [](auto &r) { r.stops[2].ticket = 1; },
                  Finding{Where::Stop, 2, 0, false, QStringLiteral("整理券番号が前の停留所より小さくなっています")}},
        CheckCase{"a fare before its ticket is issued", [](auto &r) { r.stops[1].fare[2] = 150; },
                  Finding{Where::Fare, 1, 2, false, QStringLiteral("整理券 2 はこの停留所ではまだ発行されていません")}},
        CheckCase{"a negative fare", [](auto &r) { r.stops[2].fare[1] = -5; },
                  Finding{Where::Fare, 2, 1, false, QStringLiteral("運賃 -5 は負です")}},
        CheckCase{"a step too long for the trip", [](auto &r) { r.stops[0].secondsToNext = 36001; },
                  Finding{Where::Stop, 0, 0, false,
                          QStringLiteral("次の停留所までの秒数は0～36000です(自動運行が使えません)")}},
        CheckCase{"no tape", [](auto &r) { r.tape.clear(); },
                  Finding{Where::Tape, -1, 0, false, QStringLiteral("放送の行がありません(放送は使えません)")}},
        CheckCase{"a line Shift-JIS cannot hold", [](auto &r) { r.tape[1].Text = QStringLiteral("次は😀"); },
                  Finding{Where::Tape, 1, 0, true, QStringLiteral("放送文の '😀' (U+1F600) は Shift-JIS にありません")}},
        CheckCase{"a line longer than the reader takes",
                  [](auto &r) { r.tape[0].Text = QString(AnnounceFile::kMaxLineLength - 5, QChar(u'あ')); },
                  Finding{Where::Tape, 0, 0, true, QStringLiteral("放送の行が長すぎます(2000文字まで)")}},
        CheckCase{"a line break is saved as a blank", [](auto &r) { r.tape[0].Text = QStringLiteral("あ\nい"); },
                  Finding{Where::Tape, 0, 0, false, QStringLiteral("改行と引用符は保存で変わります")}},
        CheckCase{"a step flag the tape does not know", [](auto &r) { r.tape[0].StepFlag = 2; },
                  Finding{Where::Tape, 0, 0, false, QStringLiteral("StepFlag は0か1です")}},
        CheckCase{"a sound flag the tape does not know", [](auto &r) { r.tape[0].SoundFlag = 4; },
                  Finding{Where::Tape, 0, 0, false, QStringLiteral("SoundFlag は0～3です")}}));

TEST(Checks, FaceMarksWhatItCannotDraw)
{
    // GTEST_SKIP leaves the test at once, so the expectations below run only where the dot faces
    // are installed.
    if (!DotFont::available())
        GTEST_SKIP() << "the dot faces are not installed (xfonts-shinonome)";
    EXPECT_TRUE(RouteChecks::undrawable(QStringLiteral("新川駅南口")).isEmpty());
    EXPECT_TRUE(RouteChecks::undrawable(QStringLiteral("県庁丨市役所")).isEmpty()) << "drawn as its horizontal form";
    // A character of code page 932's NEC extensions, beyond JIS X 0208.
    EXPECT_EQ(RouteChecks::undrawable(QStringLiteral("①番")), QStringList{QStringLiteral("①")});
}

// Undo and redo of each kind of change: the route before and after, and the unsaved mark.
TEST(Undo, EveryKindOfChange)
{
    const struct
    {
        const char *what;
        // Each change must push exactly one undo command and really alter the start route of three
        // stops; the loop below counts on both.
        std::function<void(EditDocument &)> change;
    } cases[] = {
        {"name", [](EditDocument &d) { d.setStopField(0, EditDocument::Name, QStringLiteral("新しい名前")); }},
        {"ticket", [](EditDocument &d) { d.setStopField(1, EditDocument::Ticket, 9); }},
        {"reading", [](EditDocument &d) { d.setStopField(1, EditDocument::Reading, QStringLiteral("テイ")); }},
        {"english", [](EditDocument &d) { d.setStopField(1, EditDocument::English, QStringLiteral("Stop")); }},
        {"seconds", [](EditDocument &d) { d.setStopField(0, EditDocument::Seconds, 90); }},
        {"fare", [](EditDocument &d) { d.setFare(2, 1, 230); }},
        {"paste",
         [](EditDocument &d) {
             // The rows differ in length on purpose. An ASSERT inside the lambda leaves only the
             // lambda, and the loop then goes on with its own checks.
             ASSERT_TRUE(d.pasteFares(1, 0, {{"1", "2"}, {"3", "4", "5", "6"}}));
         }},
        {"insert", [](EditDocument &d) { d.insertStop(1); }},
        {"remove", [](EditDocument &d) { d.removeStops(1, 2); }},
        {"move", [](EditDocument &d) { d.moveStop(0, 2); }},
        {"fill",
         [](EditDocument &d) {
             // Works on a copy of the stops and hands it back in one call, so the whole fill is a
             // single step to undo.
             QList<Stop> s = d.route().stops;
             RouteEdit::flatFare(s, 200);
             d.setStops(s, QStringLiteral("均一運賃"));
         }},
        {"tape line",
         [](EditDocument &d) {
             d.setTapeLine(0, {QStringLiteral("はい"), 0, 1});
         }},
        {"tape insert", [](EditDocument &d) { d.insertTapeLine(5); }},
        {"tape remove", [](EditDocument &d) { d.removeTapeLines(0, 1); }},
        {"tape", [](EditDocument &d) { d.setTape({}, QStringLiteral("放送の作成")); }},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        EditDocument doc;
        RouteEdit::Route start;
        start.stops = stopsWithTickets({1, 2, 3});
        start.tape = RouteEdit::generateTape(start.stops, {});
        doc.reset(start);
        EXPECT_FALSE(doc.isModified());
        // The spy is made after reset, so only signals from the change, the undo and the redo are
        // counted: three in all.
        QSignalSpy changed(&doc, &EditDocument::changed);
        c.change(doc);
        const RouteEdit::Route after = doc.route();
        EXPECT_NE(after, start);
        EXPECT_TRUE(doc.isModified());
        EXPECT_EQ(doc.undoStack()->count(), 1);
        doc.undoStack()->undo();
        EXPECT_EQ(doc.route(), start);
        // Undoing back to the state that reset loaded clears the unsaved mark, because that state
        // counts as saved.
        EXPECT_FALSE(doc.isModified());
        doc.undoStack()->redo();
        EXPECT_EQ(doc.route(), after);
        EXPECT_EQ(changed.count(), 3);
    }
}

TEST(Undo, NoCommandForNoChangeOrARefusedPaste)
{
    EditDocument doc;
    RouteEdit::Route start;
    start.stops = stopsWithTickets({1, 2});
    doc.reset(start);
    // Setting the name a stop already has must not leave an empty step on the undo stack.
    doc.setStopField(0, EditDocument::Name, start.stops[0].name);
    doc.setFare(5, 1, 100); // no such row
    // One bad cell refuses the whole paste, so the valid 1 before it is not written either.
    EXPECT_FALSE(doc.pasteFares(0, 0, {{"1", "x"}}));
    EXPECT_EQ(doc.route(), start);
    EXPECT_EQ(doc.undoStack()->count(), 0);
    doc.setFare(1, 1, 100);
    // Marks the state after one command as saved, so the undo below moves away from it even though
    // it returns to the route first loaded.
    doc.markSaved();
    EXPECT_FALSE(doc.isModified());
    doc.undoStack()->undo();
    EXPECT_TRUE(doc.isModified()) << "undone past the save: unsaved again";
}

TEST(Checks, TheLongestLineTheReaderTakes)
{
    RouteEdit::Route route;
    route.stops = stopsWithTickets({1, 2});
    // Quotes and ",0,2" make the line 2000 characters.
    route.tape = {{QString(AnnounceFile::kMaxLineLength - 6, QChar(u'あ')), 0, 2}};
    // The text is 1994 characters, and one more would be the finding of the long line case above.
    // あ takes two bytes in Shift-JIS, so the limit counts characters and not bytes.
    EXPECT_TRUE(RouteChecks::check(route, false).isEmpty());
}

TEST(Undo, PastedStopsAddRowsAndRefuseNonNumbers)
{
    EditDocument doc;
    RouteEdit::Route start;
    start.stops = stopsWithTickets({1});
    doc.reset(start);
    // Cells run to the right from the field given, so the x lands on the ticket, which must be a
    // number. The -3 below is a number, but seconds cannot be negative.
    EXPECT_FALSE(doc.pasteStops(0, EditDocument::Name, {{"甲", "x"}}));
    EXPECT_FALSE(doc.pasteStops(0, EditDocument::Seconds, {{"-3"}}));
    EXPECT_EQ(doc.undoStack()->count(), 0);
    // The fields follow in the order name, ticket, reading, English name, seconds. A sixth cell is
    // dropped, a short row sets only the fields it has, and the two rows past the only stop are
    // added as new stops.
    ASSERT_TRUE(doc.pasteStops(0, EditDocument::Name, {{"甲", "1", "コウ", "Ko", "60", "extra"}, {"乙", "2"}, {"丙"}}));
    ASSERT_EQ(doc.route().stops.size(), 3);
    EXPECT_EQ(doc.route().stops[0].name, QStringLiteral("甲"));
    EXPECT_EQ(doc.route().stops[0].reading, QStringLiteral("コウ"));
    EXPECT_EQ(doc.route().stops[0].english, QStringLiteral("Ko"));
    EXPECT_EQ(doc.route().stops[0].secondsToNext, 60);
    EXPECT_EQ(doc.route().stops[1].ticket, 2);
    EXPECT_EQ(doc.route().stops[2].name, QStringLiteral("丙"));
    // A single undo takes back both the changed first stop and the two added ones.
    doc.undoStack()->undo();
    EXPECT_EQ(doc.route(), start);
}

// The CSV the editor writes is the one ved4-hy3 builds from: the same fare data file comes out.
TEST(Csv, ExportedCsvBuildsTheSameFareData)
{
    RouteEdit::Route route = sample21();
    // A negative fare and a name with a comma in it are the values that a CSV could easily lose:
    // the comma must not split the name into two cells.
    route.stops[4].fare[3] = -1;
    route.stops[5].name = QStringLiteral("文化会館前, 北口");
    QTemporaryDir dir;
    const QString csv = dir.filePath(QStringLiteral("r.csv"));
    TestSupport::writeAll(csv, Hy3Csv::toCsv(route.records()));
    const TestSupport::ToolRun r =
        TestSupport::runTool(QStringLiteral("ved4-hy3"), {QStringLiteral("build"), csv, QStringLiteral("-o"),
                                                          dir.filePath(QStringLiteral("r.hy3"))});
    // Without a successful run there is no r.hy3 to compare, so the test stops here and shows what
    // the tool wrote to its error output.
    ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
    EXPECT_EQ(TestSupport::readAll(dir.filePath(QStringLiteral("r.hy3"))), FareFile::encode(route.records()).bytes);
}

TEST(Csv, ImportKeepsTheExtrasOfRowsThatKeepTheirName)
{
    RouteEdit::Route route;
    route.stops = stopsWithTickets({1, 2, 3});
    route.stops[0].english = QStringLiteral("One");
    route.stops[1].reading = QStringLiteral("テイニ");
    route.stops[1].secondsToNext = 40;
    route.tape = {{QStringLiteral("次は"), 1, 1}};
    QList<StopRecord> records = route.records();
    // The three edits cover a renamed row, a row that keeps its name but gets a new fare, and a
    // row that is gone.
    records[0].Chimei = QStringLiteral("新しい停");
    records[1].Fare[1] = 250;
    records.removeLast();
    // Fares and names come from the records. Reading, English name and seconds are taken over from
    // the old route only where the name is unchanged, and the tape is kept as it was.
    const RouteEdit::Route out = RouteEdit::withRecords(route, records);
    ASSERT_EQ(out.stops.size(), 2);
    EXPECT_EQ(out.stops[0].english, QString()) << "a renamed row is another stop";
    EXPECT_EQ(out.stops[1].reading, QStringLiteral("テイニ"));
    EXPECT_EQ(out.stops[1].secondsToNext, 40);
    EXPECT_EQ(out.stops[1].fare[1], 250);
    EXPECT_EQ(out.tape, route.tape);
}
