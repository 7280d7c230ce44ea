// SPDX-License-Identifier: MIT
// 表示消去 and route setting while a stop name scrolls, on a virtual clock: a click on it takes
// effect when it is handled, also one queued during route setting's hold and one made while the
// route's first name scrolls; the unit stays blank and stepping locked until it is released; and
// an automatic trip runs after a route setting whose first name scrolls; a step or a clear handled
// inside the display update of the step before.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>

#include <chrono>
#include <functional>
#include <vector>

#include "common/FrameTimer.h"
#include "common/ProgramTest.h"
#include "common/TableRows.h"
#include "common/UnitShown.h"
#include "core/AutoTrip.h"
#include "core/DataIo.h"
#include "core/Form1.h"
#include "core/Windows.h"
#include "core/frmCtl.h"
#include "display/ChimeiCtl_C2.h"
#include "display/ChimeiTestSupport.h"
#include "display/V_Edavo.h"
#include "route/FareFile.h"
#include "settings/frmOption.h"

namespace {

using namespace std::chrono_literals;

const QString kLong = TestSupport::kScrollingName;
constexpr int kStops = 4;
// Display frames between two acts of a script: about half a second.
constexpr int kFramesBetween = 30;

enum class When { DuringTheHold, WhileItScrolls, AfterAStepWhileItScrolls };

using TestSupport::PrintTo;

struct Case
{
    const char *name;
    bool longFirstName;
    When when;
};

// Runs a trip as a script of acts, one after another: from the test while nothing scrolls, and
// from inside the scroll cycle (every kFramesBetween frames) while a name scrolls, as a driver's
// clicks arrive. After the last act a running cycle is stopped.
class Script
{
public:
    Script(ChimeiTest::VirtualClock &clock, ChimeiCtl_C2 *chimei) : m_clock(clock), m_chimei(chimei) {}
    void run(std::vector<std::function<void()>> acts)
    {
        m_acts = std::move(acts);
        m_next = 0;
        int frames = 0;
        m_clock.onFrame = [&] {
            if (++frames < kFramesBetween)
                return;
            frames = 0;
            if (m_next < m_acts.size())
                m_acts[m_next++]();
            else if (m_chimei->isScrolling())
                m_chimei->SetChimei(ChimeiTest::kStop);
        };
        while (m_next < m_acts.size())
            m_acts[m_next++]();
        m_clock.onFrame = {};
    }

private:
    ChimeiTest::VirtualClock &m_clock;
    ChimeiCtl_C2 *m_chimei;
    std::vector<std::function<void()>> m_acts;
    size_t m_next = 0;
};

class ClearDisplay : public TestSupport::ProgramTest
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_data.isValid());
        // Route 31 starts on a name that scrolls, route 32 on one that fits; their second stop
        // scrolls, their third fits.
        ASSERT_TRUE(TestSupport::writeClearDisplayRoutes(
            m_data.path(), {kLong + QStringLiteral("二"), QStringLiteral("停3"), QStringLiteral("停4")}));
        startProgram();
        ASSERT_FALSE(HasFatalFailure());
        opt->Text2(0)->setText(m_data.path());
        ctl->Frame1_DblClick(0);
        // A route is set, so that 表示消去 is in use from the next route setting on.
        setRouteByKeypad(QStringLiteral("32"), QString());
        ASSERT_EQ(Windows::ctl()->route().StopCount, kStops);
        ASSERT_TRUE(ctl->Check1->isEnabled());
        ctl->setResetHold(3000ms);
    }

    // The click as the application handles it: the next time pending events run.
    void queueClick(QAbstractButton *button)
    {
        QMetaObject::invokeMethod(
            button, [button] { button->click(); }, Qt::QueuedConnection);
    }
    bool nameBlank() const { return TestSupport::nameBlank(*form); }
    bool faresBlank() const { return TestSupport::faresBlank(*form); }
    // What a cleared unit shows and allows, at a moment of the script.
    void expectCleared(const char *when)
    {
        SCOPED_TRACE(when);
        EXPECT_TRUE(ctl->Check1->isChecked());
        EXPECT_TRUE(nameBlank()) << "the stop name is cleared";
        EXPECT_TRUE(faresBlank()) << "the fares are cleared";
        EXPECT_FALSE(ctl->Command2(1)->isEnabled()) << "stepping is locked";
        const int stop = Windows::ctl()->route().CurStop;
        click(QStringLiteral("Command2(1)"));
        EXPECT_EQ(Windows::ctl()->route().CurStop, stop) << "a click on データ送り does nothing";
    }

    ChimeiTest::VirtualClock clock;
    QTemporaryDir m_data;
};

class ClearDuringRoute : public ClearDisplay, public ::testing::WithParamInterface<Case>
{
};

TEST_P(ClearDuringRoute, BlanksAtOnceStaysBlankAndItsReleaseShowsTheStop)
{
    const Case c = GetParam();
    const QString route = c.longFirstName ? QStringLiteral("31") : QStringLiteral("32");
    const int expectedStop = c.when == When::AfterAStepWhileItScrolls ? 1 : 0;
    if (c.when == When::DuringTheHold) {
        clock.onSleep = [this](std::chrono::nanoseconds d) {
            if (d == 3000ms)
                queueClick(ctl->Check1);
        };
    }
    Script script(clock, form->ChimeiCtl);
    std::vector<std::function<void()>> acts;
    acts.push_back([&] { setRouteByKeypad(route, QString()); });
    if (c.when == When::AfterAStepWhileItScrolls)
        acts.push_back([&] { click(QStringLiteral("Command2(1)")); });
    if (c.when != When::DuringTheHold)
        acts.push_back([&] {
            ASSERT_FALSE(ctl->Check1->isChecked());
            ASSERT_FALSE(nameBlank());
            click(QStringLiteral("Check1"));
        });
    acts.push_back([&] { expectCleared("once clicked"); });
    // Some seconds on: a scroll cycle still running must not bring a name back.
    acts.push_back([&] {});
    acts.push_back([&] {});
    acts.push_back([&] {});
    acts.push_back([&] {});
    acts.push_back([&] { expectCleared("seconds later"); });
    acts.push_back([&] {
        click(QStringLiteral("Check1"));
        EXPECT_FALSE(ctl->Check1->isChecked());
        EXPECT_EQ(Windows::ctl()->route().CurStop, expectedStop);
        EXPECT_EQ(form->Degit(5)->Value().toInt(), 100 * route.toInt() + expectedStop + 1);
        EXPECT_TRUE(ctl->Command2(1)->isEnabled());
    });
    acts.push_back([&] { EXPECT_FALSE(nameBlank()) << "the stop's name is shown again"; });
    script.run(acts);
    EXPECT_EQ(Windows::ctl()->route().RouteNo, route);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ClearDuringRoute,
    ::testing::Values(Case{"ShortFirstNameClearedDuringTheHold", false, When::DuringTheHold},
                      Case{"LongFirstNameClearedDuringTheHold", true, When::DuringTheHold},
                      Case{"LongFirstNameClearedWhileItScrolls", true, When::WhileItScrolls},
                      Case{"StepWhileTheFirstNameScrollsThenClear", true, When::AfterAStepWhileItScrolls},
                      Case{"ShortFirstNameStepToALongOneThenClear", false, When::AfterAStepWhileItScrolls}),
    [](const ::testing::TestParamInfo<Case> &info) { return std::string(info.param.name); });

// A step handled inside the display update of the step before: in that update's own yield, or in
// one of its name's two. The later step is shown in full, name and fares; a clear clicked inside
// it keeps the unit blank, and nothing of either step comes back over it.
struct Nested
{
    const char *name;
    int yield; // from the first step on: its own, its name's first, its name's second
    bool clear;
};

class StepInsideAStep : public ClearDisplay, public ::testing::WithParamInterface<Nested>
{
};

TEST_P(StepInsideAStep, TheLaterStepOrTheClearIsWhatShows)
{
    const Nested n = GetParam();
    ASSERT_EQ(Windows::ctl()->route().CurStop, 0);
    // Row 3's name fits: no cycle is due, for it nor for row 2's long name it replaces. One
    // that runs is counted and ended, so that the test goes on.
    int frames = 0;
    clock.onFrame = [&] {
        ++frames;
        form->ChimeiCtl->SetChimei(ChimeiTest::kStop);
    };
    bool inside = false, ran = false;
    ChimeiTest::atYield(n.yield, [&] {
        ran = inside;
        // The clear comes in the later step's own yield.
        if (n.clear)
            ChimeiTest::atYield(1, [&] { ctl->Check1->click(); });
        click(QStringLiteral("Command2(1)"));
    });
    inside = true;
    click(QStringLiteral("Command2(1)"));
    inside = false;
    ASSERT_TRUE(ran) << "the later step ran inside the first";
    EXPECT_EQ(frames, 0) << "no scroll cycle ran";
    EXPECT_EQ(Windows::ctl()->route().CurStop, 2);
    if (n.clear) {
        expectCleared("after both steps");
        click(QStringLiteral("Check1"));
    }
    EXPECT_EQ(form->Degit(5)->Value().toInt(), 3203) << "the later step's fares";
    const QImage shown = form->ChimeiCtl->Picture1->image();
    ctl->DispData(3);
    EXPECT_TRUE(form->ChimeiCtl->Picture1->image() == shown) << "the later step's name, as it shows by itself";
    EXPECT_FALSE(form->ChimeiCtl->isScrolling());
}

INSTANTIATE_TEST_SUITE_P(Yields, StepInsideAStep,
                         ::testing::Values(Nested{"InTheStepsOwnYield", 1, false},
                                           Nested{"InItsNamesFirstYield", 2, false},
                                           Nested{"InItsNamesSecondYield", 3, false},
                                           Nested{"ClearedInsideAStepInItsNamesFirstYield", 2, true},
                                           Nested{"ClearedInsideAStepInItsNamesSecondYield", 3, true}),
                         [](const ::testing::TestParamInfo<Nested> &info) { return std::string(info.param.name); });

TEST_F(ClearDisplay, AnAutomaticTripRunsAfterARouteSettingWhoseFirstNameScrolls)
{
    AutoTrip *trip = ctl->autoTrip;
    auto timer = std::make_unique<FrameTimer>(clock);
    FrameTimer *frames = timer.get();
    trip->setTimer(std::move(timer));
    trip->setPace({false, 2, 1});
    trip->setOn(true);
    QList<int> stops;
    clock.onFrame = [&] {
        frames->poll();
        if (stops.isEmpty() || stops.last() != Windows::ctl()->route().CurStop)
            stops.append(Windows::ctl()->route().CurStop);
        // The end of the route: stop the last name's cycle, or give up on a trip that never moves.
        if ((Windows::ctl()->route().CurStop == kStops - 1 && !trip->isRunning()) || clock.nowMs() > 60'000)
            form->ChimeiCtl->SetChimei(ChimeiTest::kStop);
    };
    setRouteByKeypad(QStringLiteral("31"), QString());
    // Once no name scrolls, the clock moves here.
    while (trip->isRunning() && clock.nowMs() < 60'000) {
        clock.sleep(16ms);
        clock.onFrame();
    }
    clock.onFrame = {};
    EXPECT_EQ(stops, (QList<int>{0, 1, 2, 3})) << "every stop in turn, from the route's first";
    EXPECT_TRUE(trip->isOn());
    EXPECT_FALSE(trip->isRunning()) << "the trip ends at the last stop";
}

} // namespace
