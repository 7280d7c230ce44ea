// SPDX-License-Identifier: MIT
// ved4-hy3 as users run it: the built program, its output, its exit status and its files.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include "base/Sjis.h"
#include "common/TestSupport.h"
#include "route/FareFile.h"

#include <sys/stat.h>

using TestSupport::readAll;
using TestSupport::writeAll;

namespace {

// What one run left behind, as raw bytes, so that tests can compare output exactly before any
// decoding. It is a type of its own, apart from TestSupport::ToolRun, whose name is not brought in
// above.
struct ToolRun
{
    // Stays -1 when the program does not start, runs past the time limit or crashes, so such a run
    // cannot pass for one of the expected statuses 0, 1 and 2.
    int status = -1;
    QByteArray out;
    QByteArray err;
};

// Runs the built program to its end and collects both streams. The arguments go as a list without
// a shell, so empty strings, spaces and quotes reach the program as they are.
ToolRun hy3(const QStringList &args)
{
    QProcess p;
    p.start(QStringLiteral(VED4_BIN_DIR "/ved4-hy3"), args);
    ToolRun r;
    // A wait of at most 30 seconds keeps a hanging program from blocking the suite. The early
    // return leaves out and err empty, and the QProcess destructor ends a process that still runs.
    if (!p.waitForFinished(30000) || p.exitStatus() != QProcess::NormalExit)
        return r;
    r.status = p.exitCode();
    r.out = p.readAllStandardOutput();
    r.err = p.readAllStandardError();
    return r;
}

// The full header line, Chimei,SeiriNum,Fare1 up to Fare150: 152 columns, the same number that
// row() writes.
QByteArray header()
{
    QByteArray h = "Chimei,SeiriNum";
    for (int k = 1; k <= 150; ++k)
        h += ",Fare" + QByteArray::number(k);
    return h + "\n";
}

// One CSV row as dump writes it: every fare column, the given ones first, the rest 0.
QByteArray row(const QByteArray &field, int seiri, std::initializer_list<int> fares = {})
{
    // The name goes in as given, so a caller whose name holds a comma, a quote or a line break
    // must pass it already quoted and with inner quotes doubled.
    QByteArray r = field + "," + QByteArray::number(seiri);
    int k = 0;
    for (int f : fares) {
        r += "," + QByteArray::number(f);
        ++k;
    }
    // k goes on from the number of fares given: with {100, -1, 32767} it starts at 3 and adds 147
    // zeros, which makes 150 fare columns.
    for (; k < 150; ++k)
        r += ",0";
    return r + "\n";
}

// Gives each test its own empty folder, which is deleted with its contents when the test ends, so
// files of one test are never seen by another.
class Hy3Tool : public ::testing::Test
{
protected:
    // A failed assertion in SetUp keeps the test body from running, so no test writes to a path
    // without a folder behind it.
    void SetUp() override { ASSERT_TRUE(dir.isValid()); }
    QString path(const char *name) const { return dir.filePath(QString::fromUtf8(name)); }
    QTemporaryDir dir;
};

} // namespace

TEST_F(Hy3Tool, BuildThenDumpGivesBackTheCsv)
{
    // Written just as dump writes it, since the output must equal it byte for byte. The rows cover
    // a comma, doubled quotes, half-width kana, an empty name and a line break inside quotes, with
    // fares at both ends of the 16-bit range.
    const QByteArray csv = header() + row("\"本町, 一丁目\"", 1, {100, -1, 32767}) +
                           row("\"say \"\"hi\"\"\"", 2, {-32768}) + row("ｴｷﾏｴ～髙島町①", 3) + row("", 4, {0, 0, 7}) +
                           row("\"二行\n目\"", 5);
    ASSERT_TRUE(writeAll(path("in.csv"), csv));
    // Asserted before going on, because a dump after a failed build would report a missing file
    // and hide the real reason.
    const ToolRun built = hy3({"build", path("in.csv"), "-o", path("r.hy3")});
    ASSERT_EQ(built.status, 0) << built.err.toStdString();
    const ToolRun dumped = hy3({"dump", path("r.hy3")});
    ASSERT_EQ(dumped.status, 0) << dumped.err.toStdString();
    EXPECT_EQ(dumped.out.toStdString(), csv.toStdString());

    // The name went into the file in its Shift-JIS bytes: ｴ B4 ｷ B7 ﾏ CF ｴ B4 ～ 81 60 髙 FB FC.
    EXPECT_TRUE(readAll(path("r.hy3")).contains(QByteArray::fromHex("B4B7CFB48160FBFC")));
}

TEST_F(Hy3Tool, DumpThenBuildGivesBackTheSameBytes)
{
    // 301 stops are the most that build accepts. The names hold quotes, a comma and half-width
    // kana, so each needs quoting in the CSV, and the first stop has no name at all.
    QList<StopRecord> route;
    for (int i = 1; i <= 301; ++i) {
        StopRecord s;
        s.Chimei = i == 1 ? QString() : QStringLiteral("停留所\"%1\",ｱ").arg(i);
        s.SeiriNum = qint16(i);
        // Fares are indexed from 1. Stop 1, column 1 gets 37 + 101 - 32768 = -32630, and stop 301,
        // column 150 gets 26287 - 32768 = -6481. Neighbouring stops differ by 37 and neighbouring
        // columns by 101, so a shifted row or column changes the bytes.
        for (int k = 1; k <= kFareColumns; ++k)
            s.Fare[k] = qint16((i * 37 + k * 101) % 65536 - 32768);
        route << s;
    }
    const struct
    {
        const char *name;
        QList<StopRecord> records;
    } cases[] = {{"301 stops", route}, {"one stop (no section test)", route.mid(5, 1)}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // The starting bytes come from the encoder directly and not from the tool's build, so a
        // fault in build cannot be present on both sides of the comparison through an earlier run.
        const QByteArray bytes = FareFile::encode(c.records).bytes;
        ASSERT_TRUE(writeAll(path("a.hy3"), bytes));
        const ToolRun dumped = hy3({"dump", path("a.hy3")});
        ASSERT_EQ(dumped.status, 0) << dumped.err.toStdString();
        ASSERT_TRUE(writeAll(path("a.csv"), dumped.out));
        const ToolRun built = hy3({"build", path("a.csv"), "-o", path("b.hy3")});
        ASSERT_EQ(built.status, 0) << built.err.toStdString();
        // Equal bytes ask for more than equal records: the file as a whole has to come out the
        // same after passing through text.
        EXPECT_EQ(readAll(path("b.hy3")), bytes);
    }
}

TEST_F(Hy3Tool, BuildRefusesBadInputWithLineAndReasonAndWritesNothing)
{
    QByteArray tooMany = header();
    for (int i = 0; i < 302; ++i)
        tooMany += "s,1\n";
    const struct
    {
        const char *name;
        QByteArray csv;
        const char *said; // in the message, after the line number
    } cases[] = {
        {"unrepresentable name", header() + row("本町", 1) + row("Grüße", 2), ":3: the name 'Grüße'"},
        {"a character beyond the BMP, named whole", header() + row("駅前😀", 1),
         ":2: the name '駅前😀' has a character Shift-JIS cannot represent: '😀' (U+1F600); nothing written"},
        {"a character of the BMP with its code point", header() + row("종점", 1),
         ":2: the name '종점' has a character Shift-JIS cannot represent: '종' (U+C885)"},
        {"number above 16 bits", header() + row("a", 1, {32768}), ":2: Fare1: 32768 is outside the 16-bit range"},
        {"number below 16 bits", "Chimei,SeiriNum\na,-32769\n", ":2: SeiriNum: -32769 is outside the 16-bit range"},
        {"not a number", header() + row("a", 1) + row("b", 2, {5, 0, 0x0}) + "c,3,1,x\n",
         ":4: Fare2: 'x' is not a number"},
        {"302 rows", tooMany, ":303: more than 301 rows"},
        {"no rows", header(), ":1: no rows"},
        {"no header", row("a", 1), ":1: the first line must be the header"},
        {"empty file", "", ":1: no header line"},
        {"row wider than header", "Chimei,SeiriNum,Fare1\na,1,2,3\n", ":2: 4 columns, the header has 3"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // Removed before each case, so that a file found afterwards can only come from this run.
        QFile::remove(path("out.hy3"));
        ASSERT_TRUE(writeAll(path("in.csv"), c.csv));
        const ToolRun r = hy3({"build", path("in.csv"), "-o", path("out.hy3")});
        EXPECT_EQ(r.status, 1);
        // A search within the message, since the path of the input file comes before the line
        // number and differs from run to run.
        EXPECT_TRUE(r.err.contains(c.said)) << r.err.toStdString();
        EXPECT_FALSE(QFile::exists(path("out.hy3")));
    }

    // Fewer fare columns than 150 are fares of 0; an existing output file is replaced.
    ASSERT_TRUE(writeAll(path("in.csv"), "Chimei,SeiriNum,Fare1\r\nA,7,120\r\nB,8\r\n"));
    // This input also has CRLF line ends, and its row for B stops after two of the three columns,
    // which is accepted, while a row wider than its header is refused above.
    ASSERT_EQ(hy3({"build", path("in.csv"), "-o", path("out.hy3")}).status, 0);
    const FareFile::ReadResult back = FareFile::parse(readAll(path("out.hy3")));
    // Asserted because the lines below index both records.
    ASSERT_EQ(back.records.size(), 2);
    EXPECT_EQ(back.records[0].Fare[1], 120);
    EXPECT_EQ(back.records[1].SeiriNum, 8);
    EXPECT_EQ(back.records[1].Fare[1], 0);
}

TEST_F(Hy3Tool, DumpGivesTheReadersRefusalOnStandardError)
{
    // Two zero bytes are enough to bring out the refusal of a file whose number of stops is 0.
    ASSERT_TRUE(writeAll(path("zero.hy3"), QByteArray::fromHex("0000")));
    const ToolRun zero = hy3({"dump", path("zero.hy3")});
    EXPECT_EQ(zero.status, 1);
    // Compared whole and not searched, so an extra line on standard error would fail the test too.
    EXPECT_EQ(QString::fromUtf8(zero.err),
              QStringLiteral("指定した系統はデータの数が0(未登録)の可能性があります...\n"));
    EXPECT_TRUE(zero.out.isEmpty());

    const ToolRun missing = hy3({"dump", path("none.hy3")});
    EXPECT_EQ(missing.status, 1);
    EXPECT_EQ(QString::fromUtf8(missing.err), QStringLiteral("指定した系統のデータがありません...\n"));

    // Route setting's table has 301 rows: the 302nd record is refused there, and so here.
    ASSERT_TRUE(writeAll(path("302.hy3"), FareFile::encode(QList<StopRecord>(302)).bytes));
    const ToolRun tooMany = hy3({"dump", path("302.hy3")});
    EXPECT_EQ(tooMany.status, 1);
    EXPECT_EQ(QString::fromUtf8(tooMany.err), QStringLiteral("インデックスが有効範囲にありません。\n"));
    EXPECT_TRUE(tooMany.out.isEmpty());
}

// A path that names no regular file is said as what it is, not as a missing route.
TEST_F(Hy3Tool, DumpSaysWhatAPathThatIsNoFileIs)
{
    ASSERT_TRUE(QDir().mkpath(path("folder.hy3")));
    // Nothing ever opens the pipe for writing, so a plain blocking open for reading would wait
    // without end. A tool that did so would run into the time limit of hy3() and come back with
    // status -1.
    ASSERT_EQ(::mkfifo(QFile::encodeName(path("pipe.hy3")).constData(), 0600), 0);
    const struct
    {
        QString path;
        QString said;
    } cases[] = {
        {path("folder.hy3"), path("folder.hy3") + QStringLiteral(": a folder, not a regular file\n")},
        {QStringLiteral("/dev/null"), QStringLiteral("/dev/null: not a regular file (a device)\n")},
        {path("pipe.hy3"), path("pipe.hy3") + QStringLiteral(": not a regular file (a pipe)\n")},
        {path("none.hy3"), QStringLiteral("指定した系統のデータがありません...\n")},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.path.toStdString());
        const ToolRun r = hy3({"dump", c.path});
        EXPECT_EQ(r.status, 1);
        // The last case is the contrast: a path where nothing exists keeps the message of a
        // missing route.
        EXPECT_EQ(QString::fromUtf8(r.err), c.said);
        EXPECT_TRUE(r.out.isEmpty());
    }
}

// The program refuses a whole announcement file for one bad line, silently; check-tape names it.
TEST_F(Hy3Tool, CheckTapeSaysWhichLineFailsAndWhy)
{
    // A line in the form the reader accepts: a text in double quotes, two flags and CRLF. Put
    // before a bad line, it moves the expected line number to 2.
    const QByteArray good = "\"次は、栄町です。\",1,1\r\n";
    const struct
    {
        const char *name;
        QByteArray file;
        QString said; // what follows the path, or the whole output when the file reads
    } cases[] = {
        {"a good file, a blank line at its end", good + good + "\r\n", "OK 2 announcements"},
        {"a blank line inside", good + "\r\n" + good, " line 2: an empty line; every line must be an announcement"},
        {"an escaped quote", good + "\"say \"\"hi\"\"\",1,1\r\n",
         " line 2: text after the closing double quote (a quoted text cannot hold a double quote)"},
        {"a quote never closed", "\"open,1,1\r\n", " line 1: the text's double quote is never closed"},
        {"a comma outside quotes", "a,b,1,1\r\n" + good,
         " line 1: 4 fields; a line holds three: the text, the step flag and the sound flag (a text with a comma "
         "goes in double quotes)"},
        {"a flag that is no number", good + "x,1,one\r\n", " line 2: the sound flag 'one' is not a whole number"},
        {"a flag with an escape sequence", "x,1,\x1B[2Jone\x07\r\n",
         " line 1: the sound flag '[2Jone' is not a whole number"},
        {"a flag beyond 16 bits", "x,40000,1\r\n", " line 1: the step flag 40000 is outside -32768…32767"},
        {"an empty file", "", ": no announcements (the file is empty)"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // The cases are UTF-8 in this source and are turned into Shift-JIS for the file. Each case
        // overwrites the same file.
        ASSERT_TRUE(writeAll(path("12TP.csv"), Sjis::encode(QString::fromUtf8(c.file)).bytes));
        // The route 00012 has to find 12TP.csv, so leading zeros are dropped and the case of the
        // file name does not matter.
        const ToolRun r = hy3({"check-tape", dir.path(), "00012"});
        const QString out = QString::fromUtf8(r.out);
        // A good file is compared with the whole output and status 0. For the others the text
        // after the path is compared from its start, so more may follow it.
        if (c.said.startsWith("OK")) {
            EXPECT_EQ(r.status, 0);
            EXPECT_EQ(out, c.said + "\n");
            continue;
        }
        EXPECT_EQ(r.status, 1);
        EXPECT_TRUE(out.startsWith(path("12TP.csv") + c.said)) << out.toStdString();
    }
    // The folder holds nothing but the file for route 12, so 13 shows the message for a missing
    // file, with the name that was looked for.
    const ToolRun missing = hy3({"check-tape", dir.path(), "13"});
    EXPECT_EQ(missing.status, 1);
    EXPECT_TRUE(missing.out.startsWith("no announcement file 13tp.csv in ")) << missing.out.toStdString();
}

TEST_F(Hy3Tool, CheckRunsTheLoadStepOfRouteSetting)
{
    // Five empty stops: the names do not matter here, the count does. A section must be below it,
    // so 4 is accepted and 5 is refused.
    QList<StopRecord> five(5);
    ASSERT_TRUE(writeAll(path("12.HY3"), FareFile::encode(five).bytes)); // found without regard to case
    const QString section =
        QStringLiteral("指定した区間はデータの数よりも多いです...\r\n  解決法：正しい区間を入力して下さい.\n");
    const struct
    {
        const char *name;
        // The words after "check": folder, route and section. The section is reported as used, so
        // "" and "000" come back as 1, while 999 becomes 300 and is still too large for 5 stops.
        QStringList args;
        int status;
        QString out;
    } cases[] = {
        {"route with leading zeros, folder without separator", {dir.path(), "00012", "2"}, 0, "OK 5 2\n"},
        {"empty section reads as 1", {dir.path() + "/", "12", ""}, 0, "OK 5 1\n"},
        {"section 000 reads as 1", {dir.path(), "12", "000"}, 0, "OK 5 1\n"},
        {"last allowed section", {dir.path(), "12", "4"}, 0, "OK 5 4\n"},
        {"section equal to the count", {dir.path(), "12", "5"}, 1, section},
        {"section 999 clamps to 300", {dir.path(), "12", "999"}, 1, section},
        {"missing route file", {dir.path(), "13", "1"}, 1, QStringLiteral("指定した系統のデータがありません...\n")},
        {"empty route looks for 0.hy3",
         {dir.path(), "", "1"},
         1,
         QStringLiteral("指定した系統のデータがありません...\n")},
        {"missing folder", {dir.path() + "/nowhere", "12", "1"}, 1, QStringLiteral("パスが見つかりません。\n")},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // A copy, since the cases are const and the command has to go in front.
        QStringList args = c.args;
        args.prepend("check");
        const ToolRun r = hy3(args);
        EXPECT_EQ(r.status, c.status);
        // Here the refusals are expected on standard output along with the OK lines, whereas dump
        // gives its own on standard error.
        EXPECT_EQ(QString::fromUtf8(r.out), c.out);
    }
}

// Control characters in a file's names reach neither stdout nor stderr; each reading command says
// how many it dropped, on stderr, and dump's table builds the clean file.
TEST_F(Hy3Tool, ControlCharactersAreDroppedAndCounted)
{
    QList<StopRecord> stops(3);
    stops[0].Chimei = QStringLiteral("北口");
    // Three characters to drop here, ESC, BEL and DEL, and the tab in the next name is the fourth,
    // which gives the 4 in the messages below.
    stops[1].Chimei = QString::fromUtf8("\x1B]0;title\x07本町\x7F");
    stops[2].Chimei = QString::fromUtf8("A\tB");
    QList<StopRecord> clean = stops;
    // Just the control characters go. The printable rest of the sequence, "]0;title", stays in the
    // name.
    clean[1].Chimei = QStringLiteral("]0;title本町");
    clean[2].Chimei = QStringLiteral("AB");
    ASSERT_TRUE(writeAll(path("12.hy3"), FareFile::encode(stops).bytes));
    // Looks for the four characters put into the names. Line feeds are not among them, because the
    // table's own rows end with one.
    auto raw = [](const QByteArray &text) {
        return text.contains('\x1B') || text.contains('\x07') || text.contains('\x7F') || text.contains('\t');
    };

    const ToolRun dumped = hy3({"dump", path("12.hy3")});
    ASSERT_EQ(dumped.status, 0) << dumped.err.toStdString();
    EXPECT_FALSE(raw(dumped.out));
    EXPECT_EQ(QString::fromUtf8(dumped.err),
              QStringLiteral("ved4-hy3: %1: 4 control characters dropped from the stop names\n").arg(path("12.hy3")));
    ASSERT_TRUE(writeAll(path("12.csv"), dumped.out));
    ASSERT_EQ(hy3({"build", path("12.csv"), "-o", path("b.hy3")}).status, 0);
    // Building from the dumped table gives the file that the clean names would have given, so
    // nothing but the control characters was lost on the way.
    EXPECT_EQ(readAll(path("b.hy3")), FareFile::encode(clean).bytes);
    // The clean file dumps without a word.
    EXPECT_EQ(hy3({"dump", path("b.hy3")}).err, QByteArray());

    const ToolRun checked = hy3({"check", dir.path(), "12", "1"});
    // Dropped characters are a notice and no failure: the status stays 0 and standard output holds
    // the plain OK line.
    EXPECT_EQ(checked.status, 0);
    EXPECT_EQ(checked.out, "OK 3 1\n");
    EXPECT_EQ(
        QString::fromUtf8(checked.err),
        QStringLiteral("ved4-hy3: %1: 4 control characters dropped from the stop names\n").arg(dir.path() + "/12.hy3"));

    // ESC and BEL make the 2 of the message; the "[2J" between them is printable and is not
    // counted.
    ASSERT_TRUE(writeAll(path("12tp.csv"), "\"\x1B[2J\x07next\",1,1\r\n\"plain\",0,0\r\n"));
    const ToolRun tape = hy3({"check-tape", dir.path(), "12"});
    EXPECT_EQ(tape.status, 0);
    EXPECT_EQ(tape.out, "OK 2 announcements\n");
    EXPECT_EQ(
        QString::fromUtf8(tape.err),
        QStringLiteral("ved4-hy3: %1: 2 control characters dropped from the announcements\n").arg(path("12tp.csv")));
}

TEST_F(Hy3Tool, WrongUsageSaysHow)
{
    // With one argument and no -o the command line itself is wrong, hence status 2 and the usage,
    // where refused input gives 1.
    const ToolRun r = hy3({"build", "only-one-argument"});
    EXPECT_EQ(r.status, 2);
    EXPECT_TRUE(r.err.contains("ved4-hy3 build FILE.csv -o FILE.hy3")) << r.err.toStdString();
}
