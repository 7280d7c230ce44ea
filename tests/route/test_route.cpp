// SPDX-License-Identifier: MIT
// A route and its files: the sample routes loaded and saved unchanged byte for byte, the unit's
// refusals of a fare data file in its own words, the other files' problems, a save that writes every
// file or none, and the stops as the files together say them.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <cerrno>
#include <functional>
#include <unistd.h>

#include "base/OutputFile.h"
#include "base/Sjis.h"
#include "common/FileBytes.h"
#include "common/TableRows.h"
#include "route/Route.h"

namespace {

using TestSupport::PrintTo;

// The sample routes, found from the build's folder of programs. The tests only read here and save
// into temporary folders, because the samples are what the saved files are compared with.
const QString kSamples = QStringLiteral(VED4_BIN_DIR "/../data/routes");

// Two bytes, low byte first, with negative values in two's complement: -3 gives FD FF, which the
// rows with a negative count rely on.
QByteArray le16(int v)
{
    return QByteArray(1, char(v & 0xFF)) + char((v >> 8) & 0xFF);
}

// A fare data record with name in Shift-JIS, ticket number ticket and fare k = k * 10.
QByteArray record(const QString &name, int ticket)
{
    // The length in front of the name counts Shift-JIS bytes, so it is taken after encoding: 駅
    // alone makes it 2.
    const QByteArray bytes = Sjis::encode(name).bytes;
    QByteArray out = le16(int(bytes.size())) + bytes + le16(ticket);
    for (int k = 1; k <= kFareColumns; ++k)
        out += le16(k * 10);
    return out;
}

// A whole fare data file: the count, then one record for each name with the ticket numbers 1, 2
// and so on. The count always fits the records; rows that need a wrong one put their bytes
// together by hand.
QByteArray fareFile(const QStringList &names)
{
    QByteArray out = le16(int(names.size()));
    for (qsizetype i = 0; i < names.size(); ++i)
        out += record(names.at(i), int(i) + 1);
    return out;
}

// ASSERT needs a function without a return value. When it fails it leaves only put, and the
// calling test goes on with the failure noted.
void put(const QString &path, const QByteArray &bytes)
{
    ASSERT_TRUE(TestSupport::writeAll(path, bytes)) << path.toStdString();
}

using TestSupport::readAll;

// Hidden files are listed too, so a temporary file with a dot in front cannot go unnoticed.
// Sorting by name lets the result be compared with a list written out in the test.
QStringList filesIn(const QString &folder)
{
    return QDir(folder).entryList(QDir::Files | QDir::Hidden, QDir::Name);
}

// A row's name as gtest takes it: letters and digits, the rest '_'.
const auto rowName = [](const auto &info) {
    std::string n = info.param.name;
    // isalnum is defined only for values an unsigned char can hold, and the bytes of a char may be
    // negative. The row count -32768 becomes count__32768.
    for (char &c : n)
        c = std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
    return n;
};

// What is put after the route's number to name its files, the fare data first. The sample test
// walks this list to see which of the five a route has.
QStringList suffixes()
{
    return {QStringLiteral(".hy3"), QStringLiteral("tp.csv"), QStringLiteral("readings.json"),
            QStringLiteral("names.json"), QStringLiteral("times.json")};
}

// A sample route and what is known of it. The counts are written out here so that a sample that is
// lost or cut short fails the test, and does not pass as a smaller route.
struct Sample
{
    const char *name;
    const char *number;
    int stops;
    int files; // of the five a route may have
};

class SampleRoute : public ::testing::TestWithParam<Sample>
{
};

} // namespace

// Loads a sample, saves it to an empty folder and compares the two sets of files. Nothing was
// changed in between, so every file has to come out with the bytes it was read from.
TEST_P(SampleRoute, LoadsWithoutProblemsAndSavesEveryFileByteForByte)
{
    const QString number = QString::fromLatin1(GetParam().number);
    const Route::Loaded loaded = Route::load(kSamples, number);
    // value(0) gives a default problem if the list is empty, so the failure text itself cannot run
    // past the end.
    ASSERT_TRUE(loaded.ok()) << loaded.problems.value(0).message.toStdString();
    EXPECT_EQ(loaded.route.stops.size(), GetParam().stops);

    QTemporaryDir out;
    QString error;
    ASSERT_TRUE(loaded.route.save(out.path(), number, &error)) << error.toStdString();
    int present = 0;
    for (const QString &suffix : suffixes()) {
        const QString original = QDir(kSamples).filePath(number + suffix);
        const QString saved = QDir(out.path()).filePath(number + suffix);
        // Asked in both directions: a file the route has must be saved, and one it does not have
        // must not be made.
        ASSERT_EQ(QFile::exists(saved), QFile::exists(original)) << saved.toStdString();
        if (!QFile::exists(original))
            continue;
        ++present;
        EXPECT_EQ(readAll(saved), readAll(original)) << saved.toStdString();
    }
    // If a sample were gone from both folders the loop would skip it without a word; the expected
    // number catches that.
    EXPECT_EQ(present, GetParam().files);
    EXPECT_EQ(filesIn(out.path()).size(), present); // no temporary file or journal left

    // The saved folder is loaded as a route of its own, which shows that the files also work
    // together and not only one by one.
    const Route::Loaded again = Route::load(out.path(), number);
    EXPECT_TRUE(again.ok());
    EXPECT_EQ(again.route, loaded.route);
}

TEST_P(SampleRoute, WrittenAfreshReadsBackAsTheSameRoute)
{
    const QString number = QString::fromLatin1(GetParam().number);
    const Route::Loaded loaded = Route::load(kSamples, number);
    ASSERT_TRUE(loaded.ok());
    // The same parts without what they were read from: every file comes from the writers.
    Route fresh;
    // Only the parts are copied over. With nothing kept from a reading, save has no old bytes to
    // fall back on.
    fresh.stops = loaded.route.stops;
    fresh.tape = loaded.route.tape;
    fresh.readings = loaded.route.readings;
    fresh.names = loaded.route.names;
    fresh.times = loaded.route.times;
    QTemporaryDir out;
    QString error;
    ASSERT_TRUE(fresh.save(out.path(), number, &error)) << error.toStdString();
    // The fare data files of the samples were made by the same writer.
    EXPECT_EQ(readAll(QDir(out.path()).filePath(number + QStringLiteral(".hy3"))),
              readAll(QDir(kSamples).filePath(number + QStringLiteral(".hy3"))));
    // Equal bytes are asked of the fare data alone. The other files may be laid out differently by
    // the writers, so for them it counts that they read back as the same parts.
    const Route::Loaded again = Route::load(out.path(), number);
    EXPECT_TRUE(again.ok()) << again.problems.value(0).message.toStdString();
    EXPECT_EQ(again.route, loaded.route);
    EXPECT_EQ(again.route.stopList(), loaded.route.stopList());
}

// The tests are named by the route's number, such as n21, since a test name should not hold the
// blanks of the descriptions. Route 310 is the one with all five files.
INSTANTIATE_TEST_SUITE_P(Samples, SampleRoute,
                         ::testing::Values(Sample{"route 3", "3", 12, 3}, Sample{"route 7", "7", 12, 2},
                                           Sample{"route 12", "12", 10, 3}, Sample{"route 00021", "21", 46, 3},
                                           Sample{"route 310 from the GTFS feed", "310", 39, 5}),
                         [](const auto &info) { return std::string("n") + info.param.number; });

namespace {

struct Refusal
{
    const char *name;
    QByteArray bytes; // the fare data file; empty with noFile for none
    bool noFile;
    QString message;
    QStringList readable = {}; // the names of the stops read before a file's early end
};

// Each row is a fare data file, or none, that cannot be used as it stands, with the message the
// load must give for it.
class FareDataRefusal : public ::testing::TestWithParam<Refusal>
{
};

} // namespace

TEST_P(FareDataRefusal, IsTheUnitsMessageAndKeepsOnlyTheStopsBeforeAnEarlyEnd)
{
    QTemporaryDir dir;
    // An absent file and an empty one have different messages, so the file must really not be
    // made; writing empty bytes would test the other case.
    if (!GetParam().noFile)
        put(dir.filePath(QStringLiteral("5.hy3")), GetParam().bytes);
    // A good announcement file lies beside the bad fare data. It must add no problem and must
    // still be read.
    put(dir.filePath(QStringLiteral("5tp.csv")), "\"次は、終点です。\",1,1\r\n");
    const Route::Loaded loaded = Route::load(dir.path(), QStringLiteral("5"));
    // Exactly one, so that the entry looked at below exists and no second complaint follows from
    // the first.
    ASSERT_EQ(loaded.problems.size(), 1);
    EXPECT_EQ(loaded.problems[0].file, Route::File::FareData);
    EXPECT_EQ(loaded.problems[0].message, GetParam().message);
    QStringList names;
    for (const StopRecord &r : loaded.route.stops)
        names << r.Chimei;
    EXPECT_EQ(names, GetParam().readable);
    // The other files are read all the same.
    ASSERT_TRUE(loaded.route.tape);
    EXPECT_EQ(loaded.route.tape->size(), 1);
}

// The row with count 302 holds a single record and still gets the index message and not the one
// for an early end, so the count is judged before the records. In the last row the second record
// stops after its name length of 4, which leaves one stop read.
INSTANTIATE_TEST_SUITE_P(
    Messages, FareDataRefusal,
    ::testing::Values(
        Refusal{"no file", {}, true, QStringLiteral("指定した系統のデータがありません...")},
        Refusal{"an empty file", {}, false, QStringLiteral("指定した系統はデータの数が0(未登録)の可能性があります...")},
        Refusal{"count 0", le16(0), false, QStringLiteral("指定した系統はデータの数が0(未登録)の可能性があります...")},
        Refusal{"one byte", QByteArray(1, '\x01'), false,
                QStringLiteral("指定した系統のデータファイルが壊れています（データの数が読めません）...")},
        Refusal{"count -32768", le16(-32768), false, QStringLiteral("オーバーフローしました。")},
        Refusal{"count -3", le16(-3), false,
                QStringLiteral("指定した系統のデータファイルが壊れています（データの数が -3 です）...")},
        Refusal{"count 302", le16(302) + record(QStringLiteral("駅"), 1), false,
                QStringLiteral("インデックスが有効範囲にありません。")},
        Refusal{"ends inside record 2 of 2",
                le16(2) + record(QStringLiteral("駅"), 1) + le16(4),
                false,
                QStringLiteral("指定した系統のデータファイルが壊れています（2 件中 2 件目の途中で終わっています）..."),
                {QStringLiteral("駅")}}),
    rowName);

// A folder that is not there gives one problem for the route as a whole and not one for each file.
// Its message also differs from that for a missing fare data file in a folder that exists.
TEST(Route, AFolderThatIsNotThereIsThePlatformsWords)
{
    const Route::Loaded loaded = Route::load(QStringLiteral("/nonexistent-ved4-folder"), QStringLiteral("1"));
    ASSERT_EQ(loaded.problems.size(), 1);
    EXPECT_EQ(loaded.problems[0].message, QStringLiteral("パスが見つかりません。"));
}

namespace {

// One of the extra files in a damaged state. The suffix goes after the route number 8, and file is
// the kind the problem must be reported under.
struct ExtraProblem
{
    const char *name;
    const char *suffix;
    QByteArray bytes;
    Route::File file;
    QString message;
};

class DamagedExtra : public ::testing::TestWithParam<ExtraProblem>
{
};

} // namespace

TEST_P(DamagedExtra, IsAProblemOfItsFileAloneAndItsPartStaysAbsent)
{
    QTemporaryDir dir;
    // The fare data is good, so the one problem expected below can only come from the extra file.
    put(dir.filePath(QStringLiteral("8.hy3")), fareFile({QStringLiteral("駅前"), QStringLiteral("終点")}));
    put(dir.filePath(QStringLiteral("8") + QLatin1String(GetParam().suffix)), GetParam().bytes);
    const Route::Loaded loaded = Route::load(dir.path(), QStringLiteral("8"));
    ASSERT_EQ(loaded.problems.size(), 1);
    EXPECT_EQ(loaded.problems[0].file, GetParam().file);
    EXPECT_EQ(loaded.problems[0].path, dir.filePath(QStringLiteral("8") + QLatin1String(GetParam().suffix)));
    EXPECT_EQ(loaded.problems[0].message, GetParam().message);
    EXPECT_EQ(loaded.route.stops.size(), 2);
    // No other extra was written, so all four must be absent. For the damaged one this means that
    // nothing is kept of it, not even the good first line of the tape in the first row.
    EXPECT_FALSE(loaded.route.tape);
    EXPECT_FALSE(loaded.route.readings);
    EXPECT_FALSE(loaded.route.names);
    EXPECT_FALSE(loaded.route.times);
}

// Positions in the messages count from 1 for lines and seconds: the text "x" is second 2. The byte
// of the JSON error counts from 0, so byte 15 is the end of the 15 bytes given. The flag 40000 is
// past 32767, the largest signed 16-bit value.
INSTANTIATE_TEST_SUITE_P(
    Files, DamagedExtra,
    ::testing::Values(
        ExtraProblem{"tape line without its flags", "tp.csv", "\"発車します\",0,0\r\n\"次は\",1\r\n", Route::File::Tape,
                     QStringLiteral("line 2 is no announcement (text, step flag, sound flag)")},
        ExtraProblem{"tape flag out of 16 bits", "tp.csv", "\"発車します\",0,40000\r\n", Route::File::Tape,
                     QStringLiteral("line 1 is no announcement (text, step flag, sound flag)")},
        ExtraProblem{"readings not JSON", "readings.json", "{\"overrides\": [", Route::File::Readings,
                     QStringLiteral("not JSON: unterminated array at byte 15")},
        ExtraProblem{"names a list", "names.json", "[]", Route::File::Names, QStringLiteral("not a JSON object")},
        ExtraProblem{"names without stops", "names.json", "{}", Route::File::Names,
                     QStringLiteral("no \"stops\" list")},
        ExtraProblem{"times of texts", "times.json", "{\"seconds\": [60, \"x\"]}", Route::File::Times,
                     QStringLiteral("seconds 2: not a number")},
        ExtraProblem{"times route_id a number", "times.json", "{\"route_id\": 3, \"seconds\": []}", Route::File::Times,
                     QStringLiteral("\"route_id\" is not a text")}),
    rowName);

// A route needs only its fare data. Parts that were absent when loading stay absent when saving,
// so no empty files appear beside it.
TEST(Route, MissingExtrasAreNoProblem)
{
    QTemporaryDir dir;
    put(dir.filePath(QStringLiteral("8.hy3")), fareFile({QStringLiteral("駅前")}));
    const Route::Loaded loaded = Route::load(dir.path(), QStringLiteral("8"));
    EXPECT_TRUE(loaded.ok());
    EXPECT_FALSE(loaded.route.tape || loaded.route.readings || loaded.route.names || loaded.route.times);
    QTemporaryDir out;
    ASSERT_TRUE(loaded.route.save(out.path(), QStringLiteral("8")));
    EXPECT_EQ(filesIn(out.path()), QStringList{QStringLiteral("8.hy3")});
}

TEST(Route, AnUnchangedFileIsSavedAsItWasReadEvenWhereTheWriterWouldDiffer)
{
    QTemporaryDir dir;
    // A control character the reader drops from the name, and bytes after the last record.
    const QByteArray fare = fareFile({QStringLiteral("駅\x01前"), QStringLiteral("終点")}) + "tail";
    // Blanks around the text, bare line feeds and an empty last line: the reader takes them, but
    // the writer makes none of them.
    const QByteArray tape = "  \"次は終点\" , 1,1\n\n";
    put(dir.filePath(QStringLiteral("8.hy3")), fare);
    put(dir.filePath(QStringLiteral("8tp.csv")), tape);
    const Route::Loaded loaded = Route::load(dir.path(), QStringLiteral("8"));
    ASSERT_TRUE(loaded.ok());
    // The name held in memory no longer has the control character, so a file written from it would
    // differ from the one read. That it comes back whole below shows that the bytes as read were
    // used.
    EXPECT_EQ(loaded.route.stops[0].Chimei, QStringLiteral("駅前"));
    QTemporaryDir out;
    ASSERT_TRUE(loaded.route.save(out.path(), QStringLiteral("8")));
    EXPECT_EQ(readAll(out.filePath(QStringLiteral("8.hy3"))), fare);
    EXPECT_EQ(readAll(out.filePath(QStringLiteral("8tp.csv"))), tape);
}

TEST(Route, FilesAreFoundInAnyCaseAndWrittenBackUnderTheirOwnNames)
{
    QTemporaryDir dir;
    put(dir.filePath(QStringLiteral("8.HY3")), fareFile({QStringLiteral("駅前"), QStringLiteral("終点")}));
    put(dir.filePath(QStringLiteral("8TP.CSV")), "\"次は終点\",1,1\n");
    Route::Loaded loaded = Route::load(dir.path(), QStringLiteral("8"));
    ASSERT_TRUE(loaded.ok());
    ASSERT_TRUE(loaded.route.tape);
    // Only the text is changed, so the tape is written afresh while the fare data is left as it
    // was read.
    loaded.route.tape->first().Text = QStringLiteral("次は、終点です");
    // Saved into the folder it was loaded from, as only there can a second file under another case
    // appear.
    ASSERT_TRUE(loaded.route.save(dir.path(), QStringLiteral("8")));
    EXPECT_EQ(filesIn(dir.path()), (QStringList{QStringLiteral("8.HY3"), QStringLiteral("8TP.CSV")}));
    // The line now ends in a carriage return and line feed, though the old one had a bare line
    // feed: it comes from the writer and is not a patched copy.
    EXPECT_EQ(readAll(dir.filePath(QStringLiteral("8TP.CSV"))),
              "\"" + Sjis::encode(u"次は、終点です").bytes + "\",1,1\r\n");
}

TEST(Route, AChangedPartIsWrittenAfreshAndTheOthersKeepTheirBytes)
{
    Route::Loaded loaded = Route::load(kSamples, QStringLiteral("3"));
    ASSERT_TRUE(loaded.ok());
    ASSERT_TRUE(loaded.route.tape);
    (*loaded.route.tape)[0].SoundFlag = 3;
    // Saved to another folder, which leaves the sample as it is and gives the old bytes to compare
    // with below.
    QTemporaryDir out;
    ASSERT_TRUE(loaded.route.save(out.path(), QStringLiteral("3")));
    // Whether a file is written afresh is decided for each part alone; a new flag in the tape must
    // not touch the fares or the names.
    for (const char *same : {"3.hy3", "3names.json"})
        EXPECT_EQ(readAll(out.filePath(QLatin1String(same))), readAll(QDir(kSamples).filePath(QLatin1String(same))))
            << same;
    const QByteArray tape = readAll(out.filePath(QStringLiteral("3tp.csv")));
    // Guards the comparison after it: had the old bytes been saved, the change would be lost
    // without an error from save.
    EXPECT_NE(tape, readAll(QDir(kSamples).filePath(QStringLiteral("3tp.csv"))));
    const AnnounceFile::ReadResult back = AnnounceFile::parse(tape);
    ASSERT_TRUE(back.ok);
    EXPECT_EQ(back.entries, *loaded.route.tape);
    EXPECT_TRUE(tape.endsWith("\r\n"));
}

namespace {

// A way to make a loaded route impossible to write, and the words save must give for it.
struct Unwritable
{
    const char *name;
    // Changes the route in memory after a good load, so the files on disk are still in order when
    // save is called.
    std::function<void(Route &)> spoil;
    QString error;
};

class UnwritableRoute : public ::testing::TestWithParam<Unwritable>
{
};

} // namespace

// Saves a spoiled route over its own files. The refusal has to come before any file is replaced,
// so the folder must hold the same two files with the same bytes afterwards.
TEST_P(UnwritableRoute, WritesNothingAndSaysWhy)
{
    QTemporaryDir dir;
    put(dir.filePath(QStringLiteral("8.hy3")), fareFile({QStringLiteral("駅前"), QStringLiteral("終点")}));
    put(dir.filePath(QStringLiteral("8tp.csv")), "\"次は終点\",1,1\r\n");
    const QByteArray oldFare = readAll(dir.filePath(QStringLiteral("8.hy3")));
    Route::Loaded loaded = Route::load(dir.path(), QStringLiteral("8"));
    ASSERT_TRUE(loaded.ok());
    GetParam().spoil(loaded.route);
    QString error;
    EXPECT_FALSE(loaded.route.save(dir.path(), QStringLiteral("8"), &error));
    EXPECT_EQ(error, GetParam().error);
    EXPECT_EQ(readAll(dir.filePath(QStringLiteral("8.hy3"))), oldFare);
    EXPECT_EQ(readAll(dir.filePath(QStringLiteral("8tp.csv"))), "\"次は終点\",1,1\r\n");
    // Some rows would also bring a new file; the list shows that it was not left behind either.
    EXPECT_EQ(filesIn(dir.path()), (QStringList{QStringLiteral("8.hy3"), QStringLiteral("8tp.csv")}));
}

INSTANTIATE_TEST_SUITE_P(
    Refusals, UnwritableRoute,
    ::testing::Values(Unwritable{"a stop name Shift-JIS lacks",
                                 [](Route &r) {
                                     // The second stop is spoiled, and the message counts records
                                     // from 1. The emoji is U+1F600, stored in UTF-16 as the pair
                                     // D83D DE00; the message for a stop name gives the first
                                     // unit, that for an announcement the whole character.
                                     r.stops[1].Chimei = QStringLiteral("終点😀");
                                     // Gives the route a names file it did not have. It could be
                                     // written by itself, so its absence afterwards shows that one
                                     // bad part holds back all of them.
                                     r.names = RouteNames({{QStringLiteral("駅前"), QStringLiteral("Ekimae")}});
                                 },
                                 QStringLiteral("the name of record 2 has a character Shift-JIS cannot hold (U+d83d)")},
                      Unwritable{"an announcement Shift-JIS lacks",
                                 [](Route &r) { r.tape->first().Text = QStringLiteral("次は😀"); },
                                 QStringLiteral("announcement 1: a character Shift-JIS cannot hold: '😀' (U+1F600)")},
                      Unwritable{"an announcement with a quote and a comma",
                                 [](Route &r) { r.tape->first().Text = QStringLiteral("次は\"終点\", です"); },
                                 QStringLiteral("announcement 1: no line can hold the text as it is")},
                      Unwritable{"an announcement with a control character",
                                 [](Route &r) { r.tape->first().Text = QStringLiteral("次は\x07終点"); },
                                 QStringLiteral("announcement 1: no line can hold the text as it is")},
                      Unwritable{"a bare announcement with blanks at its ends",
                                 [](Route &r) { r.tape->first().Text = QStringLiteral(" 次は\"終点\" "); },
                                 QStringLiteral("announcement 1: no line can hold the text as it is")},
                      Unwritable{"an announcement over two lines",
                                 [](Route &r) { r.tape->first().Text = QStringLiteral("次は\n終点"); },
                                 QStringLiteral("announcement 1: no line can hold the text as it is")}),
    rowName);

// All three files need writing and the disk runs full part of the way through. What was replaced
// by then has to be put back, so that the folder never holds a mixture of old and new.
TEST(Route, AFailedWriteKeepsEveryOldFile)
{
    QTemporaryDir dir;
    put(dir.filePath(QStringLiteral("8.hy3")), fareFile({QStringLiteral("駅前"), QStringLiteral("終点")}));
    put(dir.filePath(QStringLiteral("8tp.csv")), "\"次は終点\",1,1\n");
    put(dir.filePath(QStringLiteral("8names.json")), "{\"stops\": []}");
    // The names and, in the same order, the contents before the save, for the comparison file by
    // file at the end.
    const QStringList before = filesIn(dir.path());
    QList<QByteArray> old;
    for (const QString &name : before)
        old << readAll(dir.filePath(name));

    Route::Loaded loaded = Route::load(dir.path(), QStringLiteral("8"));
    ASSERT_TRUE(loaded.ok());
    // Every part is changed, since an unchanged one could be saved as before without showing
    // whether the old file was kept.
    loaded.route.stops[0].SeiriNum = 9;
    loaded.route.tape->first().StepFlag = 0;
    loaded.route.names = RouteNames({{QStringLiteral("駅前"), QStringLiteral("Ekimae")}, {QStringLiteral("終点"), {}}});
    // The disk takes the first file whole and fails inside the second.
    qint64 passed = 0;
    // The new fare data is as long as the old, as only a ticket number differs: a count of 2 bytes
    // and two records of 308 make 618. The limit is then 622, which leaves 4 bytes for the next
    // file, less than it needs.
    const qint64 limit = readAll(dir.filePath(QStringLiteral("8.hy3"))).size() + 4;
    // Takes the place of write and keeps its contract: -1 with errno set on failure, otherwise the
    // number of bytes written. A block that would pass the limit is refused whole, and passed adds
    // up over all the files.
    OutputFile::setWriteHook([&](int fd, const char *data, size_t size) -> ssize_t {
        if (passed + qint64(size) > limit) {
            errno = ENOSPC;
            return -1;
        }
        passed += qint64(size);
        return ::write(fd, data, size);
    });
    QString error;
    const bool saved = loaded.route.save(dir.path(), QStringLiteral("8"), &error);
    // Taken out before anything is checked. The hook refers to local variables of this test and
    // would otherwise still be in place for later saves.
    OutputFile::setWriteHook({});
    EXPECT_FALSE(saved);
    EXPECT_TRUE(error.contains(QStringLiteral("disk full"))) << error.toStdString();
    EXPECT_EQ(filesIn(dir.path()), before);
    for (qsizetype i = 0; i < before.size(); ++i)
        EXPECT_EQ(readAll(dir.filePath(before[i])), old[i]) << before[i].toStdString();
}

// Builds a route in memory and asks for single stops, counted from 1. Fare data, readings, names
// and times each give their share, and a part that does not fit the stops gives nothing.
TEST(Route, AStopGathersWhatEveryFileSaysOfIt)
{
    Route r;
    StopRecord a, b, c;
    a.Chimei = QStringLiteral("駅前");
    b.Chimei = QStringLiteral("松原橋");
    c.Chimei = QStringLiteral("終点");
    b.SeiriNum = 2;
    b.Fare[150] = 230;
    r.stops = {a, b, c};
    r.readings = QList<ReadingOverride>{{QStringLiteral("松原橋"), QStringLiteral("マツバラハシ")},
                                        {QStringLiteral("お降り"), QStringLiteral("オオリ")},
                                        {QStringLiteral("松原橋"), QStringLiteral("マツバラバシ")}};
    r.names =
        RouteNames({{a.Chimei, QStringLiteral("Ekimae")}, {b.Chimei, {}}, {c.Chimei, QStringLiteral("Terminal")}});
    // Three stops have two gaps between them, so there are two times. The first belongs to stop 1,
    // and 90 is the time from stop 2 to stop 3.
    r.times = RouteTimes{{}, {}, {}, {60, 90}};

    const Route::Stop s = r.stop(2);
    EXPECT_EQ(s.Chimei, b.Chimei);
    EXPECT_EQ(s.SeiriNum, 2);
    EXPECT_EQ(s.Fare[150], 230);
    EXPECT_EQ(s.reading, QStringLiteral("マツバラバシ")); // the later pair wins
    EXPECT_EQ(s.english, QString());
    EXPECT_EQ(s.secondsToNext, 90);
    EXPECT_EQ(r.stop(1).english, QStringLiteral("Ekimae"));
    // The last stop has no next one, and this is told apart from a time of 0.
    EXPECT_EQ(r.stop(3).secondsToNext, std::nullopt);
    // Numbers below 1 or past the last stop give an empty stop and no error.
    EXPECT_EQ(r.stop(0), Route::Stop{});
    EXPECT_EQ(r.stop(4), Route::Stop{});

    // Files of another version of the route say nothing of this one.
    r.names = RouteNames({{a.Chimei, QStringLiteral("Ekimae")}, {c.Chimei, QStringLiteral("Terminal")}});
    // One time for three stops, where two are needed. Stop 1 would have had its 60, but a list of
    // the wrong length is not used even where an entry exists; the same holds for the two names
    // above.
    r.times = RouteTimes{{}, {}, {}, {60}};
    EXPECT_EQ(r.stop(1).english, QString());
    EXPECT_EQ(r.stop(1).secondsToNext, std::nullopt);
}

// The way back from single stops to files: setStops spreads each stop over the parts, and stopList
// has to gather the same stops again, both at once and after a save and load.
TEST(Route, StopsSetTogetherAreSavedAndReadBack)
{
    Route r;
    // One pair for a word that is no stop name and one for a stop whose reading is about to
    // change. The first must survive, the second must be replaced and not doubled.
    r.readings = QList<ReadingOverride>{{QStringLiteral("お降り"), QStringLiteral("オオリ")},
                                        {QStringLiteral("駅前"), QStringLiteral("エキマエ")}};
    // The ids belong to the route and not to any stop, so setStops must keep them while it fills
    // in the empty list of seconds.
    r.times = RouteTimes{QStringLiteral("100310"), QStringLiteral("0"), QStringLiteral("t1"), {}};
    Route::Stop a, b, c;
    a.Chimei = QStringLiteral("駅前");
    a.reading = QStringLiteral("エキマエー");
    a.secondsToNext = 60;
    b.Chimei = QStringLiteral("松原橋");
    b.SeiriNum = 2;
    b.Fare[1] = 180;
    b.english = QStringLiteral("Matsubara Bridge");
    // A time of 0 is a real value and must come back as 0, not as no time. The last stop has none
    // set.
    b.secondsToNext = 0;
    c.Chimei = QStringLiteral("終点");
    c.SeiriNum = 3;
    const QList<Route::Stop> list{a, b, c};
    r.setStops(list);
    EXPECT_EQ(r.stopList(), list);
    // The pair of a word that is no stop name stays, after the stops' own.
    EXPECT_EQ(*r.readings, (QList<ReadingOverride>{{QStringLiteral("駅前"), QStringLiteral("エキマエー")},
                                                   {QStringLiteral("お降り"), QStringLiteral("オオリ")}}));
    EXPECT_EQ(r.times->routeId, QStringLiteral("100310"));

    QTemporaryDir out;
    QString error;
    ASSERT_TRUE(r.save(out.path(), QStringLiteral("44"), &error)) << error.toStdString();
    // The route never had announcements, so there is no 44tp.csv; the other three extras each got
    // something from at least one stop.
    EXPECT_EQ(filesIn(out.path()), (QStringList{QStringLiteral("44.hy3"), QStringLiteral("44names.json"),
                                                QStringLiteral("44readings.json"), QStringLiteral("44times.json")}));
    const Route::Loaded back = Route::load(out.path(), QStringLiteral("44"));
    ASSERT_TRUE(back.ok());
    EXPECT_EQ(back.route, r);
    EXPECT_EQ(back.route.stopList(), list);
}

// An extra part is made only if some stop has something to put in it; otherwise a save would leave
// files without content beside the fare data.
TEST(Route, StopsWithNothingForAnExtraMakeNoFileOfIt)
{
    Route r;
    Route::Stop a;
    a.Chimei = QStringLiteral("駅前");
    // The same stop twice: both must stay, since a route may call at a place more than once and
    // stops are told apart by position.
    r.setStops({a, a});
    EXPECT_FALSE(r.names || r.readings || r.times || r.tape);
    EXPECT_EQ(r.stops.size(), 2);
}
