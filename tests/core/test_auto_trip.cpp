// SPDX-License-Identifier: MIT
// The automatic trip, on a virtual clock: it steps at its pace, announces each stop before the
// step, ends at the last stop, gives way to the driver, follows a route's timings; and the --auto
// values.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QFile>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

#include "base/Sjis.h"
#include "common/FrameTimer.h"
#include "common/ProgramTest.h"
#include "common/TestSupport.h"
#include "core/AutoTrip.h"
#include "core/DataIo.h"
#include "core/Form1.h"
#include "core/Windows.h"
#include "core/frmCtl.h"
#include "display/V_Edavo.h"
#include "route/FareFile.h"
#include "settings/frmOption.h"
#include "sound/SpeechEngine.h"
#include "sound/mdlM_Tape.h"

namespace {

constexpr int kStops = 5;
constexpr double kPace = 2; // seconds between stops
constexpr int kPaceMs = int(kPace * 1000);
// Time enough for any stop of the trip to be reached, on the virtual clock.
constexpr int kTripMs = 30'000;

// What was said, and at which stop the display stood then.
struct Said
{
    QString text;
    int stop;
};

class RecordingEngine : public SpeechEngine
{
public:
    explicit RecordingEngine(QList<Said> *said) : m_said(said) {}
    void Speak(const QString &text) override { m_said->append({text, Windows::ctl()->route().CurStop}); }
    void Stop() override {}
    qint32 State() override { return SpeechSpeaking; }
    void ShowSettingsDialog(QWidget *, const QString &) override {}

private:
    QList<Said> *m_said;
};

class Auto : public TestSupport::ProgramTest
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_data.isValid());
        QList<StopRecord> stops;
        QByteArray tape = Sjis::encode(QStringLiteral("\"ご乗車ありがとうございます。\",0,0\r\n")).bytes;
        for (int r = 1; r <= kStops; ++r) {
            StopRecord s;
            // Stop 3's name scrolls: its SetChimei holds the step that showed it until the next
            // step's name stops it.
            s.Chimei = r == 3 ? QStringLiteral("停留所三番目の長い名前") : QStringLiteral("停留所%1").arg(r);
            s.Fare[1] = qint16(100 + r);
            stops << s;
            if (r > 1)
                tape += Sjis::encode(QStringLiteral("\"次は、%1です。\",1,0\r\n").arg(s.Chimei)).bytes;
        }
        ASSERT_TRUE(FareFile::write(m_data.filePath(QStringLiteral("12.hy3")), stops));
        ASSERT_TRUE(TestSupport::writeAll(m_data.filePath(QStringLiteral("12tp.csv")), tape));
        mdlM_Tape::setSpeechEngineFactory([this] { return std::make_unique<RecordingEngine>(&said); });
        startProgram();
        ASSERT_FALSE(HasFatalFailure());
        opt->Text2(0)->setText(m_data.path());
        ctl->Frame1_DblClick(0);
        trip = ctl->autoTrip;
        auto owned = std::make_unique<FrameTimer>(clock);
        timer = owned.get();
        trip->setTimer(std::move(owned));
        // Stop 3's cycle moves the clock frame by frame: the trip's next step comes in one.
        clock.onFrame = [this] { timer->poll(); };
        trip->setPace({false, kPace, 1});
        QObject::connect(trip, &AutoTrip::stepping, trip, [this] { steps.append(clock.nowMs()); });
    }
    void TearDown() override
    {
        ProgramTest::TearDown();
        mdlM_Tape::setSpeechEngineFactory({});
    }

    // Moves the clock on until the display has reached the stop.
    void waitForStop(int stop)
    {
        timer->runUntil([stop] { return Windows::ctl()->route().CurStop >= stop; }, kTripMs);
    }
    void setRoute() { setRouteByKeypad(QStringLiteral("12"), QString()); }
    void withAnnouncements() { opt->Text2(1)->setText(m_data.path()); }

    ChimeiTest::VirtualClock clock;
    AutoTrip *trip = nullptr;
    FrameTimer *timer = nullptr;
    QList<Said> said;
    QList<qint64> steps; // when each step began, on the clock
    QTemporaryDir m_data;
};

TEST_F(Auto, StepsAtItsPaceToTheLastStop)
{
    setRoute();
    ASSERT_EQ(Windows::ctl()->route().CurStop, 0);
    steps.clear();
    const qint64 start = clock.nowMs();
    ctl->findChild<QCheckBox *>(QStringLiteral("chkAutoTrip"))->click();
    EXPECT_TRUE(trip->isRunning());
    waitForStop(kStops - 1);
    ASSERT_EQ(Windows::ctl()->route().CurStop, kStops - 1);
    ASSERT_EQ(steps.size(), kStops - 1);
    qint64 last = start;
    for (qint64 at : steps) {
        // At its pace: the clock goes straight to the step's time, except while stop 3's name
        // scrolls, when it moves a display frame at a time.
        EXPECT_GE(at - last, kPaceMs);
        EXPECT_LE(at - last, kPaceMs + clock.intervalMs());
        last = at;
    }
    // The end: no step more, the toggle still on for the next route.
    EXPECT_FALSE(trip->isRunning());
    EXPECT_TRUE(trip->isOn());
    timer->runFor(3 * kPaceMs);
    EXPECT_EQ(Windows::ctl()->route().CurStop, kStops - 1);
    EXPECT_EQ(form->Degit(1)->Value().toInt(), 100 + kStops);
}

TEST_F(Auto, AnnouncesEachStopBeforeItsStep)
{
    withAnnouncements();
    trip->setOn(true); // armed: the trip starts with the route setting
    EXPECT_FALSE(trip->isRunning());
    setRoute();
    ASSERT_TRUE(trip->isRunning());
    waitForStop(kStops - 1);
    ASSERT_EQ(Windows::ctl()->route().CurStop, kStops - 1);
    ASSERT_EQ(said.size(), kStops);
    EXPECT_EQ(said[0].text, QStringLiteral("ご乗車ありがとうございます。"));
    EXPECT_EQ(said[0].stop, 0) << "said as the trip sets off";
    for (int r = 2; r <= kStops; ++r) {
        EXPECT_EQ(said[r - 1].text,
                  QStringLiteral("次は、%1です。").arg(Windows::ctl()->route().FareTable(qint16(r)).Chimei));
        EXPECT_EQ(said[r - 1].stop, r - 2) << "said while the display still shows the stop before";
    }
    EXPECT_EQ(Windows::ctl()->tape().AnnounceIndex(), kStops);
}

TEST_F(Auto, TheDriversStepSwitchesItOff)
{
    setRoute();
    trip->setOn(true);
    waitForStop(1);
    ASSERT_EQ(Windows::ctl()->route().CurStop, 1);
    QTest::keyClick(form, Qt::Key_Left); // データ戻し by its key
    EXPECT_EQ(Windows::ctl()->route().CurStop, 0);
    EXPECT_FALSE(trip->isOn());
    EXPECT_FALSE(ctl->findChild<QCheckBox *>(QStringLiteral("chkAutoTrip"))->isChecked());
    timer->runFor(3 * kPaceMs);
    EXPECT_EQ(Windows::ctl()->route().CurStop, 0);
}

TEST_F(Auto, ARouteSettingStartsTheTripAgain)
{
    setRoute();
    trip->setOn(true);
    waitForStop(1);
    ASSERT_EQ(Windows::ctl()->route().CurStop, 1);
    QTest::keyClick(ctl, Qt::Key_Return); // the same route set again
    EXPECT_EQ(Windows::ctl()->route().CurStop, 0);
    EXPECT_TRUE(trip->isRunning());
    waitForStop(1);
    EXPECT_EQ(Windows::ctl()->route().CurStop, 1);
    // Off, a route setting starts nothing.
    trip->setOn(false);
    QTest::keyClick(ctl, Qt::Key_Return);
    EXPECT_FALSE(trip->isRunning());
    timer->runFor(3 * kPaceMs);
    EXPECT_EQ(Windows::ctl()->route().CurStop, 0);
}

TEST_F(Auto, HoldsWhileTheDisplayIsClearedOrABoxIsOpen)
{
    setRoute();
    trip->setOn(true);
    click(QStringLiteral("Check1"));
    timer->runFor(4 * kPaceMs);
    EXPECT_EQ(Windows::ctl()->route().CurStop, 0) << "stepping is refused while cleared";
    EXPECT_TRUE(trip->isOn());
    click(QStringLiteral("Check1"));
    waitForStop(1);
    EXPECT_EQ(Windows::ctl()->route().CurStop, 1);

    // Nothing steps under a modal box; the step comes after it.
    QMessageBox box(QMessageBox::Information, QStringLiteral("t"), QStringLiteral("box"), QMessageBox::Ok, ctl);
    bool inBox = false, sawNoStep = false;
    // Runs in the box's own loop, the box shown.
    QMetaObject::invokeMethod(
        &box,
        [&] {
            inBox = QApplication::activeModalWidget() == &box;
            const int at = Windows::ctl()->route().CurStop;
            timer->runFor(3 * kPaceMs);
            sawNoStep = Windows::ctl()->route().CurStop == at;
            box.accept();
        },
        Qt::QueuedConnection);
    box.exec();
    ASSERT_TRUE(inBox);
    EXPECT_TRUE(sawNoStep);
    waitForStop(kStops - 1);
    EXPECT_EQ(Windows::ctl()->route().CurStop, kStops - 1);
}

TEST_F(Auto, FollowsTheRoutesTimings)
{
    ASSERT_TRUE(
        TestSupport::writeAll(m_data.filePath(QStringLiteral("12times.json")), R"({"seconds": [30, 0, 120, 6]})"));
    trip->setPace({true, 20, 10});
    setRoute();
    trip->setOn(true);
    EXPECT_EQ(trip->waitMs(), 3000);
    Windows::ctl()->route().CurStop = 1;
    EXPECT_EQ(trip->waitMs(), AutoTrip::kShortestStepMs) << "a step of 0 s still shows";
    Windows::ctl()->route().CurStop = 2;
    EXPECT_EQ(trip->waitMs(), 12000);
    trip->setOn(false);
    // A route without timings goes at the usual pace.
    ASSERT_TRUE(QFile::remove(m_data.filePath(QStringLiteral("12times.json"))));
    Windows::ctl()->route().CurStop = 0;
    trip->setOn(true);
    EXPECT_EQ(trip->waitMs(), 20000);
    EXPECT_TRUE(ctl->findChild<QCheckBox *>(QStringLiteral("chkAutoTrip"))->toolTip().contains(QStringLiteral("20")));
}

TEST(AutoTripTimes, OnlyAFileMadeForTheRouteIsUsed)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("times.json"));
    const std::pair<const char *, QList<double>> cases[] = {
        {R"({"seconds": [60, 0, 120, 60]})", {60, 0, 120, 60}},
        {R"({"seconds": [60, 0, 120]})", {}},        // made for four stops
        {R"({"seconds": [60, 0, 120, 60, 5]})", {}}, // made for six
        {R"({"seconds": [60, -1, 120, 60]})", {}},   // back in time
        {R"({"seconds": [60, "0", 120, 60]})", {}},  // not a number
        {R"({"seconds": []})", {}},                  // times unknown
        {R"(["60", 0])", {}},
        {"", {}},
    };
    for (const auto &[json, want] : cases) {
        ASSERT_TRUE(TestSupport::writeAll(path, json));
        EXPECT_EQ(AutoTrip::readTimes(path, 5), want) << json;
    }
    EXPECT_TRUE(AutoTrip::readTimes(dir.filePath(QStringLiteral("none.json")), 5).isEmpty());
    EXPECT_TRUE(AutoTrip::readTimes(dir.path(), 5).isEmpty()) << "a folder";
}

TEST(AutoTripPace, WhatAutoTakes)
{
    using P = AutoTrip::Pace;
    const std::pair<const char *, std::optional<P>> cases[] = {
        {"20", P{false, 20, 1}},
        {"1", P{false, 1, 1}},
        {"7.5", P{false, 7.5, 1}},
        {"3600", P{false, 3600, 1}},
        {"gtfs", P{true, 20, 1}},
        {"gtfs:10", P{true, 20, 10}},
        {"gtfs:0.5", P{true, 20, 0.5}},
        {"0", std::nullopt},
        {"0.5", std::nullopt},
        {"3601", std::nullopt},
        {"-5", std::nullopt},
        {"abc", std::nullopt},
        {"", std::nullopt},
        {"gtfs:", std::nullopt},
        {"gtfs:0", std::nullopt},
        {"gtfs:fast", std::nullopt},
        {"gtfs:1001", std::nullopt},
        {"nan", std::nullopt},
    };
    for (const auto &[text, want] : cases) {
        QString error;
        EXPECT_EQ(AutoTrip::parsePace(QString::fromLatin1(text), &error), want) << text;
        EXPECT_EQ(error.isEmpty(), want.has_value()) << text;
    }
}

TEST(AutoTripPace, BadValuesEndTheProgramWithAMessage)
{
    const TestSupport::ToolRun run =
        TestSupport::runTool(QStringLiteral("ved4"), {QStringLiteral("--auto"), QStringLiteral("fast")});
    EXPECT_EQ(run.exitCode, 2);
    EXPECT_TRUE(run.err.contains(QStringLiteral("--auto"))) << run.err.toStdString();
}

} // namespace
