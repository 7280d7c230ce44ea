// SPDX-License-Identifier: MIT
// Ending the program while a name scrolls ends the scroll cycle. Kept apart: after the
// application has been told to quit, no further event loop of this process runs. A cycle that
// did not end would keep exec() from returning: the test's time limit catches that.
#include <gtest/gtest.h>

#include <QApplication>
#include <QTimer>

#include <functional>

#include "display/ChimeiCtl_C2.h"
#include "display/ChimeiSurface.h"

namespace {

const QString kLong = QString(12, QChar(u'駅'));

// Acts once the element's cycle has moved the name, so inside its frame wait: a fixed time could come
// first on a loaded machine. (A quit in the yield of the cycle's start, before its first frame wait, is
// not ended yet: that loop begins after the application was told to exit.)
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

TEST(ChimeiQuit, QuitDuringAScrollEndsTheCycle)
{
    ChimeiCtl_C2 c;
    c.setScrollStartWait(0);
    bool returned = false, wasScrolling = false;
    QTimer::singleShot(0, &c, [&] {
        c.SetChimei(kLong); // runs its cycle inside the application's own loop
        returned = true;
    });
    whenScrolling(c, [&] {
        wasScrolling = c.isScrolling();
        QCoreApplication::quit();
    });
    QApplication::exec();
    EXPECT_TRUE(wasScrolling);
    EXPECT_TRUE(returned);
    EXPECT_FALSE(c.isScrolling());
}

TEST(ChimeiQuit, ClosingTheLastWindowDuringAScrollEndsIt)
{
    auto *c = new ChimeiCtl_C2;
    c->setAttribute(Qt::WA_DeleteOnClose);
    c->setScrollStartWait(0);
    c->show();
    bool returned = false, wasScrolling = false;
    QTimer::singleShot(0, c, [&, c] {
        c->SetChimei(kLong);
        returned = true; // c may be gone by now: only the flag is touched
    });
    whenScrolling(*c, [&, c] {
        wasScrolling = c->isScrolling();
        c->close();
    });
    QApplication::exec();
    EXPECT_TRUE(wasScrolling);
    EXPECT_TRUE(returned);
}

} // namespace
