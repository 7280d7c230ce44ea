// SPDX-License-Identifier: MIT
// ved4-render as a user runs it: a settings file made with ved4-in4, the sample routes of the
// build, pictures read back and looked at pixel by pixel.
#include <gtest/gtest.h>

#include <QDateTime>
#include <QDir>
#include <QFileInfo>

#include "RenderTestSupport.h"
#include "common/Pixels.h"
#include "core/DataIo.h"

namespace {

using namespace RenderTest;

// What one run of a command left behind. The code starts at -1, which is none of the exit codes 0,
// 1 and 2 the tests ask for, so a value that was never filled in cannot pass.
struct ToolRun
{
    int code = -1;
    QString out;
    QString err;
};

// Runs the tool through TestSupport and repacks the result, so that the tests read code, out and
// err whichever way they started the tool.
ToolRun runTool(const QString &tool, const QStringList &args)
{
    const TestSupport::ToolRun r = TestSupport::runTool(tool, args);
    return {r.exitCode, r.out, r.err};
}

// The tests share one temporary folder and one settings file, made once for the suite. A test must
// therefore leave the settings file as it was and give its pictures names that no other test
// expects to be absent.
class Ved4Render : public ::testing::Test
{
protected:
    // Runs once, before the first test of the suite. An empty path from makeSettings means there
    // is no settings file, and every run of the tool below needs one.
    static void SetUpTestSuite()
    {
        s_dir = new QTemporaryDir;
        s_settings = makeSettings(*s_dir, QStringLiteral("render"),
                                  {{QStringLiteral("ScrollSpeed"), 2}, {QStringLiteral("ScrollInterval"), 0}});
        ASSERT_FALSE(s_settings.isEmpty());
    }

    // Deleting the QTemporaryDir also removes the folder with the settings file and all the
    // pictures, so nothing may use s_settings or out() after this.
    static void TearDownTestSuite()
    {
        delete s_dir;
        s_dir = nullptr;
    }

    // Only puts the path together; the file need not exist, which the refusal tests rely on.
    QString out(const QString &name) const { return s_dir->filePath(name); }

    // Starts ved4-render with the shared settings file in front of the test's own arguments. An
    // empty output leaves out -o altogether, as the scrolling test needs, which asks for --frames
    // instead of one picture.
    ToolRun render(const QStringList &extra, const QString &output)
    {
        const QStringList o = output.isEmpty() ? QStringList() : QStringList{QStringLiteral("-o"), output};
        return runTool(QStringLiteral("ved4-render"),
                       QStringList{QStringLiteral("--settings"), s_settings} + extra + o);
    }

    // Renders to a file in the shared folder and reads it back. The exit code is checked with
    // EXPECT, because ASSERT returns without a value and cannot stand in a function that returns a
    // picture; the caller goes on after a failed run.
    QImage picture(const QStringList &args, const QString &name)
    {
        const ToolRun run = render(args, out(name));
        EXPECT_EQ(run.code, 0) << run.err.toStdString();
        // The qualified name is needed: a plain picture would find this method and not the reader
        // in RenderTest.
        return RenderTest::picture(out(name));
    }

    // Held by pointer so that the folder comes and goes with the suite's set-up and tear-down, and
    // not with the start and end of the program.
    static QTemporaryDir *s_dir;
    static QString s_settings;
};

QTemporaryDir *Ved4Render::s_dir = nullptr;
QString Ved4Render::s_settings;

// The leading zeros are part of the test: five digits are the most --route takes, and the files of
// this route are named with plain 21.
const QStringList kRoute21 = {QStringLiteral("--route"), QStringLiteral("00021")};

// No digits are read from the picture. The test compares the lit pixels of cells whose fares are
// known: equal fares must give equal masks, different fares different ones.
TEST_F(Ved4Render, RouteStopShowsItsFaresAndName)
{
    // Stop 5 of route 21 (緑町四丁目): cells 1..3 show 190 180 170. Stop 6 shows 190 in cell 2.
    const QImage stop5 =
        picture(kRoute21 + QStringList{QStringLiteral("--stop"), QStringLiteral("5")}, QStringLiteral("s5.png"));
    const QImage stop6 =
        picture(kRoute21 + QStringList{QStringLiteral("--stop"), QStringLiteral("6")}, QStringLiteral("s6.png"));
    const QImage night =
        picture(kRoute21 + QStringList{QStringLiteral("--stop"), QStringLiteral("5"), QStringLiteral("--late-night")},
                QStringLiteral("s5n.png"));
    ASSERT_FALSE(stop5.isNull());
    ASSERT_FALSE(stop6.isNull());
    // The form is made in the test itself only to learn its size, which a picture without --scale
    // must match pixel for pixel.
    Form1 form;
    EXPECT_EQ(stop5.size(), form.size());

    // A mask keeps just the pixels isLit accepts inside one cell, so masks of different cells or
    // pictures can be compared without the panel around the digits.
    const QImage cell1At5 = litMask(stop5, cellRect(1), isLit);
    const QImage cell2At6 = litMask(stop6, cellRect(2), isLit);
    const QImage cell1At6 = litMask(stop6, cellRect(1), isLit);
    const QImage cell1Night = litMask(night, cellRect(1), isLit);
    // Three lit digits, not a blank or an all-lit cell.
    EXPECT_GT(count(cell1At5), 30);
    // A predicate that accepts every pixel makes the count the area of the cell, so less than half
    // of the cell may be lit.
    EXPECT_LT(count(cell1At5), count(litMask(stop5, cellRect(1), [](QRgb) { return true; })) / 2);
    // The same fare looks the same in another cell; another fare does not.
    EXPECT_EQ(cell1At5, cell2At6);
    EXPECT_NE(cell1At5, cell1At6);
    // Late night: 380 instead of 190.
    EXPECT_NE(cell1At5, cell1Night);

    EXPECT_GT(count(litMask(stop5, nameRect(), isNameDot)), 100) << "the stop-name display is blank";
}

// A setting the unit itself refuses must end with code 1 and the unit's message on the error
// stream, with no picture written and the settings file untouched.
TEST_F(Ved4Render, RouteSettingErrorPrintsTheProgramsMessageAndExits1)
{
    // Section 999 still has the three digits the argument check allows, so it gets as far as the
    // route and is refused there with 1; 1000 would end as a usage error with 2.
    const Refusal cases[] = {
        {"section beyond the route", kRoute21 + QStringList{QStringLiteral("--section"), QStringLiteral("999")},
         FareFile::msgSectionTooLarge()},
        {"route without a file", {QStringLiteral("--route"), QStringLiteral("98")}, FareFile::msgNoData()},
    };
    const QByteArray settingsBefore = TestSupport::readAll(s_settings);
    for (const Refusal &c : cases) {
        SCOPED_TRACE(c.name);
        const QString output = out(QStringLiteral("refused.png"));
        const ToolRun run = render(c.args, output);
        EXPECT_EQ(run.code, 1);
        EXPECT_TRUE(run.err.contains(c.message)) << run.err.toStdString();
        EXPECT_FALSE(QFileInfo::exists(output));
    }
    EXPECT_EQ(TestSupport::readAll(s_settings), settingsBefore);
}

// Route 21 has 46 stops, so 47 is the first number past the end. The message has to name the
// count, which tells the user the highest stop to ask for.
TEST_F(Ved4Render, StopPastTheLastIsRefused)
{
    const ToolRun run =
        render(kRoute21 + QStringList{QStringLiteral("--stop"), QStringLiteral("47")}, out(QStringLiteral("past.png")));
    EXPECT_EQ(run.code, 1);
    EXPECT_TRUE(run.err.contains(QStringLiteral("46 stops"))) << run.err.toStdString();
}

// A file given as the settings that is none says what does not fit; a short one is read as ever.
TEST_F(Ved4Render, SettingsThatAreNoSettingsFileAreSaidAsSuch)
{
    const QByteArray real = TestSupport::readAll(s_settings);
    // The rows below cut pieces off the front of the real file and read its first two bytes, so it
    // must not be nearly empty.
    ASSERT_GT(real.size(), 100);
    const QTemporaryDir own; // the shared folder is to keep one settings file
    ASSERT_TRUE(own.isValid());
    // The length is two bytes, low byte first. The casts to quint8 keep a byte above 7F from
    // turning negative and setting all the higher bits.
    const int firstText = quint8(real[0]) | quint8(real[1]) << 8; // FareDataDir's length
    // The row cut to 10 bytes keeps the two length bytes and 8 bytes of text. Only a text longer
    // than 8 is really cut there.
    ASSERT_GT(firstText, 8);
    // In the JSON row the first two bytes, 7b 22, are taken for the length of the first text: 0x22
    // * 256 + 0x7B = 8704 + 123 = 8827, far more than the 8 bytes the file has.
    const struct
    {
        const char *name;
        QByteArray bytes;
        QString said; // how the message begins; empty: read as a settings file
    } cases[] = {
        {"a JSON file", "{\"a\":1}\n",
         QStringLiteral("is not a settings file: its 8 bytes do not fit the record: FareDataDir at byte 0 declares "
                        "8827 bytes; it begins 7b 22 61 22 3a 31 7d 0a")},
        {"cut inside the first folder's text", real.left(10),
         QStringLiteral("is not a settings file: its 10 bytes do not fit the record: FareDataDir at byte 0 "
                        "declares %1 bytes; it begins ")
             .arg(firstText)},
        {"cut after the first folder", real.left(2 + firstText), QString()},
        {"the real file", real, QString()},
        {"empty", QByteArray(), QString()},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const QString file = own.filePath(QStringLiteral("given.in4"));
        ASSERT_TRUE(TestSupport::writeAll(file, c.bytes));
        const QString png = own.filePath(QStringLiteral("given.png"));
        // The rows share one picture name. Without this, the picture of an earlier row could make
        // the check for no picture fail in a later one.
        QFile::remove(png);
        const ToolRun run =
            runTool(QStringLiteral("ved4-render"), QStringList{QStringLiteral("--settings"), file} + kRoute21 +
                                                       QStringList{QStringLiteral("-o"), png});
        // For these rows the test asks only that the file is not called something else than
        // settings. Whether the tool then succeeds is asked of the real file alone, since a short
        // one may lack what route 21 needs.
        if (c.said.isEmpty()) {
            EXPECT_FALSE(run.err.contains(QStringLiteral("not a settings file"))) << run.err.toStdString();
            if (c.bytes == real) {
                EXPECT_EQ(run.code, 0) << run.err.toStdString();
            }
            continue;
        }
        EXPECT_EQ(run.code, 1);
        // Compared from the start, so that the tool's name, the path and the reason must come in
        // this order. What follows is left open, because the row with the cut text does not spell
        // out the bytes it begins with.
        EXPECT_TRUE(run.err.startsWith(QStringLiteral("ved4-render: ") + file + QLatin1Char(' ') + c.said))
            << run.err.toStdString();
        EXPECT_FALSE(QFileInfo::exists(png));
    }
}

// Drives the tool through many of its options in one run and then checks bytes, time and folder,
// since a settings file can be disturbed in each of these ways without the others showing it.
TEST_F(Ved4Render, SettingsFileIsLeftByteIdentical)
{
    const QByteArray before = TestSupport::readAll(s_settings);
    // The time catches a file that was written again with the same bytes. A new QFileInfo is made
    // for the later look, because an old one may answer from its cache.
    const QDateTime modified = QFileInfo(s_settings).lastModified();
    ASSERT_FALSE(before.isEmpty());
    // Every control the tool drives: backlight, late night, keypad, reset, steps both ways.
    picture(kRoute21 + QStringList{QStringLiteral("--section"), QStringLiteral("10"), QStringLiteral("--stop"),
                                   QStringLiteral("4"), QStringLiteral("--backlight"), QStringLiteral("2"),
                                   QStringLiteral("--late-night")},
            QStringLiteral("kept.png"));
    EXPECT_EQ(TestSupport::readAll(s_settings), before);
    EXPECT_EQ(QFileInfo(s_settings).lastModified(), modified);
    // The pattern also matches names that go on after .in4, such as render.in4.tmp, so a copy or
    // temporary file beside the settings would show up here. This is why no test may put a second
    // settings file in the shared folder.
    EXPECT_EQ(QDir(s_dir->path()).entryList({QStringLiteral("*.in4*")}, QDir::Files),
              QStringList{QStringLiteral("render.in4")});
}

// The whole pictures must differ, or the option did nothing; the lit pixels of cell 1 must not,
// since the light behind the panel does not change what the digits show.
TEST_F(Ved4Render, BacklightChangesThePanelButNotTheFares)
{
    const QImage off = picture(kRoute21 + QStringList{QStringLiteral("--stop"), QStringLiteral("5"),
                                                      QStringLiteral("--backlight"), QStringLiteral("0")},
                               QStringLiteral("b0.png"));
    const QImage on2 = picture(kRoute21 + QStringList{QStringLiteral("--stop"), QStringLiteral("5"),
                                                      QStringLiteral("--backlight"), QStringLiteral("2")},
                               QStringLiteral("b2.png"));
    EXPECT_NE(off, on2);
    EXPECT_EQ(litMask(off, cellRect(1), isLit), litMask(on2, cellRect(1), isLit));
}

TEST_F(Ved4Render, FramesOfAScrollingNameDifferAndOfAShortNameDoNot)
{
    // Route 7 stop 12 is its longest name (11 characters), stop 2 a short one (港町). Route
    // setting holds for 3 s; then the stop is shown and a long name scrolls at once.
    struct Case
    {
        QString stop;
        bool scrolls;
    };
    for (const Case &c : {Case{QStringLiteral("12"), true}, Case{QStringLiteral("2"), false}}) {
        SCOPED_TRACE(c.stop.toStdString());
        // The test does not create this folder; the tool has to, from the path with a slash at its
        // end. Each stop gets its own, so the frames of the two runs do not mix.
        const QString folder = out(QStringLiteral("frames-") + c.stop);
        const ToolRun run = render({QStringLiteral("--route"), QStringLiteral("7"), QStringLiteral("--stop"), c.stop,
                                    QStringLiteral("--duration"), QStringLiteral("3.5"), QStringLiteral("--frames"),
                                    folder + QLatin1Char('/')},
                                   QString());
        // ASSERT and not EXPECT, since without a good run there are no frames to read.
        ASSERT_EQ(run.code, 0) << run.err.toStdString();
        // At 30 frames a second the hold of 3 s is 90 frames and the whole 3.5 s are 105, so
        // frames 91 and 105 both lie after the hold, about half a second apart.
        const QImage first = RenderTest::picture(folder + QStringLiteral("/frame-091.png"));
        const QImage last = RenderTest::picture(folder + QStringLiteral("/frame-105.png"));
        const QImage nameFirst = litMask(first, nameRect(), isNameDot);
        const QImage nameLast = litMask(last, nameRect(), isNameDot);
        // Two blank displays would be equal too, and the short name would pass without being
        // shown.
        EXPECT_GT(count(nameFirst), 100);
        if (c.scrolls)
            EXPECT_NE(nameFirst, nameLast);
        else
            EXPECT_EQ(nameFirst, nameLast);
        // Only the name may move; the fare beside it has to stand still in both cases.
        EXPECT_EQ(litMask(first, cellRect(1), isLit), litMask(last, cellRect(1), isLit));
    }
}

// Whether each row of `shown` is that row of `big` moved sideways by less than k pixels: a slanted
// face drawn again at k times its size, the lean finer than the 1× pixels.
bool leansRowByRow(const QImage &shown, const QImage &big, int k, int *moved)
{
    *moved = 0;
    for (int y = 0; y < shown.height(); ++y) {
        // The moves tried run from -k+1 to k-1, for k = 2 that is -1, 0 and 1. A move of k would
        // be a whole 1× pixel and no longer counts as leaning.
        int t = -k + 1;
        for (; t < k; ++t) {
            bool same = true;
            // Compares only the columns both rows still have after the move. With a width of 40
            // and t = 1, x runs from 1 to 39 and reads columns 0 to 38 of big; with t = -1 it runs
            // from 0 to 38 and reads 1 to 39.
            for (int x = std::max(0, t); x < std::min(shown.width(), shown.width() + t) && same; ++x)
                same = shown.pixel(x, y) == big.pixel(x - t, y);
            if (same)
                break;
        }
        // The inner loop gets as far as k only when no move fitted, and one such row is enough to
        // refuse the whole cell.
        if (t == k)
            return false;
        *moved += t != 0;
    }
    return true;
}

TEST_F(Ved4Render, ScaleTwoDrawsTheUnitAgainAtTwiceItsSize)
{
    const QStringList stop = kRoute21 + QStringList{QStringLiteral("--stop"), QStringLiteral("5")};
    const QImage one = TestSupport::rgb32(picture(stop, QStringLiteral("x1.png")));
    const QImage two =
        TestSupport::rgb32(picture(stop + QStringList{QStringLiteral("--scale"), QStringLiteral("2")}, "x2.png"));
    // Checked first, because the crops below take their places in the large picture from doubled
    // coordinates.
    ASSERT_EQ(two.size(), one.size() * 2);
    // Doubles corner and size separately: a rectangle of 30 × 40 at (10, 20) becomes one of 60 ×
    // 80 at (20, 40). Doubling QRect's right and bottom edges would be off by one, as they name
    // the last pixel inside.
    const auto at2 = [](const QRect &r) { return QRect(r.topLeft() * 2, r.size() * 2); };
    // The name's dots: every pixel a 2 × 2 block.
    EXPECT_EQ(two.copy(at2(nameRect())), TestSupport::enlarged(one.copy(nameRect()), 2));
    // The unit's digits lean: each row of a cell is its 1× row, twice as wide, moved by less than
    // one 1× pixel (lit 190 180 170 in cells 1 to 3, unlit in cell 17).
    for (int k : {1, 2, 3, 17}) {
        SCOPED_TRACE(k);
        // The plain enlargement is what the cell is measured against, row by row.
        const QImage big = TestSupport::enlarged(one.copy(cellRect(k)), 2);
        int moved = 0;
        EXPECT_TRUE(leansRowByRow(two.copy(at2(cellRect(k))), big, 2, &moved));
        EXPECT_GT(moved, 0) << "drawn again, not enlarged";
    }
}

TEST_F(Ved4Render, BackgroundFillsWhatTheRoundedCornersLeave)
{
    // A colour as the user writes it and the pixel it must give. QRgb is alpha, red, green, blue
    // from the top byte down, so FF in front means fully opaque.
    struct Case
    {
        const char *background;
        QRgb corner;
    };
    const QStringList stop = kRoute21 + QStringList{QStringLiteral("--stop"), QStringLiteral("5")};
    const QImage plain = picture(stop, QStringLiteral("plain.png"));
    EXPECT_EQ(qAlpha(plain.pixel(0, 0)), 0) << "without a background the corners are transparent";
    for (const Case &c : {Case{"green", 0xFF00FF00}, Case{"blue", 0xFF0000FF}, Case{"black", 0xFF000000},
                          Case{"#C08040", 0xFFC08040}}) {
        SCOPED_TRACE(c.background);
        const QImage on = picture(stop + QStringList{QStringLiteral("--background"), QLatin1String(c.background)},
                                  QStringLiteral("on.png"));
        EXPECT_EQ(on.pixel(0, 0), c.corner);
        // The opposite corner as well, so that a fill which stops short of the far edges is
        // noticed.
        EXPECT_EQ(on.pixel(on.width() - 1, on.height() - 1), c.corner);
        // The unit itself is as it was.
        EXPECT_EQ(on.copy(cellRect(1)), plain.copy(cellRect(1)));
        EXPECT_EQ(on.copy(nameRect()), plain.copy(nameRect()));
    }
}

// Arguments the tool cannot accept end with code 2 and the usage text, apart from code 1 for good
// arguments whose files or settings do not work out.
TEST_F(Ved4Render, BadArgumentsAreRefusedWithUsage)
{
    const QString png = out(QStringLiteral("bad.png")), webm = out(QStringLiteral("bad.webm"));
    // The text in why has to appear somewhere in the error output, so each row proves that its own
    // rule refused it and not another one.
    struct Case
    {
        QStringList args;
        const char *why;
    };
    // Many rows sit just past a limit: six digits of a route, backlight 3, section 1000, scale 0
    // and 5, a duration of 0. Others pair options that are each good alone.
    const Case cases[] = {
        {{"--route", "123456", "-o", png}, "one to five digits"},
        {{"--route", "1a", "-o", png}, "one to five digits"},
        {{"--route", "21", "--backlight", "3", "-o", png}, "0, 1 or 2"},
        {{"--route", "21", "--section", "1000", "-o", png}, "one to three digits"},
        {{"--route", "21", "--fps", "25", "--video", webm}, "30 or 60"},
        {{"--route", "21", "--duration", "0", "--video", webm}, "above 0"},
        {{"--route", "21", "--duration", "3"}, "-o OUT.png, --video or --frames is required"},
        {{"--route", "21", "--duration", "3", "-o", png}, "--duration goes with"},
        {{"--route", "21", "--video", webm, "-o", png}, "-o is one picture"},
        {{"--route", "21", "--video", out("bad.avi")}, ".webm or .mp4"},
        {{"--route", "21", "--steps", "4", "-o", png}, "SECONDS:next"},
        {{"--route", "21", "--steps", "4:jump", "-o", png}, "SECONDS:next"},
        {{"--route", "21", "--steps", "-1:next", "-o", png}, "SECONDS:next"},
        {{"--route", "21", "--frames", "20", "--interval", "100", "-o", png}, "--interval is gone"},
        {{"--trip", "2a", "--video", webm}, "--trip takes ROUTE or ROUTE:SECTION"},
        {{"--trip", "21:1000", "--video", webm}, "--trip takes ROUTE or ROUTE:SECTION"},
        {{"--trip", "21:", "--video", webm}, "--trip takes ROUTE or ROUTE:SECTION"},
        {{"--trip", "21", "--every", "0", "--video", webm}, "--every takes the seconds between stops"},
        {{"--trip", "21", "--every", "gtfs:0", "--video", webm}, "speed-up of gtfs:SPEEDUP"},
        {{"--route", "21", "--every", "20", "--video", webm}, "--every goes with --trip"},
        {{"--trip", "21", "--route", "21", "--video", webm}, "--route does not go with --trip"},
        {{"--trip", "21", "--steps", "4:next", "--video", webm}, "--steps does not go with --trip"},
        {{"--trip", "21", "--duration", "9", "--video", webm}, "--duration does not go with --trip"},
        {{"--trip", "21", "-o", png}, "--trip is a recording"},
        {{"--route", "21", "--scale", "5", "-o", png}, "--scale takes 1 to 4"},
        {{"--route", "21", "--scale", "0", "-o", png}, "--scale takes 1 to 4"},
        {{"--route", "21", "--background", "red", "-o", png}, "--background takes black, green, blue"},
        {{"--route", "21", "--background", "#12345", "-o", png}, "--background takes black, green, blue"},
    };
    for (const Case &c : cases) {
        // Calls runTool directly, since the rows bring their own output options. The settings file
        // is the good one, which leaves the row's arguments as the only thing to refuse.
        const ToolRun run = runTool(QStringLiteral("ved4-render"), QStringList{"--settings", s_settings} + c.args);
        EXPECT_EQ(run.code, 2) << c.args.join(QLatin1Char(' ')).toStdString();
        EXPECT_TRUE(run.err.contains(QStringLiteral("usage:")) && run.err.contains(QString::fromUtf8(c.why)))
            << c.args.join(QLatin1Char(' ')).toStdString() << ": " << run.err.toStdString();
    }
    // One look after all the rows is enough, as they write to the same two names and none of them
    // may create either.
    EXPECT_FALSE(QFileInfo::exists(png) || QFileInfo::exists(webm));
    // Here the arguments are well formed and only the file is absent, so the code is 1 and not 2.
    const ToolRun missing =
        runTool(QStringLiteral("ved4-render"),
                {QStringLiteral("--settings"), out(QStringLiteral("none.in4")), QStringLiteral("--route"),
                 QStringLiteral("21"), QStringLiteral("-o"), out(QStringLiteral("x.png"))});
    EXPECT_EQ(missing.code, 1);
    EXPECT_TRUE(missing.err.contains(QStringLiteral("cannot read"))) << missing.err.toStdString();
}

} // namespace
