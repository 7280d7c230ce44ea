// SPDX-License-Identifier: MIT
// The bundled route 21 as a driver makes a video of it: at 2× on a green background with the 16-dot
// font, first from the keyboard alone, then as an automatic trip with its announcements.
#include "Trip.h"

#include <QAction>
#include <QMenu>
#include <QTest>

#include <memory>

#include "base/ViewSettings.h"
#include "common/FrameTimer.h"
#include "core/AutoTrip.h"
#include "core/DataIo.h"
#include "core/Form1.h"
#include "core/Windows.h"
#include "core/frmCtl.h"
#include "display/ChimeiCtl_C2.h"
#include "sound/mdlM_Tape.h"

using namespace E2e;

namespace {

class Drive : public Trip
{
protected:
    void SetUp() override
    {
        Trip::SetUp();
        ASSERT_FALSE(HasFatalFailure());
        for (const char *item : {"MnuViewScale(2)", "MnuViewBackdrop(1)", "MnuViewFace(1)"})
            form->MnuForm->findChild<QAction *>(QString::fromLatin1(item))->trigger();
        ASSERT_EQ(form->view().scale, 2);
        ASSERT_TRUE(form->ChimeiCtl->dotFont());
        route = readRouteSource(QStringLiteral("21"));
        ASSERT_EQ(route.size(), 46);
    }
    void keys(std::initializer_list<int> list)
    {
        for (int key : list)
            QTest::keyClick(form, Qt::Key(key));
    }

    QList<SourceStop> route;
};

TEST_F(Drive, AWholeTripFromTheKeyboard)
{
    keys({Qt::Key_R, Qt::Key_2, Qt::Key_1, Qt::Key_Return});
    ASSERT_EQ(Windows::ctl()->route().StopCount, route.size());
    for (int row = 2; row <= route.size(); ++row) {
        SCOPED_TRACE(row);
        const bool scrolled = endingScroll([&] { keys({Qt::Key_Right}); });
        ASSERT_EQ(Windows::ctl()->route().CurStop, row - 1);
        EXPECT_EQ(cell(2), QString::number(route[row - 1].fares.value(1)));
        if (!scrolled) {
            EXPECT_EQ(chimeiShown(), chimeiAs(route[row - 1].name, prefixMode()));
        }
    }
    keys({Qt::Key_Right});
    EXPECT_EQ(Windows::ctl()->route().CurStop, route.size() - 1) << "the last stop is the end";
    EXPECT_TRUE(sounds->failures().isEmpty()) << sounds->failures().join(u'\n').toStdString();
}

TEST_F(Drive, AWholeTripOnItsOwnWithTheAnnouncements)
{
    ChimeiTest::VirtualClock clock;
    AutoTrip *trip = ctl->autoTrip;
    auto owned = std::make_unique<FrameTimer>(clock);
    FrameTimer *timer = owned.get();
    trip->setTimer(std::move(owned));
    trip->setPace({false, 20, 1});
    click(QStringLiteral("chkAutoTrip"));
    EXPECT_TRUE(trip->isOn());
    EXPECT_FALSE(trip->isRunning()) << "no route yet";
    // A name that scrolls holds its SetChimei, and with it the trip's step, until another name
    // stops it: the next step comes in one of its frames, and the end is watched there too.
    clock.onFrame = [&] {
        timer->poll();
        if (!trip->isRunning() && Windows::ctl()->route().CurStop == route.size() - 1 && form->ChimeiCtl->isScrolling())
            form->ChimeiCtl->SetChimei(QStringLiteral("止"));
    };
    keys({Qt::Key_R, Qt::Key_2, Qt::Key_1, Qt::Key_Return});
    ASSERT_EQ(Windows::ctl()->route().StopCount, route.size());
    EXPECT_TRUE(trip->isRunning());
    // A trip of 45 steps at 20 seconds, with time to spare.
    timer->runUntil([&] { return !trip->isRunning() && !form->ChimeiCtl->isScrolling(); }, 46 * 20'000);
    clock.onFrame = {};
    EXPECT_EQ(Windows::ctl()->route().CurStop, route.size() - 1);
    EXPECT_FALSE(trip->isRunning());
    EXPECT_EQ(cell(2), QString::number(route.last().fares.value(1)));
    // Every stop's announcement was the step that moved the display.
    EXPECT_EQ(Windows::ctl()->tape().AnnounceIndex(), route.size());
    EXPECT_TRUE(sounds->failures().isEmpty()) << sounds->failures().join(u'\n').toStdString();
}

} // namespace
