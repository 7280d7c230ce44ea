// SPDX-License-Identifier: MIT
// 表示消去 on a real desktop, clicked with the mouse through the X server while the route's first
// name scrolls and while route setting holds: it blanks the unit at once, keeps it blank while
// the name's cycle goes on, locks stepping, and its release shows the stop again.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QCheckBox>
#include <QElapsedTimer>
#include <QLabel>
#include <QLineEdit>
#include <QProcess>
#include <QTemporaryDir>
#include <QTimer>
#include <QToolTip>

#include <chrono>
#include <functional>
#include <vector>

#include "Desktop.h"
#include "common/ProgramTest.h"
#include "common/UnitShown.h"
#include "core/DataIo.h"
#include "core/Form1.h"
#include "core/Windows.h"
#include "core/frmCtl.h"
#include "display/ChimeiCtl_C2.h"
#include "display/ChimeiSurface.h"
#include "display/V_Edavo.h"
#include "route/FareFile.h"
#include "settings/frmOption.h"

using Desktop::waitUntil;
using Desktop::x11;

namespace {

using namespace std::chrono_literals;

// Far longer than anything here takes: only a fault reaches it, and fails instead of hanging.
constexpr int kGiveUpMs = 30000;

// One step of a script: when `ready` holds, `act` runs.
struct Step
{
    std::function<bool()> ready;
    std::function<void()> act;
};

class DesktopClear : public TestSupport::ProgramTest
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_data.isValid());
        // Route 31 starts on a name that scrolls, route 32 on one that fits; then two that fit.
        ASSERT_TRUE(
            TestSupport::writeClearDisplayRoutes(m_data.path(), {QStringLiteral("停2"), QStringLiteral("停3")}));
        startProgram();
        ASSERT_FALSE(HasFatalFailure());
        opt->Text2(0)->setText(m_data.path());
        ctl->Frame1_DblClick(0);
        form->show();
        ASSERT_TRUE(waitUntil([this] {
            return x11().viewable(xcb_window_t(form->winId())) && x11().viewable(xcb_window_t(ctl->winId()));
        })) << "both windows mapped";
        ctl->raise();
        // The clicks go where the program places its buttons: only once the X server has the panel's
        // frame where the program has it (the window manager may still be placing it).
        ASSERT_TRUE(waitUntil([this] {
            return Desktop::atLogical(x11().frameOf(xcb_window_t(ctl->winId())).topLeft(),
                                      ctl->frameGeometry().topLeft());
        })) << "the control panel placed";
    }

    QAbstractButton *button(const QString &name) const { return ctl->findChild<QAbstractButton *>(name); }
    // The button's centre on the screen, in the X server's pixels.
    QPoint onScreen(const QString &name) const
    {
        QAbstractButton *b = button(name);
        return Desktop::toDevice(b->mapToGlobal(b->rect().center()));
    }
    // A real click, handled when the program next lets events run. The tip of the button the
    // pointer rested on may cover the next one and take its click: it goes first.
    bool press(const QString &name)
    {
        QToolTip::hideText();
        QAbstractButton *b = button(name);
        return b && Desktop::clickAt(b, b->rect().center());
    }
    // The route typed on the keypad with real clicks, up to (not including) リセット.
    void typeRoute(const QString &route)
    {
        QLabel *field = ctl->findChild<QLabel *>(QStringLiteral("Label2(0)"));
        ASSERT_NE(field, nullptr);
        ASSERT_TRUE(press(QStringLiteral("CommandButton1(10)")));
        ASSERT_TRUE(waitUntil([&] { return field->text().isEmpty(); }));
        for (QChar d : route) {
            const QString before = field->text();
            ASSERT_TRUE(press(QStringLiteral("CommandButton1(%1)").arg(d.digitValue())));
            ASSERT_TRUE(waitUntil([&] { return field->text() == before + d; })) << "key " << d.toLatin1();
        }
    }

    bool nameBlank() const { return TestSupport::nameBlank(*form); }
    bool faresBlank() const { return TestSupport::faresBlank(*form); }

    // Runs the steps in turn from a timer, so that they run inside whatever loop the program is
    // in (a scroll cycle inside route setting), then ends a running cycle. `start` begins it all.
    bool runScript(const std::function<void()> &start, const std::vector<Step> &steps)
    {
        size_t next = 0;
        bool acting = false;   // an act is due to begin
        bool lastDone = false; // the last act has returned
        bool done = false;
        QElapsedTimer clock;
        clock.start();
        QTimer poll;
        poll.setInterval(20);
        QObject::connect(&poll, &QTimer::timeout, &poll, [&] {
            if (done)
                return;
            if ((next < steps.size() || !lastDone) && clock.elapsed() < kGiveUpMs) {
                // An act may not return before the next is due (a click that starts a cycle), and a
                // timer does not fire again inside its own call: each act has a timer of its own.
                if (next < steps.size() && !acting && steps[next].ready()) {
                    acting = true;
                    const bool last = next + 1 == steps.size();
                    QTimer::singleShot(0, &poll, [&acting, &lastDone, last, act = steps[next++].act] {
                        acting = false; // the next may begin inside this one
                        act();
                        lastDone = lastDone || last;
                    });
                }
                return;
            }
            done = true;
            // A step to a stop whose name fits ends the cycle, as on the road.
            if (form->ChimeiCtl->isScrolling()) {
                EXPECT_TRUE(press(QStringLiteral("Command2(1)")));
            }
        });
        poll.start();
        start();
        const bool finished = waitUntil([&] { return done; }, 2 * kGiveUpMs);
        return finished && next == steps.size();
    }

    // The cleared unit: blank, and a click on データ送り does nothing.
    std::vector<Step> clearedThenReleased(int stop)
    {
        auto since = std::make_shared<QElapsedTimer>();
        return {
            {[this] { return ctl->Check1->isChecked(); },
             [this, since] {
                 EXPECT_TRUE(nameBlank()) << "the stop name is cleared";
                 EXPECT_TRUE(faresBlank()) << "the fares are cleared";
                 EXPECT_FALSE(ctl->Command2(1)->isEnabled());
                 since->start();
                 EXPECT_TRUE(press(QStringLiteral("Command2(1)")));
             }},
            // Past the name's start wait and a pass of its cycle.
            {[since] { return since->elapsed() > 2500; },
             [this, stop] {
                 EXPECT_EQ(Windows::ctl()->route().CurStop, stop) << "データ送り is locked";
                 EXPECT_TRUE(nameBlank()) << "no name comes back while cleared";
                 EXPECT_TRUE(faresBlank());
                 EXPECT_TRUE(press(QStringLiteral("Check1")));
             }},
            {[this] { return !ctl->Check1->isChecked() && !nameBlank(); },
             [this, stop] {
                 EXPECT_EQ(form->Degit(5)->Value().toInt(), 100 * Windows::ctl()->route().RouteNo.toInt() + stop + 1);
                 EXPECT_TRUE(ctl->Command2(1)->isEnabled());
             }},
        };
    }

    QTemporaryDir m_data;
};

TEST_F(DesktopClear, ClickedWhileTheFirstNameScrolls)
{
    typeRoute(QStringLiteral("31"));
    ASSERT_FALSE(HasFatalFailure());
    std::vector<Step> steps = {
        {[this] { return form->ChimeiCtl->isScrolling(); }, [this] { EXPECT_TRUE(press(QStringLiteral("Check1"))); }}};
    for (Step &s : clearedThenReleased(0))
        steps.push_back(std::move(s));
    EXPECT_TRUE(runScript([this] { EXPECT_TRUE(press(QStringLiteral("Command1(1)"))); }, steps))
        << "every step of the script ran";
    EXPECT_EQ(Windows::ctl()->route().RouteNo, QStringLiteral("31"));
}

TEST_F(DesktopClear, ClickedDuringTheHoldOfARouteWhoseFirstNameScrolls)
{
    // A route first, so that 表示消去 is in use when the next one is set.
    typeRoute(QStringLiteral("32"));
    ASSERT_FALSE(HasFatalFailure());
    ASSERT_TRUE(press(QStringLiteral("Command1(1)")));
    ASSERT_TRUE(waitUntil([] { return Windows::ctl()->route().StopCount == 3; }));
    ASSERT_TRUE(waitUntil([this] { return ctl->Check1->isEnabled(); }));
    typeRoute(QStringLiteral("31"));
    ASSERT_FALSE(HasFatalFailure());
    ctl->setResetHold(3000ms);
    const QPoint reset = onScreen(QStringLiteral("Command1(1)"));
    const QPoint clear = onScreen(QStringLiteral("Check1"));
    // One input stream, as a hand gives it: リセット, then 表示消去 a second into the hold.
    const auto clicks = [&] {
        QProcess hand;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("DISPLAY"), Desktop::setup().display);
        hand.setProcessEnvironment(env);
        hand.setProgram(QStringLiteral("xdotool"));
        hand.setArguments({QStringLiteral("mousemove"), QString::number(reset.x()), QString::number(reset.y()),
                           QStringLiteral("click"), QStringLiteral("1"), QStringLiteral("sleep"), QStringLiteral("1"),
                           QStringLiteral("mousemove"), QString::number(clear.x()), QString::number(clear.y()),
                           QStringLiteral("click"), QStringLiteral("1")});
        EXPECT_TRUE(hand.startDetached());
    };
    EXPECT_TRUE(runScript(clicks, clearedThenReleased(0))) << "every step of the script ran";
    EXPECT_EQ(Windows::ctl()->route().RouteNo, QStringLiteral("31"));
}

} // namespace
