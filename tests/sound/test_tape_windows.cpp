// SPDX-License-Identifier: MIT
// The announcement tape in the running program: a sample route set on the control panel speaks
// its announcements, steps the display where an entry asks, and follows the clear display.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QGroupBox>
#include <QLineEdit>
#include <QRadioButton>
#include <QTemporaryDir>

#include "AudioProbe.h"
#include "FakeEngine.h"
#include "RecordingBackend.h"
#include "app/Windows.h"
#include "common/ProgramTest.h"
#include "common/TestSupport.h"
#include "common/WiredWindows.h"
#include "core/DataIo.h"
#include "core/Form1.h"
#include "core/frmCtl.h"
#include "core/startup.h"
#include "settings/frmOption.h"
#include "settings/mdlIniIoEx.h"
#include "sound/JaSpeechEngine.h"
#include "sound/mdlM_Tape.h"
#include "sound/mdlSndAPI.h"

using namespace std::chrono_literals;

namespace {

// The sample routes the build prepares (fare data files made from data/routes).
const QString kSamples = QStringLiteral(VED4_BIN_DIR "/../data/routes");

class TapeInProgram : public TestSupport::ProgramTest
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(QFile::exists(kSamples + "/12.hy3")) << "build the sample routes first";
        startProgram();
        ASSERT_FALSE(HasFatalFailure());
        opt->Text2(0)->setText(kSamples);
        opt->Text2(1)->setText(kSamples);
        // Short chimes, played without waiting, so the test stays quick.
        for (int i = 3; i <= 6; ++i)
            opt->txtSelectSound(i)->setText(TestSupport::fixture("fixtures/tone250.wav"));
        opt->Option7(1)->setChecked(true);
    }

    void TearDown() override
    {
        mdlSndAPI::CloseAllSnd();
        Windows::ctl()->tape().ReleaseSpeech();
        stopProgram();
    }

    void click(const QString &name)
    {
        auto *b = ctl->findChild<QAbstractButton *>(name);
        ASSERT_NE(b, nullptr) << name.toStdString();
        ASSERT_TRUE(b->isEnabled()) << name.toStdString();
        b->click();
    }

    void setRoute(const QString &route)
    {
        click(QStringLiteral("CommandButton1(10)"));
        for (QChar d : route)
            click(QStringLiteral("CommandButton1(%1)").arg(d.digitValue()));
        click(QStringLiteral("Command1(1)"));
    }

    AudioProbe probe;
};

TEST_F(TapeInProgram, SampleRouteSpeaksAndStepsTheDisplay)
{
    ASSERT_TRUE(Windows::ctl()->tape().SpeechUsable()) << "install espeak-ng-data and open-jtalk-mecab-naist-jdic";
    EXPECT_EQ(ctl->grpM_Tape->title(), QStringLiteral("音合使用可"));
    EXPECT_FALSE(ctl->cmdTapeNext->isEnabled()) << "no route, no tape";

    setRoute("12");
    ASSERT_EQ(Windows::ctl()->tape().AnnounceCount(), 11);
    EXPECT_TRUE(ctl->grpM_Tape->isEnabled());
    EXPECT_EQ(Windows::ctl()->tape().AnnounceIndex(), 0);
    EXPECT_EQ(Windows::ctl()->route().CurStop, 0);

    click("cmdTapeNext"); // the welcome: spoken, no step
    EXPECT_EQ(Windows::ctl()->tape().AnnounceIndex(), 1);
    EXPECT_EQ(Windows::ctl()->tape().Engine()->State(), SpeechEngine::SpeechSpeaking);
    EXPECT_EQ(Windows::ctl()->route().CurStop, 0);
    click("cmdTapeNext"); // "次は、市役所前です。" steps the display
    EXPECT_EQ(Windows::ctl()->tape().AnnounceIndex(), 2);
    EXPECT_EQ(Windows::ctl()->route().CurStop, 1);
    EXPECT_TRUE(probe.waitForPeak(4000)) << "the chime and the announcement are heard";

    click("cmdTapeBack"); // back to the welcome: spoken, its flag does not step
    EXPECT_EQ(Windows::ctl()->tape().AnnounceIndex(), 1);
    EXPECT_EQ(Windows::ctl()->route().CurStop, 1);
    click("cmdTapeStop");
    EXPECT_EQ(Windows::ctl()->tape().Engine()->State(), SpeechEngine::SpeechIdle);

    click("Check1"); // clear display locks the tape
    EXPECT_FALSE(ctl->grpM_Tape->isEnabled());
    click("Check1");
    EXPECT_TRUE(ctl->grpM_Tape->isEnabled()) << "speech works, so the release enables it again";
}

TEST_F(TapeInProgram, RefusedRouteLeavesTheRunningTapeItsButtonsAndReadings)
{
    auto *engine = dynamic_cast<JaSpeechEngine *>(Windows::ctl()->tape().Engine());
    ASSERT_NE(engine, nullptr) << "install espeak-ng-data and open-jtalk-mecab-naist-jdic";
    const QString text = QStringLiteral("次は、母恋駅前です。");
    const QString own = engine->reading(text);
    // Route 5 has a tape and readings of its own but no fare data file: it is refused.
    QTemporaryDir dir;
    ASSERT_TRUE(TestSupport::writeAll(dir.filePath("5tp.csv"), "five,1,0\n"));
    ASSERT_TRUE(QFile::copy(kSamples + "/310readings.json", dir.filePath("5readings.json")));
    auto folders = [this](const QString &path) {
        opt->Text2(0)->setText(path);
        opt->Text2(1)->setText(path);
    };
    TestSupport::MessageBoxRecorder boxes;
    folders(dir.path());
    const int count = Windows::ctl()->tape().AnnounceCount(); // what an earlier test left
    setRoute("5");
    ASSERT_EQ(boxes.requests().size(), 1) << "the refused route is reported by route setting";
    EXPECT_EQ(Windows::ctl()->tape().AnnounceCount(), count);
    EXPECT_FALSE(ctl->cmdTapeNext->isEnabled()) << "no route, no tape";
    EXPECT_EQ(engine->reading(text), own);

    folders(kSamples);
    setRoute("12");
    ASSERT_EQ(Windows::ctl()->tape().AnnounceCount(), 11);
    click("cmdTapeNext");
    folders(dir.path());
    for (const char *route : {"5", "99"}) { // with a tape of its own, and without one
        const qsizetype before = boxes.requests().size();
        setRoute(route);
        ASSERT_EQ(boxes.requests().size(), before + 1) << route;
        EXPECT_EQ(Windows::ctl()->tape().AnnounceCount(), 11) << route;
        EXPECT_EQ(Windows::ctl()->tape().AnnounceIndex(), 1) << route;
        EXPECT_TRUE(ctl->grpM_Tape->isEnabled()) << route;
        EXPECT_TRUE(ctl->cmdTapeNext->isEnabled()) << route;
        EXPECT_EQ(engine->reading(text), own) << route;
    }
    click("cmdTapeNext"); // entry 2 steps route 12's display
    EXPECT_EQ(Windows::ctl()->route().CurStop, 1);

    // A route without an announcement file disables the group, speech or not.
    opt->Text2(0)->setText(kSamples);
    setRoute("12");
    EXPECT_FALSE(ctl->grpM_Tape->isEnabled());
}

TEST_F(TapeInProgram, RouteSettingAppliesTheReadingsBesideTheFareDataUntilTheNextRoute)
{
    auto *engine = dynamic_cast<JaSpeechEngine *>(Windows::ctl()->tape().Engine());
    ASSERT_NE(engine, nullptr) << "install espeak-ng-data and open-jtalk-mecab-naist-jdic";
    const QString text = QStringLiteral("次は、母恋駅前です。");
    const QString own = engine->reading(text);
    setRoute("310"); // from-gtfs wrote 310readings.json beside 310.hy3
    EXPECT_EQ(engine->reading(text), QStringLiteral("ツギワ、ボコイエキマエデス。"));
    EXPECT_NE(own, engine->reading(text));
    setRoute("12");
    EXPECT_EQ(engine->reading(text), own);
}

} // namespace

// The real host reaches the control panel and the options through the window registry.
TEST(TapeWindowsHost, ReadsTheOptionsAndDrivesTheGroup)
{
    QTemporaryDir dir;
    TestSupport::WiredWindows windows;
    frmCtl &ctl = windows.ctl;
    frmOption &options = windows.option;
    for (int i = 3; i <= 6; ++i) {
        options.txtSelectSound(i)->setText(dir.filePath(QStringLiteral("s%1.wav").arg(i)));
        TestSupport::writeAll(options.txtSelectSound(i)->text(), "RIFF");
    }
    options.Option2(2)->setChecked(true);
    options.Option7(1)->setChecked(true);

    QStringList speech;
    mdlM_Tape::setSpeechEngineFactory([&] { return std::make_unique<FakeEngine>(&speech, 1); });
    ctl.tape().InitSpeech();
    EXPECT_EQ(ctl.grpM_Tape->title(), QStringLiteral("音合使用可"));
    EXPECT_TRUE(ctl.grpM_Tape->isEnabled());

    ASSERT_TRUE(TestSupport::writeAll(dir.filePath("7tp.csv"), "one,0,2\ntwo,0,1\n"));
    ctl.tape().LoadAnnounce(dir.path() + "/", "7");
    for (QPushButton *b : {ctl.cmdTapeNext, ctl.cmdTapeBack, ctl.cmdTapeStop, ctl.cmdTapeSet})
        EXPECT_TRUE(b->isEnabled()) << b->objectName().toStdString();

    RecordingBackend backend;
    ctl.tape().cmdTapeNext_Click();
    EXPECT_EQ(backend.log.value(1).section(u'"', 1, 1), dir.filePath("s3.wav")) << "Option2(2): always sound 3";
    EXPECT_EQ(backend.log.value(2), QStringLiteral("stop ved4S3")) << "Option7(1): asynchronous";
    EXPECT_EQ(speech.value(1), QStringLiteral("speak one"));

    // Qt 6.4 looks for the exclusive partner among all descendants of the frame, where the
    // Option7 pair sits too; set both buttons of this pair by hand.
    options.Option2(2)->setAutoExclusive(false);
    options.Option2(2)->setChecked(false);
    options.Option2(3)->setChecked(true);
    options.Option7(0)->setChecked(true);
    backend.log.clear();
    ctl.tape().cmdTapeNext_Click();
    EXPECT_EQ(backend.log.value(1).section(u'"', 1, 1), dir.filePath("s4.wav")) << "flag 1 of entry two";
    EXPECT_EQ(backend.log.value(2), QStringLiteral("play ved4S3 from 0 wait")) << "Option7(0): synchronous";

    QFile::remove(dir.filePath("7tp.csv"));
    ctl.tape().LoadAnnounce(dir.path() + "/", "7");
    EXPECT_FALSE(ctl.grpM_Tape->isEnabled());
    ctl.tape().ReleaseSpeech();
    mdlM_Tape::setSpeechEngineFactory({});
}
