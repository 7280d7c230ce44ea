// SPDX-License-Identifier: MIT
// Ending the program while a name scrolls ends the scroll cycle, at once: no frame of the cycle
// runs after an accepted quit, and a refused one leaves it running. On the machine's clock, since
// what is tested is the frame wait's own event loop. A cycle or a program that went on after the quit
// is caught by a timer of the test that still runs; the test then quits again to get out.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCloseEvent>
#include <QPointer>
#include <QTimer>

#include <functional>
#include <memory>

#include "../common/TableRows.h"
#include "display/ChimeiCtl_C2.h"
#include "display/ChimeiSurface.h"

namespace {

using TestSupport::PrintTo;

const QString kLong = QString(12, QChar(u'駅'));

enum class Moment {
    StartYield, // the yield at the cycle's start, before its first frame wait
    FrameWait,  // inside a frame wait, once the name has moved
};

enum class Ending {
    Quit,            // QCoreApplication::quit()
    CloseLastWindow, // the element, the only window, closed: Qt posts the quit
    RefusedQuit,     // quit() while another window refuses to close
};

struct QuitCase
{
    const char *name;
    Moment moment;
    Ending ending;
};

// A window that refuses its close while told to.
class Refusing final : public QWidget
{
public:
    bool refuse = true;

protected:
    void closeEvent(QCloseEvent *event) override { event->setAccepted(!refuse); }
};

// Calls act in the first yield the cycle runs. A queued call is delivered by the next yield, never
// by the one that queued it: each one that comes before the cycle queues the next.
void inTheStartYield(ChimeiCtl_C2 &c, std::function<void()> act)
{
    auto check = std::make_shared<std::function<void()>>();
    *check = [check, &c, act = std::move(act)] {
        if (!c.isScrolling()) {
            QMetaObject::invokeMethod(&c, *check, Qt::QueuedConnection);
            return;
        }
        ASSERT_EQ(c.Picture1->x(), 0) << "the name has not moved yet";
        act();
        *check = {}; // lets go of the cycle of shared pointers
    };
    QMetaObject::invokeMethod(&c, *check, Qt::QueuedConnection);
}

// Calls act once the cycle has moved the name, so inside its frame wait.
void whenScrolling(ChimeiCtl_C2 &c, std::function<void()> act)
{
    auto *poll = new QTimer(&c);
    poll->setInterval(10);
    QObject::connect(poll, &QTimer::timeout, poll, [poll, &c, act = std::move(act)] {
        if (!c.isScrolling() || c.Picture1->x() >= 0)
            return;
        poll->stop();
        poll->deleteLater();
        act();
    });
    poll->start();
}

class ChimeiQuit : public ::testing::TestWithParam<QuitCase>
{
};

TEST_P(ChimeiQuit, EndsTheCycleUnlessRefused)
{
    const QuitCase q = GetParam();
    const bool refused = q.ending == Ending::RefusedQuit;
    Refusing other;
    if (refused)
        other.show();
    QPointer<ChimeiCtl_C2> c = new ChimeiCtl_C2;
    c->setAttribute(Qt::WA_DeleteOnClose);
    c->setScrollStartWait(0);
    c->show();

    bool acted = false, returned = false, ranOn = false;
    int xAtAct = 0, seen = 0;
    QTimer late;
    late.setInterval(20);
    QObject::connect(&late, &QTimer::timeout, &late, [&] {
        const bool moved = c && c->isScrolling() && c->Picture1->x() != xAtAct;
        if (!moved && !returned)
            return;
        // The cycle moved the name after the quit, or the call returned to a loop that goes on. Seen
        // twice: the pass of events in which an accepted quit took effect may still run this once.
        if (++seen < 2)
            return;
        ranOn = true;
        late.stop();
        other.refuse = false;
        QCoreApplication::quit();
    });
    const auto act = [&] {
        acted = true;
        xAtAct = c->Picture1->x();
        late.start();
        if (q.ending == Ending::CloseLastWindow)
            c->close();
        else
            QCoreApplication::quit();
    };
    QTimer::singleShot(0, c.data(), [&] {
        if (q.moment == Moment::StartYield)
            inTheStartYield(*c, act);
        else
            whenScrolling(*c, act);
        c->SetChimei(kLong); // runs its cycle inside the application's own loop
        returned = true;     // c may be gone by now: only the flag is touched
    });
    QApplication::exec();
    delete c; // where the quit was refused, or the cycle's end came first

    ASSERT_TRUE(acted);
    EXPECT_TRUE(returned);
    EXPECT_EQ(ranOn, refused) << (refused ? "a refused quit leaves the cycle running"
                                          : "the cycle or the program ran on after the quit");
}

INSTANTIATE_TEST_SUITE_P(
    Endings, ChimeiQuit,
    ::testing::Values(QuitCase{"QuitInTheStartYield", Moment::StartYield, Ending::Quit},
                      QuitCase{"QuitInAFrameWait", Moment::FrameWait, Ending::Quit},
                      QuitCase{"LastWindowClosedInTheStartYield", Moment::StartYield, Ending::CloseLastWindow},
                      QuitCase{"LastWindowClosedInAFrameWait", Moment::FrameWait, Ending::CloseLastWindow},
                      QuitCase{"RefusedQuitInTheStartYield", Moment::StartYield, Ending::RefusedQuit},
                      QuitCase{"RefusedQuitInAFrameWait", Moment::FrameWait, Ending::RefusedQuit}),
    [](const ::testing::TestParamInfo<QuitCase> &info) { return std::string(info.param.name); });

} // namespace
