// SPDX-License-Identifier: MIT
// Every writer on a disk that fills up: the tools say "disk full" and end with 1, the program's
// writers report it; in every case the files written before are there byte for byte and nothing
// half-written or temporary is left.
#include <gtest/gtest.h>

#include "base/OutputFile.h"
#include "common/FileFaults.h"
#include "common/TestSupport.h"
#include "route/FareFile.h"
#include "sound/JaSpeechEngine.h"
#include "sound/SpeechSettings.h"

#include <QDialogButtonBox>
#include <QDir>
#include <QHash>
#include <QPushButton>
#include <QSlider>
#include <QTemporaryDir>

#include <memory>

namespace {

using TestSupport::readAll;
using TestSupport::writeAll;

// Every file below folder with its bytes.
QHash<QString, QByteArray> contents(const QString &folder)
{
    QHash<QString, QByteArray> out;
    // An empty folder adds no key to the result, so a folder left behind without files goes unseen
    // by callers that compare two of these maps.
    const QDir dir(folder);
    // Hidden entries are listed as well, so a temporary file whose name starts with a dot counts
    // as something left behind.
    for (const QString &name : dir.entryList(QDir::Files | QDir::Hidden | QDir::Dirs | QDir::NoDotAndDotDot)) {
        const QString path = dir.filePath(name);
        if (QFileInfo(path).isDir()) {
            const QHash<QString, QByteArray> inner = contents(path);
            // Names from a subfolder get that folder's name in front: a file x.png in wav comes
            // out as "wav/x.png", so equal names in different folders stay apart.
            for (auto it = inner.cbegin(); it != inner.cend(); ++it)
                out.insert(name + u'/' + it.key(), it.value());
        } else {
            out.insert(name, readAll(path));
        }
    }
    return out;
}

QString csvOf(const char *name)
{
    QString csv = QStringLiteral("Chimei,SeiriNum");
    // The header names every fare column up to kFareColumns, though the rows below fill only the
    // first of them.
    for (int k = 1; k <= kFareColumns; ++k)
        csv += QStringLiteral(",Fare%1").arg(k);
    // arg() replaces every %1 at once, so 本町 gives the rows "本町,1,100" and "本町 2,2,200". Another
    // name gives other bytes, which is how an old file is told from a new one.
    return csv + QStringLiteral("\n%1,1,100\n%1 2,2,200\n").arg(QString::fromUtf8(name));
}

// Inputs are kept in m_in, away from the small disk, so they can be written at any time and never
// show up in contents() of the disk.
class FullDisk : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // GTEST_SKIP returns from this function only; a derived SetUp runs on after it and has to
        // ask IsSkipped() itself.
        if (!m_disk.mounted())
            GTEST_SKIP() << "no full-disk test: " << m_disk.why().toStdString();
        ASSERT_TRUE(m_in.isValid());
    }
    QString in(const QString &name) const { return m_in.filePath(name); }
    QString on(const QString &name) const { return m_disk.path(name); }

    // The tool writes once while there is room, then again, with other input, after the disk is full.
    void writeTwice(const QString &tool, const QStringList &first, const QStringList &second)
    {
        const TestSupport::ToolRun ok = TestSupport::runTool(tool, first);
        // A failed ASSERT leaves this helper but not the test that called it, so the lines after
        // writeTwice still run.
        ASSERT_EQ(ok.exitCode, 0) << ok.err.toStdString();
        const QHash<QString, QByteArray> before = contents(m_disk.path());
        // With nothing written by the first run, the loop at the end would compare nothing and
        // pass.
        ASSERT_FALSE(before.isEmpty());
        ASSERT_TRUE(m_disk.fill());
        const QByteArray filler = readAll(on(QStringLiteral(".filler")));
        const TestSupport::ToolRun full = TestSupport::runTool(tool, second);
        EXPECT_EQ(full.exitCode, 1);
        EXPECT_TRUE(full.err.contains(QStringLiteral("disk full"))) << full.err.toStdString();
        // take() checks the filler and removes it in one step, so what remains in the map is only
        // what the tool wrote.
        QHash<QString, QByteArray> after = contents(m_disk.path());
        EXPECT_EQ(after.take(QStringLiteral(".filler")), filler);
        // An equal count together with every old name holding its old bytes means the two sets are
        // the same. With 1.hy3 alone before, a temporary file beside it would make 2 against 1.
        EXPECT_EQ(after.keys().size(), before.keys().size()) << QStringList(after.keys()).join(u' ').toStdString();
        for (auto it = before.cbegin(); it != before.cend(); ++it)
            EXPECT_EQ(after.value(it.key()), it.value()) << it.key().toStdString();
    }

    // The constructor tries the mount, so SetUp can ask for the result. GoogleTest builds a new
    // fixture for each test, so no test sees the files or the filler of another.
    TestSupport::SmallDisk m_disk{1 << 20};
    QTemporaryDir m_in;
};

TEST_F(FullDisk, Hy3Build)
{
    ASSERT_TRUE(writeAll(in("a.csv"), csvOf("本町").toUtf8()));
    ASSERT_TRUE(writeAll(in("b.csv"), csvOf("駅前").toUtf8()));
    // Both runs name the same output, so the second has to replace a file that is already there.
    // The inputs differ, otherwise a replaced file could not be told from a kept one.
    writeTwice("ved4-hy3", {"build", in("a.csv"), "-o", on("1.hy3")}, {"build", in("b.csv"), "-o", on("1.hy3")});
}

TEST_F(FullDisk, Hy3FromGtfsKeepsAllFiveOldFiles)
{
    const QString feed = QStringLiteral(VED4_SOURCE_ROOT "/data/gtfs/donanbus");
    const QStringList args{"from-gtfs", feed, "--route", "100310", "--route-no", "310", "-o", on({})};
    writeTwice("ved4-hy3", args, args + QStringList{"--child-columns"});
}

TEST_F(FullDisk, In4Build)
{
    ASSERT_TRUE(writeAll(in("a.json"), "{}"));
    ASSERT_TRUE(writeAll(in("b.json"), R"({"FareDataDir": "/運賃"})"));
    writeTwice("ved4-in4", {"build", in("a.json"), "-o", on("ved4.in4")},
               {"build", in("b.json"), "-o", on("ved4.in4")});
}

TEST_F(FullDisk, SayOneWav)
{
    writeTwice("ved4-say", {"駅", "-o", on("out.wav")}, {"次は、市役所前です。", "-o", on("out.wav")});
}

TEST_F(FullDisk, SayTheWavsOfARoute)
{
    QDir(m_in.path()).mkdir("a");
    QDir(m_in.path()).mkdir("b");
    ASSERT_TRUE(writeAll(in("a/5tp.csv"), "\x89\x77,0,0\n\x8e\x9f,0,0\n")); // 駅, 次
    // Route 5 has other texts here than in folder a, so the second run has different speech to
    // write into the same wav folder.
    ASSERT_TRUE(writeAll(in("b/5tp.csv"), "\x8e\x9f\x82\xcd\x81\x41\x89\x77\x82\xc5\x82\xb7,0,0\n\x89\x77,0,0\n"));
    writeTwice("ved4-say", {"--route", in("a"), "5", "-o", on("wav")}, {"--route", in("b"), "5", "-o", on("wav")});
}

// ved4-render, on a settings file of the sample routes.
class FullDiskRender : public FullDisk
{
protected:
    void SetUp() override
    {
        FullDisk::SetUp();
        // Without this the set-up would go on after the base class had skipped the test.
        if (IsSkipped())
            return;
        // absolutePath() also removes the "..", so the folder stored in the settings does not
        // depend on where the tool is started.
        const QString routes = QDir(QStringLiteral(VED4_BIN_DIR "/../data/routes")).absolutePath();
        ASSERT_TRUE(writeAll(in("s.json"), QStringLiteral(R"({"FareDataDir": "%1"})").arg(routes).toUtf8()));
        const TestSupport::ToolRun built = TestSupport::runTool("ved4-in4", {"build", in("s.json"), "-o", in("s.in4")});
        ASSERT_EQ(built.exitCode, 0) << built.err.toStdString();
    }
    QStringList render(const QStringList &output, const char *seconds) const
    {
        // The output options go last: render({"--frames", f}, "0.2") gives --settings, --route 21,
        // --duration 0.2, then --frames f.
        return QStringList{"--settings", in("s.in4"), "--route", "21", "--duration", seconds} + output;
    }
};

TEST_F(FullDiskRender, Picture)
{
    const QStringList common{"--settings", in("s.in4"), "--route", "3", "-o", on("shot.png")};
    writeTwice("ved4-render", common, common + QStringList{"--stop", "2"});
}

// The encoder's file sink fails: the tool says so and ends (it once waited for the encoder for ever).
TEST_F(FullDiskRender, Video)
{
    // The longer duration makes the second recording differ from the first under the same name.
    writeTwice("ved4-render", render({"--video", on("trip.webm")}, "0.5"), render({"--video", on("trip.webm")}, "1"));
}

TEST_F(FullDiskRender, Frames)
{
    // The second run gets a folder of its own whose parent does not exist yet, so it has to make
    // both levels before a frame can be written.
    writeTwice("ved4-render", render({"--frames", on("first")}, "0.2"),
               render({"--frames", on("second/frames")}, "0.2"));
    // contents() lists files only, so writeTwice would not notice an empty folder left here.
    EXPECT_FALSE(QFileInfo::exists(on("second"))) << "the folders made for the frames go with them";
}

// A disk that fills while the recording is written: everything begun goes.
TEST_F(FullDiskRender, FillsPartWay)
{
    const struct
    {
        const char *name;
        QStringList output;
    } cases[] = {
        {"video", {"--video", on("long.webm")}},
        {"frames", {"--frames", on("long")}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // fill() is not called: the disk starts empty, and the 60 seconds of output have to use it
        // up while the tool is running.
        const TestSupport::ToolRun run = TestSupport::runTool("ved4-render", render(c.output, "60"));
        EXPECT_EQ(run.exitCode, 1);
        EXPECT_TRUE(run.err.contains(QStringLiteral("disk full"))) << run.err.toStdString();
        // One level is enough, as a leftover subfolder is itself an entry. Both cases share the
        // disk, so whatever the video leaves would also fail the frames case.
        const QStringList left =
            QDir(on({})).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
        EXPECT_TRUE(left.isEmpty()) << left.join(u' ').toStdString();
    }
}

// The program's own writers, in the process: the fare data file and the speech settings (the
// settings file's message box: test_settings_file).
TEST_F(FullDisk, FareFileAndSpeechSettings)
{
    QList<StopRecord> stops(3);
    ASSERT_TRUE(FareFile::write(on("1.hy3"), stops));
    SpeechSettings speech;
    ASSERT_TRUE(speech.save(on("ved4-speech.json")));
    const QHash<QString, QByteArray> before = contents(m_disk.path());
    ASSERT_TRUE(m_disk.fill());

    // A fourth stop makes the refused file differ from the one with three, so a write that got
    // through would show in the final comparison.
    stops.append(StopRecord{});
    QString why;
    EXPECT_FALSE(FareFile::write(on("1.hy3"), stops, &why));
    EXPECT_TRUE(why.startsWith(QStringLiteral("disk full"))) << why.toStdString();
    speech.rate = 300;
    OutputFile::Error error;
    EXPECT_FALSE(speech.save(on("ved4-speech.json"), &error));
    EXPECT_EQ(error.cause, OutputFile::Cause::DiskFull);

    QHash<QString, QByteArray> after = contents(m_disk.path());
    after.remove(QStringLiteral(".filler"));
    // Comparing the whole maps covers names and bytes together, once the filler is out.
    EXPECT_EQ(after, before);
}

// The speech engine's dialog: its settings apply for the run, and the user learns they are not kept.
TEST_F(FullDisk, SpeechDialogSaysItsSettingsAreNotKept)
{
    JaSpeechEngine::Paths paths;
    paths.settingsFile = on(QStringLiteral("ved4-speech.json"));
    const std::unique_ptr<JaSpeechEngine> engine = JaSpeechEngine::create(paths);
    ASSERT_NE(engine, nullptr) << "install espeak-ng-data and open-jtalk-mecab-naist-jdic";
    // The file holds the default settings before the disk fills, so there are old bytes that the
    // failed save must leave alone.
    ASSERT_TRUE(SpeechSettings{}.save(paths.settingsFile));
    const QByteArray before = readAll(paths.settingsFile);
    ASSERT_TRUE(m_disk.fill());
    TestSupport::MessageBoxRecorder boxes;
    // The handler is set up before the dialog opens, because ShowSettingsDialog does not return
    // until the dialog is closed, here by the click on OK.
    TestSupport::whenModalAppears([](QWidget *w) {
        w->findChild<QSlider *>(QStringLiteral("sldRate"))->setValue(300);
        w->findChild<QDialogButtonBox *>()->button(QDialogButtonBox::Ok)->click();
    });
    engine->ShowSettingsDialog(nullptr, QStringLiteral("音声の調節"));
    // The new rate is in force in the engine even though the save failed.
    EXPECT_EQ(engine->settings().rate, 300);
    // This has to be an ASSERT: first() below must not be called on an empty list.
    ASSERT_EQ(boxes.requests().size(), 1);
    EXPECT_EQ(boxes.texts().first(), QStringLiteral("音声の設定を保存できませんでした。\r\n"
                                                    "ディスクの空き容量が不足しています。（%1）")
                                         .arg(paths.settingsFile));
    EXPECT_EQ(boxes.requests().first().icon, QMessageBox::Warning);
    EXPECT_EQ(readAll(paths.settingsFile), before);
}

} // namespace
