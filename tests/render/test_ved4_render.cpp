// SPDX-License-Identifier: MIT
// ved4-render as a user runs it: a settings file made with ved4-in4, the sample routes of the
// build, pictures read back and looked at pixel by pixel.
#include <gtest/gtest.h>

#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QImage>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>

#include "common/TestSupport.h"
#include "core/DataIo.h"
#include "core/Form1.h"
#include "display/ChimeiCtl_C2.h"
#include "display/V_Edavo.h"

namespace {

const QString kBin = QStringLiteral(VED4_BIN_DIR);

struct ToolRun
{
    int code = -1;
    QString out;
    QString err;
};

ToolRun runTool(const QString &tool, const QStringList &args)
{
    QProcess process;
    process.start(kBin + QLatin1Char('/') + tool, args);
    ToolRun run;
    if (!process.waitForFinished(60000)) {
        process.kill();
        process.waitForFinished();
        run.err = QStringLiteral("timed out");
        return run;
    }
    run.code = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    run.out = QString::fromUtf8(process.readAllStandardOutput());
    run.err = QString::fromUtf8(process.readAllStandardError());
    return run;
}

// Colours the pictures are read by: lit segments pure red, stop-name dots pure yellow.
constexpr int kLitBgr = 0x0000FF;
constexpr int kNameBgr = 0x00FFFF;

bool isLit(QRgb p)
{
    return qRed(p) > 180 && qGreen(p) < 90 && qBlue(p) < 90;
}

bool isNameDot(QRgb p)
{
    return qRed(p) > 180 && qGreen(p) > 180 && qBlue(p) < 90;
}

// The lit pixels of a rectangle, as a mask that does not depend on where the rectangle is.
QImage litMask(const QImage &image, const QRect &rect, bool (*test)(QRgb))
{
    QImage mask(rect.size(), QImage::Format_Mono);
    mask.fill(0);
    for (int y = 0; y < rect.height(); ++y)
        for (int x = 0; x < rect.width(); ++x)
            if (test(image.pixel(rect.x() + x, rect.y() + y)))
                mask.setPixel(x, y, 1);
    return mask;
}

int count(const QImage &mask)
{
    int n = 0;
    for (int y = 0; y < mask.height(); ++y)
        for (int x = 0; x < mask.width(); ++x)
            n += mask.pixelIndex(x, y);
    return n;
}

class Ved4Render : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        s_dir = new QTemporaryDir;
        const QString routes = QDir(kBin + QStringLiteral("/../data/routes")).absolutePath();
        QJsonObject json{
            {QStringLiteral("FareDataDir"), routes},
            {QStringLiteral("AnnounceDataDir"), routes},
            {QStringLiteral("DigitLitColor"), kLitBgr},
            {QStringLiteral("DigitUnlitColor"), 0x404040},
            {QStringLiteral("DigitBackColor"), 0x000000},
            {QStringLiteral("ChimeiBackColor"), 0x000000},
            {QStringLiteral("ChimeiTextColor"), kNameBgr},
            {QStringLiteral("TsugiwaTextColor"), kNameBgr},
            {QStringLiteral("ScrollSpeed"), 2},
            {QStringLiteral("ScrollInterval"), 0},
        };
        const QString jsonPath = s_dir->filePath(QStringLiteral("settings.json"));
        ASSERT_TRUE(TestSupport::writeAll(jsonPath, QJsonDocument(json).toJson()));
        s_settings = s_dir->filePath(QStringLiteral("render.in4"));
        const ToolRun built =
            runTool(QStringLiteral("ved4-in4"), {QStringLiteral("build"), jsonPath, QStringLiteral("-o"), s_settings});
        ASSERT_EQ(built.code, 0) << built.err.toStdString();
    }

    static void TearDownTestSuite()
    {
        delete s_dir;
        s_dir = nullptr;
    }

    // Geometry of the real main window, to know where a cell and the name display lie.
    static QRect cellRect(int k)
    {
        Form1 form;
        return form.Degit(k)->geometry();
    }
    static QRect nameRect()
    {
        Form1 form;
        return form.ChimeiCtl->geometry();
    }

    QString out(const QString &name) const { return s_dir->filePath(name); }

    ToolRun render(const QStringList &extra, const QString &output)
    {
        return runTool(QStringLiteral("ved4-render"), QStringList{QStringLiteral("--settings"), s_settings} + extra +
                                                          QStringList{QStringLiteral("-o"), output});
    }

    QImage picture(const QStringList &args, const QString &name)
    {
        const ToolRun run = render(args, out(name));
        EXPECT_EQ(run.code, 0) << run.err.toStdString();
        return QImage(out(name)).convertToFormat(QImage::Format_ARGB32);
    }

    static QTemporaryDir *s_dir;
    static QString s_settings;
};

QTemporaryDir *Ved4Render::s_dir = nullptr;
QString Ved4Render::s_settings;

const QStringList kRoute21 = {QStringLiteral("--route"), QStringLiteral("00021")};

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

TEST_F(Ved4Render, RouteSettingErrorPrintsTheProgramsMessageAndExits1)
{
    const RouteError cases[] = {
        {"section beyond the route", kRoute21 + QStringList{QStringLiteral("--section"), QStringLiteral("999")},
         DataIo::msgSectionTooLarge()},
        {"route without a file", {QStringLiteral("--route"), QStringLiteral("98")}, DataIo::msgNoData()},
    };
    const QByteArray settingsBefore = TestSupport::readAll(s_settings);
    for (const RouteError &c : cases) {
        SCOPED_TRACE(c.name);
        const QString output = out(QStringLiteral("refused.png"));
        const ToolRun run = render(c.args, output);
        EXPECT_EQ(run.code, 1);
        EXPECT_TRUE(run.err.contains(c.message)) << run.err.toStdString();
        EXPECT_FALSE(QFileInfo::exists(output));
    }
    EXPECT_EQ(TestSupport::readAll(s_settings), settingsBefore);
}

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
    const QDateTime modified = QFileInfo(s_settings).lastModified();
    ASSERT_FALSE(before.isEmpty());
    // Every control the tool drives: backlight, late night, keypad, reset, steps both ways.
    picture(kRoute21 + QStringList{QStringLiteral("--section"), QStringLiteral("10"), QStringLiteral("--stop"),
                                   QStringLiteral("4"), QStringLiteral("--backlight"), QStringLiteral("2"),
                                   QStringLiteral("--late-night")},
            QStringLiteral("kept.png"));
    EXPECT_EQ(TestSupport::readAll(s_settings), before);
    EXPECT_EQ(QFileInfo(s_settings).lastModified(), modified);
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
    EXPECT_NE(off, on2);
    EXPECT_EQ(litMask(off, cellRect(1), isLit), litMask(on2, cellRect(1), isLit));
}

TEST_F(Ved4Render, FramesOfAScrollingNameDifferAndOfAShortNameDoNot)
{
    // Route 7 stop 12 is its longest name (11 characters), stop 2 a short one (港町).
    struct Case
    {
        QString stop;
        bool scrolls;
    };
    for (const Case &c : {Case{QStringLiteral("12"), true}, Case{QStringLiteral("2"), false}}) {
        SCOPED_TRACE(c.stop.toStdString());
        const QString folder = out(QStringLiteral("frames-") + c.stop);
        const ToolRun run = render({QStringLiteral("--route"), QStringLiteral("7"), QStringLiteral("--stop"), c.stop,
                                    QStringLiteral("--frames"), QStringLiteral("3"), QStringLiteral("--interval"),
                                    QStringLiteral("300")},
                                   folder + QLatin1Char('/'));
        ASSERT_EQ(run.code, 0) << run.err.toStdString();
        EXPECT_EQ(QDir(folder).entryList({QStringLiteral("*.png")}, QDir::Files),
                  (QStringList{QStringLiteral("frame-001.png"), QStringLiteral("frame-002.png"),
                               QStringLiteral("frame-003.png")}));
        const QImage first = QImage(folder + QStringLiteral("/frame-001.png")).convertToFormat(QImage::Format_ARGB32);
        const QImage last = QImage(folder + QStringLiteral("/frame-003.png")).convertToFormat(QImage::Format_ARGB32);
        const QImage nameFirst = litMask(first, nameRect(), isNameDot);
        const QImage nameLast = litMask(last, nameRect(), isNameDot);
        EXPECT_GT(count(nameFirst), 100);
        if (c.scrolls)
            EXPECT_NE(nameFirst, nameLast);
        else
            EXPECT_EQ(nameFirst, nameLast);
        EXPECT_EQ(litMask(first, cellRect(1), isLit), litMask(last, cellRect(1), isLit));
    }
}

TEST_F(Ved4Render, BadArgumentsAreRefusedWithUsage)
{
    const QStringList cases[] = {
        {QStringLiteral("--route"), QStringLiteral("123456")},
        {QStringLiteral("--route"), QStringLiteral("1a")},
        {QStringLiteral("--route"), QStringLiteral("21"), QStringLiteral("--backlight"), QStringLiteral("3")},
        {QStringLiteral("--route"), QStringLiteral("21"), QStringLiteral("--section"), QStringLiteral("1000")},
    };
    for (const QStringList &args : cases) {
        const ToolRun run = render(args, out(QStringLiteral("bad.png")));
        EXPECT_EQ(run.code, 2) << args.join(QLatin1Char(' ')).toStdString();
        EXPECT_TRUE(run.err.contains(QStringLiteral("usage:")));
    }
    const ToolRun missing =
        runTool(QStringLiteral("ved4-render"),
                {QStringLiteral("--settings"), out(QStringLiteral("none.in4")), QStringLiteral("--route"),
                 QStringLiteral("21"), QStringLiteral("-o"), out(QStringLiteral("x.png"))});
    EXPECT_EQ(missing.code, 1);
    EXPECT_TRUE(missing.err.contains(QStringLiteral("cannot read"))) << missing.err.toStdString();
}

} // namespace
