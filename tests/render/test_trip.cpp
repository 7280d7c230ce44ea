// SPDX-License-Identifier: MIT
// ved4-render --trip: a whole automatic trip of a four-stop route (trip/41*), its frames read back:
// the steps at their virtual times, the end after the last name has been shown once, the same
// frames on every run, and the refusals of what cannot be recorded.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QtEndian>

#include "RenderTestSupport.h"
#include "core/DataIo.h"

namespace {

using namespace RenderTest;

constexpr int kFps = 30;
constexpr int kRate = 48000;

class Trip : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        s_dir = new QTemporaryDir;
        const QDir routes(s_dir->filePath(QStringLiteral("routes")));
        ASSERT_TRUE(QDir().mkpath(routes.path()));
        for (const char *name : {"41.csv", "41tp.csv", "41times.json", "42times.json"})
            ASSERT_TRUE(QFile::copy(TestSupport::fixture(QStringLiteral("trip/") + QLatin1String(name)),
                                    routes.filePath(QLatin1String(name))));
        const TestSupport::ToolRun built = TestSupport::runTool(
            QStringLiteral("ved4-hy3"), {"build", routes.filePath("41.csv"), "-o", routes.filePath("41.hy3")});
        ASSERT_EQ(built.exitCode, 0) << built.err.toStdString();
        // 42: the same stops with a times file of one step; 43: without a times file; 44: with
        // English names; 45: with steps that add up to more than a recording may last; 46: with a step
        // longer than any; 47: with steps that fit, not four times as slow.
        for (const char *copy : {"42.hy3", "43.hy3", "44.hy3", "45.hy3", "46.hy3", "47.hy3"})
            ASSERT_TRUE(QFile::copy(routes.filePath("41.hy3"), routes.filePath(QLatin1String(copy))));
        ASSERT_TRUE(TestSupport::writeAll(routes.filePath("45times.json"), R"({"seconds": [20000, 16000, 1]})"));
        ASSERT_TRUE(TestSupport::writeAll(routes.filePath("46times.json"), R"({"seconds": [2147484, 1, 1]})"));
        ASSERT_TRUE(TestSupport::writeAll(routes.filePath("47times.json"), R"({"seconds": [6000, 6000, 1]})"));
        ASSERT_TRUE(TestSupport::writeAll(routes.filePath("44names.json"),
                                          R"({"stops": [{"name": "森", "en": "Mori"}, {"name": "港町", "en": "Minato"},
                                              {"name": "三本松", "en": "Sambommatsu"},
                                              {"name": "県立大学附属高等学校前", "en": "High School"}]})"));
        // The chime of each announcement, not held for; a long name rests 500 ms, then scrolls.
        s_settings = makeSettings(*s_dir, QStringLiteral("trip"),
                                  {{"FareDataDir", routes.path()},
                                   {"AnnounceDataDir", routes.path()},
                                   {"ScrollSpeed", 2},
                                   {"ScrollInterval", 500},
                                   {"AnnounceSound", QStringLiteral(VED4_SOURCE_ROOT "/data/sounds/chime.wav")},
                                   {"AnnounceSoundAlways", -1},
                                   {"AnnounceSoundByFlag", 0},
                                   {"AnnounceSoundSync", 0},
                                   {"AnnounceSoundAsync", -1}});
        ASSERT_FALSE(s_settings.isEmpty());
    }
    static void TearDownTestSuite()
    {
        delete s_dir;
        s_dir = nullptr;
    }

    static QString out(const QString &name) { return s_dir->filePath(name); }

    static TestSupport::ToolRun render(const QStringList &args, const QString &folder)
    {
        return TestSupport::runTool(QStringLiteral("ved4-render"),
                                    QStringList{"--settings", s_settings, "--frames", out(folder)} + args, 120000);
    }

    static QStringList frameFiles(const QString &folder)
    {
        return QDir(out(folder)).entryList({QStringLiteral("frame-*.png")}, QDir::Files, QDir::Name);
    }

    // A trip's frames are numbered with seven digits, for the longest recording there can be.
    static QImage frame(const QString &folder, int index)
    {
        return picture(
            QDir(out(folder)).filePath(QStringLiteral("frame-%1.png").arg(index + 1, 7, 10, QLatin1Char('0'))));
    }

    static QTemporaryDir *s_dir;
    static QString s_settings;
};

QTemporaryDir *Trip::s_dir = nullptr;
QString Trip::s_settings;

// The fares of the route's four cells, as one mask.
QImage fares(const QImage &image)
{
    return litMask(image, cellRect(1).united(cellRect(4)), isLit);
}

// The left channel of the audio.wav of a frames folder.
QList<qint16> leftChannel(const QString &wav)
{
    const QByteArray b = TestSupport::readAll(wav);
    QList<qint16> out;
    for (qsizetype at = 44; at + 3 < b.size(); at += 4)
        out << qFromLittleEndian<qint16>(reinterpret_cast<const uchar *>(b.constData()) + at);
    return out;
}

struct PaceCase
{
    const char *name;
    QString every;
    QList<int> stepFrames; // where the fares change after route setting (frame 90)
};

TEST_F(Trip, StepsAtTheirVirtualTimesAndEndsAfterTheLastNameHasBeenShownOnce)
{
    const PaceCase cases[] = {
        // Route setting holds until 3 s; then a step every 2 s.
        {"every 2 s", QStringLiteral("2"), {150, 210, 270}},
        // 41times.json: 2, 4 and 6 s between the stops, twice as fast.
        {"the route's times at 2x", QStringLiteral("gtfs:2"), {120, 180, 270}},
    };
    for (const PaceCase &c : cases) {
        SCOPED_TRACE(c.name);
        const QString folder = QStringLiteral("pace-") + QString(c.every).replace(QLatin1Char(':'), QLatin1Char('-'));
        const TestSupport::ToolRun run = render({"--trip", "41", "--every", c.every}, folder);
        ASSERT_EQ(run.exitCode, 0) << run.err.toStdString();
        const int count = int(frameFiles(folder).size());
        ASSERT_GT(count, 300);

        // Each frame read once: its fares and its name.
        QList<QImage> fare, name;
        for (int k = 0; k < count; ++k) {
            const QImage image = frame(folder, k);
            fare << fares(image);
            name << litMask(image, nameRect(), isNameDot);
        }
        QList<int> changes;
        for (int k = 1; k < count; ++k)
            if (fare[k] != fare[k - 1])
                changes << k;
        EXPECT_EQ(changes, QList<int>{90} + c.stepFrames);

        // Each step is the announcement's: its chime sounds from the step's time.
        const QList<qint16> left = leftChannel(QDir(out(folder)).filePath("audio.wav"));
        for (int step : c.stepFrames) {
            const qsizetype at = qsizetype(step) * kRate / kFps;
            const auto first = left.cbegin() + at, last = first + kRate / 20;
            EXPECT_TRUE(std::any_of(first, last, [](qint16 s) { return std::abs(s) > 1000; })) << "frame " << step;
        }

        // The last name (11 characters) rests, scrolls out and comes back once; 5 s later the
        // recording ends, its speech long over.
        const int last = c.stepFrames.last();
        EXPECT_EQ(name[last + 14], name[last]) << "the start wait";
        int moves = last + 15;
        while (moves < count && name[moves] == name[last])
            ++moves;
        int back = moves;
        while (back < count && name[back] != name[last])
            ++back;
        ASSERT_LT(back, count);
        EXPECT_GT(back, moves + 30) << "a pass takes more than a second";
        EXPECT_EQ(count, back + 5 * kFps);
        const auto lastSound = std::find_if(left.crbegin(), left.crend(), [](qint16 s) { return s != 0; });
        EXPECT_LT(left.crend() - lastSound, qsizetype(back) * kRate / kFps);
    }
}

TEST_F(Trip, TwoRendersAreIdenticalFrameForFrame)
{
    for (const char *folder : {"again-1", "again-2"}) {
        const TestSupport::ToolRun run = render({"--trip", "41", "--every", "2"}, folder);
        ASSERT_EQ(run.exitCode, 0) << run.err.toStdString();
    }
    const QStringList files = QDir(out("again-1")).entryList(QDir::Files, QDir::Name);
    ASSERT_GT(files.size(), 300);
    ASSERT_TRUE(files.contains(QStringLiteral("audio.wav")));
    EXPECT_EQ(files, QDir(out("again-2")).entryList(QDir::Files, QDir::Name));
    for (const QString &f : files)
        ASSERT_EQ(TestSupport::readAll(out("again-1/" + f)), TestSupport::readAll(out("again-2/" + f)))
            << f.toStdString();
}

// As the view menu offers: with --english-names the first stop's name stands in Japanese, then in
// English (each for at least a second, its interval being 500 ms); without, it stands as it is.
TEST_F(Trip, EnglishNamesAlternateOnlyWhenAsked)
{
    const auto names = [](const char *folder, const QStringList &flags) {
        const TestSupport::ToolRun run = render(QStringList{"--route", "44", "--duration", "6"} + flags, folder);
        EXPECT_EQ(run.exitCode, 0) << run.err.toStdString();
        const QStringList files = frameFiles(QLatin1String(folder));
        QList<QImage> shown; // at 3.5 s, 4.5 s and 5.5 s: the hold of route setting ends at 3 s
        for (int index : {105, 135, 165})
            shown << (index < files.size()
                          ? picture(QDir(out(QLatin1String(folder))).filePath(files[index])).copy(nameRect())
                          : QImage());
        return shown;
    };
    const QList<QImage> plain = names("japanese", {});
    ASSERT_EQ(plain.size(), 3);
    ASSERT_FALSE(plain[0].isNull());
    EXPECT_EQ(plain[1], plain[0]);
    EXPECT_EQ(plain[2], plain[0]);
    const QList<QImage> english = names("english", {"--english-names"});
    EXPECT_EQ(english[0], plain[0]) << "the Japanese name first";
    EXPECT_NE(english[1], plain[0]) << "then the English one";
    EXPECT_GT(count(litMask(english[1], english[1].rect(), isNameDot)), 40);
    EXPECT_EQ(english[2], plain[0]) << "and the Japanese again";
}

TEST_F(Trip, WhatCannotBeRecordedEndsWith1AndLeavesNoFrames)
{
    const Refusal cases[] = {
        {"unknown route", {"--trip", "98"}, FareFile::msgNoData()},
        {"section past the route", {"--trip", "41:999"}, FareFile::msgSectionTooLarge()},
        {"no times.json", {"--trip", "43", "--every", "gtfs"}, QStringLiteral("has no times for --every gtfs")},
        {"times of another route",
         {"--trip", "42", "--every", "gtfs:10"},
         QStringLiteral("42times.json cannot be used")},
        {"steps past the limit", {"--trip", "45", "--every", "gtfs"}, QStringLiteral("more than the 10 hours")},
        {"a timetable slowed past the limit",
         {"--trip", "47", "--every", "gtfs:0.25"},
         QStringLiteral("more than the 10 hours")},
        // Once a step too long for a wait in milliseconds, which wrapped to one of a second.
        {"a step past any wait", {"--trip", "46", "--every", "gtfs"}, QStringLiteral("longer than 10 hours")},
    };
    for (const Refusal &c : cases) {
        SCOPED_TRACE(c.name);
        const TestSupport::ToolRun run = render(c.args, QStringLiteral("refused"));
        EXPECT_EQ(run.exitCode, 1);
        EXPECT_TRUE(run.err.contains(c.message)) << run.err.toStdString();
        EXPECT_EQ(QDir(out("refused")).entryList(QDir::Files), QStringList());
    }
}

} // namespace
