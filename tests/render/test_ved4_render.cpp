// SPDX-License-Identifier: MIT
// ved4-render as a user runs it: a settings file made with ved4-in4, the sample routes of the
// build, pictures read back and looked at pixel by pixel.
#include <gtest/gtest.h>

#include <QDateTime>
#include <QDir>
#include <QFileInfo>

#include "RenderTestSupport.h"
#include "core/DataIo.h"

namespace {

using namespace RenderTest;

// Runs ved4-render as a separate process and checks what it leaves behind: exit code, stderr text
// and the pictures it wrote. The fixture makes one settings file for the whole suite, and the
// tests hand its path to the tool. Pictures are read back and reduced to masks of lit dots, so
// that fares and names are compared by shape and not by the whole panel. Exit code 0 means the
// output was written, 1 that the route, stop or settings file was refused, and 2 that the command
// line itself was wrong.
struct ToolRun
{
    int code = -1;
    QString out;
    QString err;
};

// Repacks the shared runner's result into the local type; the shared call is qualified because
// this function has the same name.
ToolRun runTool(const QString &tool, const QStringList &args)
{
    const TestSupport::ToolRun r = TestSupport::runTool(tool, args);
    return {r.exitCode, r.out, r.err};
}

// The tests share one folder and one settings file, made once for the suite, so each test picks
// its own output names and must leave the settings as they were.
class Ved4Render : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        s_dir = new QTemporaryDir;
        // With an interval of 0 a long name starts to move as soon as it is shown; the frames test
        // relies on that within its last half second.
        s_settings = makeSettings(*s_dir, QStringLiteral("render"),
                                  {{QStringLiteral("ScrollSpeed"), 2}, {QStringLiteral("ScrollInterval"), 0}});
        ASSERT_FALSE(s_settings.isEmpty());
    }

    static void TearDownTestSuite()
    {
        // Deleting the QTemporaryDir also removes the folder with every picture written by the
        // tests.
        delete s_dir;
        s_dir = nullptr;
    }

    QString out(const QString &name) const { return s_dir->filePath(name); }

    // An empty output leaves out -o altogether, which is what a --frames run needs, since -o
    // stands for a single picture.
    ToolRun render(const QStringList &extra, const QString &output)
    {
        const QStringList o = output.isEmpty() ? QStringList() : QStringList{QStringLiteral("-o"), output};
        return runTool(QStringLiteral("ved4-render"),
                       QStringList{QStringLiteral("--settings"), s_settings} + extra + o);
    }

    // Hides RenderTest::picture, so the reader is called by its qualified name here and in the
    // frames test. The exit code is checked with EXPECT because a function that returns a value
    // cannot use ASSERT; a failed run still goes on to the read, and callers that need a picture
    // test it for null.
    QImage picture(const QStringList &args, const QString &name)
    {
        const ToolRun run = render(args, out(name));
        EXPECT_EQ(run.code, 0) << run.err.toStdString();
        return RenderTest::picture(out(name));
    }

    static QTemporaryDir *s_dir;
    static QString s_settings;
};

QTemporaryDir *Ved4Render::s_dir = nullptr;
QString Ved4Render::s_settings;

const QStringList kRoute21 = {QStringLiteral("--route"), QStringLiteral("00021")};

// Works by comparing cells with each other and needs no stored reference picture. 190 stands in
// cell 1 at stop 5 and in cell 2 at stop 6, so those two masks must be equal, while cell 1 at stop
// 6 holds another fare.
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
    Form1 form;
    EXPECT_EQ(stop5.size(), form.size());

    const QImage cell1At5 = litMask(stop5, cellRect(1), isLit);
    const QImage cell2At6 = litMask(stop6, cellRect(2), isLit);
    const QImage cell1At6 = litMask(stop6, cellRect(1), isLit);
    const QImage cell1Night = litMask(night, cellRect(1), isLit);
    // Three lit digits, not a blank or an all-lit cell.
    EXPECT_GT(count(cell1At5), 30);
    // The predicate that accepts every colour yields the full dot count of the cell, so the lit
    // dots must stay below half of it.
    EXPECT_LT(count(cell1At5), count(litMask(stop5, cellRect(1), [](QRgb) { return true; })) / 2);
    // The same fare looks the same in another cell; another fare does not.
    EXPECT_EQ(cell1At5, cell2At6);
    EXPECT_NE(cell1At5, cell1At6);
    // Late night: 380 instead of 190.
    EXPECT_NE(cell1At5, cell1Night);

    EXPECT_GT(count(litMask(stop5, nameRect(), isNameDot)), 100) << "the stop-name display is blank";
}

struct RouteError
{
    const char *name;
    QStringList args;
    QString message;
};

// Each refusal must carry the message taken from DataIo itself, so a change of wording there needs
// no change here.
TEST_F(Ved4Render, RouteSettingErrorPrintsTheProgramsMessageAndExits1)
{
    const RouteError cases[] = {
        {"section beyond the route", kRoute21 + QStringList{QStringLiteral("--section"), QStringLiteral("999")},
         DataIo::msgSectionTooLarge()},
        {"route without a file", {QStringLiteral("--route"), QStringLiteral("98")}, DataIo::msgNoData()},
    };
    // Taken before both runs and compared after them: a refused route must not write to the
    // settings either.
    const QByteArray settingsBefore = TestSupport::readAll(s_settings);
    for (const RouteError &c : cases) {
        SCOPED_TRACE(c.name);
        const QString output = out(QStringLiteral("refused.png"));
        const ToolRun run = render(c.args, output);
        EXPECT_EQ(run.code, 1);
        EXPECT_TRUE(run.err.contains(c.message)) << run.err.toStdString();
        // Both cases use the same output name, so a picture left by either run would fail the
        // check.
        EXPECT_FALSE(QFileInfo::exists(output));
    }
    EXPECT_EQ(TestSupport::readAll(s_settings), settingsBefore);
}

// One past the end: the route has 46 stops, so 47 is the smallest number that must be refused, and
// the message has to name the real count.
TEST_F(Ved4Render, StopPastTheLastIsRefused)
{
    const ToolRun run =
        render(kRoute21 + QStringList{QStringLiteral("--stop"), QStringLiteral("47")}, out(QStringLiteral("past.png")));
    EXPECT_EQ(run.code, 1);
    EXPECT_TRUE(run.err.contains(QStringLiteral("46 stops"))) << run.err.toStdString();
}

TEST_F(Ved4Render, SettingsFileIsLeftByteIdentical)
{
    const QByteArray before = TestSupport::readAll(s_settings);
    // The time is compared as well as the bytes, since a rewrite with the same content would pass
    // a check of the bytes alone.
    const QDateTime modified = QFileInfo(s_settings).lastModified();
    ASSERT_FALSE(before.isEmpty());
    // Every control the tool drives: backlight, late night, keypad, reset, steps both ways.
    picture(kRoute21 + QStringList{QStringLiteral("--section"), QStringLiteral("10"), QStringLiteral("--stop"),
                                   QStringLiteral("4"), QStringLiteral("--backlight"), QStringLiteral("2"),
                                   QStringLiteral("--late-night")},
            QStringLiteral("kept.png"));
    EXPECT_EQ(TestSupport::readAll(s_settings), before);
    EXPECT_EQ(QFileInfo(s_settings).lastModified(), modified);
    // The pattern ends in a star so that a temporary or backup copy beside the settings file, such
    // as render.in4 with a suffix, would show up in the list.
    EXPECT_EQ(QDir(s_dir->path()).entryList({QStringLiteral("*.in4*")}, QDir::Files),
              QStringList{QStringLiteral("render.in4")});
}

TEST_F(Ved4Render, BacklightChangesThePanelButNotTheFares)
{
    const QImage off = picture(kRoute21 + QStringList{QStringLiteral("--stop"), QStringLiteral("5"),
                                                      QStringLiteral("--backlight"), QStringLiteral("0")},
                               QStringLiteral("b0.png"));
    const QImage on2 = picture(kRoute21 + QStringList{QStringLiteral("--stop"), QStringLiteral("5"),
                                                      QStringLiteral("--backlight"), QStringLiteral("2")},
                               QStringLiteral("b2.png"));
    // The whole pictures must differ, or the equal masks below would also pass if the option did
    // nothing.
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
        const QString folder = out(QStringLiteral("frames-") + c.stop);
        const ToolRun run = render({QStringLiteral("--route"), QStringLiteral("7"), QStringLiteral("--stop"), c.stop,
                                    QStringLiteral("--duration"), QStringLiteral("3.5"), QStringLiteral("--frames"),
                                    folder + QLatin1Char('/')},
                                   QString());
        ASSERT_EQ(run.code, 0) << run.err.toStdString();
        // Frames are numbered from 1, so at 30 frames a second number 91 is the one at 90 / 30 =
        // 3.0 s, when the hold ends. The 3.5 s recording has 105 frames, and the last stands at
        // 104 / 30, about 3.47 s.
        const QImage first = RenderTest::picture(folder + QStringLiteral("/frame-091.png"));
        const QImage last = RenderTest::picture(folder + QStringLiteral("/frame-105.png"));
        const QImage nameFirst = litMask(first, nameRect(), isNameDot);
        const QImage nameLast = litMask(last, nameRect(), isNameDot);
        // Guards the comparison below: two blank names would also be equal.
        EXPECT_GT(count(nameFirst), 100);
        if (c.scrolls)
            EXPECT_NE(nameFirst, nameLast);
        else
            EXPECT_EQ(nameFirst, nameLast);
        // Only the name may move; the fare cell must look the same in both frames, whichever stop
        // is shown.
        EXPECT_EQ(litMask(first, cellRect(1), isLit), litMask(last, cellRect(1), isLit));
    }
}

// Each row is wrong in one respect, and its text must appear in stderr together with the usage
// line, so a refusal for some other reason does not pass.
TEST_F(Ved4Render, BadArgumentsAreRefusedWithUsage)
{
    const QString png = out(QStringLiteral("bad.png")), webm = out(QStringLiteral("bad.webm"));
    struct Case
    {
        QStringList args;
        const char *why;
    };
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
    };
    for (const Case &c : cases) {
        // Calls the tool directly because each row brings its own output option, or none at all.
        const ToolRun run = runTool(QStringLiteral("ved4-render"), QStringList{"--settings", s_settings} + c.args);
        EXPECT_EQ(run.code, 2) << c.args.join(QLatin1Char(' ')).toStdString();
        EXPECT_TRUE(run.err.contains(QStringLiteral("usage:")) && run.err.contains(QString::fromUtf8(c.why)))
            << c.args.join(QLatin1Char(' ')).toStdString() << ": " << run.err.toStdString();
    }
    // Checked once after the loop, because the rows share these two names and none of them may
    // have written a file.
    EXPECT_FALSE(QFileInfo::exists(png) || QFileInfo::exists(webm));
    // A well-formed command line with a settings file that does not exist ends with 1, not 2: the
    // arguments are right, but the run cannot go on.
    const ToolRun missing =
        runTool(QStringLiteral("ved4-render"),
                {QStringLiteral("--settings"), out(QStringLiteral("none.in4")), QStringLiteral("--route"),
                 QStringLiteral("21"), QStringLiteral("-o"), out(QStringLiteral("x.png"))});
    EXPECT_EQ(missing.code, 1);
    EXPECT_TRUE(missing.err.contains(QStringLiteral("cannot read"))) << missing.err.toStdString();
}

} // namespace
