// SPDX-License-Identifier: MIT
// The unit's view in the real program: the context menu's scale, full screen, background and dot
// face; what the window draws at each scale; the view file, and the settings file it never touches.
#include <gtest/gtest.h>

#include <QAction>
#include <QContextMenuEvent>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QScreen>
#include <QTemporaryDir>
#include <QTest>

#include "base/MainGrid.h"
#include "base/ViewSettings.h"
#include "common/Pixels.h"
#include "common/ProgramTest.h"
#include "common/TestSupport.h"
#include "core/DataIo.h"
#include "core/Form1.h"
#include "core/Windows.h"
#include "core/frmCtl.h"
#include "display/ChimeiCtl_C2.h"
#include "display/ChimeiSurface.h"
#include "display/ChimeiTestSupport.h"
#include "display/V_Edavo.h"
#include "route/FareFile.h"
#include "settings/frmOption.h"

namespace {

using TestSupport::enlarged;
using TestSupport::rgb32;

// Drives the whole program through its context menu and keys and checks what the window then shows
// and what the view file then holds. Menu entries are found by object name and triggered, which
// applies the choice and saves it at once; the tests read the file back after a choice, or restart
// the program to see it taken up again. Pictures are compared with a grab at scale 1 or with a
// separate stop-name display drawn the same way. The settings file is kept apart: it must come out
// byte for byte the same whatever the view.
class View : public TestSupport::ProgramTest
{
protected:
    void SetUp() override
    {
        ProgramTest::SetUp();
        // A fatal failure inside the base SetUp only returns from that function, so it has to be
        // asked for here before form is used.
        ASSERT_FALSE(HasFatalFailure());
        form->show();
    }

    QAction *item(const QString &name) const
    {
        // The lookup goes through the menu's children by object name, so renaming an action breaks
        // these tests although the menu looks the same.
        auto *a = form->MnuForm->findChild<QAction *>(name);
        EXPECT_NE(a, nullptr) << name.toStdString();
        return a;
    }
    void choose(const QString &name) { item(name)->trigger(); }

    // Writes the settings file as the confirmed close does, and returns its bytes.
    QByteArray closeAndRead()
    {
        // Answers the exit question with Yes for as long as it lives; without it queryUnload would
        // wait for an operator.
        TestSupport::MessageBoxRecorder yes(QMessageBox::Yes);
        EXPECT_TRUE(ctl->queryUnload());
        return TestSupport::readAll(settingsFile());
    }

    // Something on every kind of element: a name, fares in upright digits, a ticket number.
    void fillUnit()
    {
        for (int k = 1; k <= kCellCount; ++k) {
            form->Degit(k)->setDegitStyle(1);
            // Gives each cell a different three-digit number, 101 in cell 1 and up, so a cell
            // drawn in the wrong place shows in a picture.
            form->Degit(k)->setValue(QVariant::fromValue<qint16>(qint16(100 + k)));
        }
        form->ChimeiCtl->SetChimei(QStringLiteral("駅前"));
    }
};

TEST_F(View, ScaleMultipliesEveryPlaceAndIsKept)
{
    // Holds the places at scale 1 as pairs of cell and ticket number, with the stop-name display
    // last. The list built for each scale must keep this order, since the two are compared index
    // by index.
    QList<QRect> one;
    for (int k = 1; k <= kCellCount; ++k)
        one << form->Degit(k)->geometry() << form->lblSeiriNum(k)->geometry();
    one << form->ChimeiCtl->geometry();
    const QPoint at = form->pos();

    // Ends with 1 so that the way back down is checked too: each scale must be computed from the
    // design and not from the scale before it.
    for (int s : {2, 3, 4, 1}) {
        SCOPED_TRACE(s);
        choose(QStringLiteral("MnuViewScale(%1)").arg(s));
        EXPECT_EQ(form->size(), QSize(MainGrid::kWidth, MainGrid::kHeight) * s);
        EXPECT_EQ(form->pos(), at) << "the top left stays";
        QList<QRect> now;
        for (int k = 1; k <= kCellCount; ++k)
            now << form->Degit(k)->geometry() << form->lblSeiriNum(k)->geometry();
        now << form->ChimeiCtl->geometry();
        for (qsizetype i = 0; i < one.size(); ++i)
            EXPECT_EQ(now[i], QRect(one[i].topLeft() * s, one[i].size() * s)) << i;
        // The type grows with the window, from 12.75 points at scale 1 to 25.5 at scale 2.
        EXPECT_DOUBLE_EQ(form->lblSeiriNum(7)->font().pointSizeF(), 12.75 * s);
        EXPECT_EQ(ViewSettings::load(viewFile()).scale, s);
        // The design's numbers stay as they are.
        EXPECT_EQ(form->Degit(3)->logicalSize(), QSize(57, 29));
        // The panel picture is kept at the design's size, whatever the scale of the window.
        EXPECT_EQ(form->panelPicture().size(), QSize(MainGrid::kWidth, MainGrid::kHeight));
    }
    // The loop left scale 1 in the file, so 2 is chosen again; the restarted program can then have
    // it only from the view file.
    choose(QStringLiteral("MnuViewScale(2)"));
    stopProgram();
    startProgram();
    EXPECT_EQ(form->view().scale, 2);
    EXPECT_EQ(form->size(), QSize(MainGrid::kWidth, MainGrid::kHeight) * 2);
}

TEST_F(View, ScalesThatDoNotFitTheScreenAreMarked)
{
    const QSize screen = form->screen()->availableGeometry().size();
    // The menu is opened once before its texts are read, at a real place on the window, and hidden
    // again so that no popup stays over the rest of the test.
    QContextMenuEvent menu(QContextMenuEvent::Mouse, QPoint(20, 10), form->mapToGlobal(QPoint(20, 10)));
    QCoreApplication::sendEvent(form, &menu);
    form->MnuForm->hide();
    int marked = 0;
    for (int s = ViewSettings::kMinScale; s <= ViewSettings::kMaxScale; ++s) {
        SCOPED_TRACE(s);
        const QSize size = QSize(MainGrid::kWidth, MainGrid::kHeight) * s;
        // Both sides must fit. Scale 2 needs 1342 × 670 pixels, and a screen exactly that large
        // still counts as fitting.
        const bool fits = size.width() <= screen.width() && size.height() <= screen.height();
        const QString text = item(QStringLiteral("MnuViewScale(%1)").arg(s))->text();
        EXPECT_TRUE(text.startsWith(QStringLiteral("%1倍（%2 × %3）").arg(s).arg(size.width()).arg(size.height())));
        EXPECT_EQ(text.endsWith(QStringLiteral("画面に入りません")), !fits) << text.toStdString();
        marked += fits ? 0 : 1;
    }
    // If each scale fitted, the comparison above would pass without a mark ever being seen.
    EXPECT_GT(marked, 0) << "the test's screen is too large to show a mark";
    EXPECT_FALSE(item(QStringLiteral("MnuViewFullScreen"))->text().contains(QStringLiteral("画面に入りません")));
}

TEST_F(View, FullScreenFitsTheScreenAtAFractionalScaleWhenAsked)
{
    choose(QStringLiteral("MnuViewFit"));
    EXPECT_TRUE(ViewSettings::load(viewFile()).fitScreen);
    EXPECT_EQ(form->size(), QSize(MainGrid::kWidth, MainGrid::kHeight)) << "a window keeps its scale";
    QTest::keyClick(form, Qt::Key_F11);
    ASSERT_TRUE(form->unitFullScreen());
    // Runs the event loop for a moment so that the window system can apply the full-screen
    // geometry before it is measured.
    QTest::qWait(50);
    const QRect screen = form->screen()->geometry();
    ASSERT_EQ(form->geometry(), screen);
    // The tighter side decides. On a 1920 × 1080 screen that is min(1920 / 671, 1080 / 335) =
    // min(2.861, 3.224), so 2.861.
    const qreal fits = std::min(qreal(screen.width()) / MainGrid::kWidth, qreal(screen.height()) / MainGrid::kHeight);
    // With a whole number the test could not tell this mode from the ordinary full screen, which
    // uses whole scales.
    ASSERT_NE(fits, std::floor(fits)) << "the test's screen must need a fraction";
    EXPECT_DOUBLE_EQ(form->shownScale(), fits);
    // Centred, as large as the screen allows along one side, every element at its place times the scale.
    const QSize unit = (QSizeF(MainGrid::kWidth, MainGrid::kHeight) * fits).toSize();
    EXPECT_TRUE(unit.width() == screen.width() || unit.height() == screen.height());
    const QPoint origin = form->unitOrigin();
    EXPECT_EQ(origin, QPoint((screen.width() - unit.width()) / 2, (screen.height() - unit.height()) / 2));
    const QRect chimei = MainGrid::chimeiRect();
    EXPECT_EQ(form->ChimeiCtl->geometry().topLeft(), origin + (QPointF(chimei.topLeft()) * fits).toPoint());
    for (int k : {1, 10, 31, 40}) {
        const QRect cell = MainGrid::cellRect(k);
        const QRect shown = form->Degit(k)->geometry();
        EXPECT_EQ(shown.topLeft(), origin + (QPointF(cell.topLeft()) * fits).toPoint()) << k;
        // Both edges of a cell are rounded to whole pixels, so its width may be off by up to one
        // pixel; its top left must match exactly.
        EXPECT_LE(std::abs(shown.width() - cell.width() * fits), 1.0) << k;
        EXPECT_EQ(form->Degit(k)->logicalSize(), cell.size()) << "the design's numbers stay, " << k;
    }
    QTest::keyClick(form, Qt::Key_Escape);
    EXPECT_FALSE(form->unitFullScreen());
    EXPECT_EQ(form->shownScale(), 1);
}

TEST_F(View, CellsAndDotsOnTheWindowAreExactMultiples)
{
    fillUnit();
    // Taken before any scale is chosen: the picture that the larger ones are measured against.
    const QImage one = rgb32(form->grab().toImage());
    const QRect chimei = form->ChimeiCtl->geometry();
    const QRect cell = form->Degit(17)->geometry();
    for (int s : {2, 3}) {
        SCOPED_TRACE(s);
        choose(QStringLiteral("MnuViewScale(%1)").arg(s));
        const QImage big = rgb32(form->grab().toImage());
        for (const QRect &r : {chimei, cell})
            EXPECT_EQ(big.copy(QRect(r.topLeft() * s, r.size() * s)), enlarged(one.copy(r), s));
        // The built-in face is drawn again at the size, not enlarged: its type is sharp there.
        const QRect face(20, 20, 80, 60); // "次は"
        // Guards the opposite of the check above: if the whole window were merely stretched, the
        // cells would still pass but this part would be equal.
        EXPECT_NE(big.copy(QRect(face.topLeft() * s, face.size() * s)), enlarged(one.copy(face), s));
    }
}

TEST_F(View, FullScreenCentresTheUnitOnTheBackgroundAndEscLeaves)
{
    choose(QStringLiteral("MnuViewBackdrop(1)"));
    choose(QStringLiteral("MnuViewScale(4)"));
    form->move(40, 30);
    // Remembered with the frame, because the place given back after full screen and the one
    // written to the settings are both the frame's.
    const QPoint before = form->frameGeometry().topLeft();
    QTest::keyClick(form, Qt::Key_F11);
    ASSERT_TRUE(form->unitFullScreen());
    QTest::qWait(50);
    const QRect screen = form->screen()->geometry();
    EXPECT_EQ(form->geometry(), screen);
    // The chosen scale where the screen holds it, else the largest that fits.
    const int fits = std::clamp(std::min(screen.width() / MainGrid::kWidth, screen.height() / MainGrid::kHeight), 1, 4);
    EXPECT_EQ(form->shownScale(), fits);
    const QPoint origin((screen.width() - MainGrid::kWidth * fits) / 2,
                        (screen.height() - MainGrid::kHeight * fits) / 2);
    EXPECT_EQ(form->unitOrigin(), origin);
    EXPECT_EQ(form->ChimeiCtl->geometry().topLeft(), origin + MainGrid::chimeiRect().topLeft() * fits);
    const QImage shot = rgb32(form->grab().toImage());
    EXPECT_EQ(shot.pixel(2, 2), qRgb(0, 255, 0));
    // The unit's own first pixel must show the background too, as its corner is cut round.
    EXPECT_EQ(shot.pixel(origin.x(), origin.y()), qRgb(0, 255, 0)) << "the unit's rounded corner";
    // Its place is the one it had: the settings file keeps that, not the screen's corner.
    form->GetFormInfo();
    // The stored place is in twips, 15 to a pixel: a frame at x 40 gives 600.
    EXPECT_EQ(QPoint(form->FormInfo.FormLeft, form->FormInfo.FormTop), before * 15);
    // A left-button drag does not move a full-screen unit.
    QTest::mousePress(form, Qt::LeftButton, {}, QPoint(3, 3));
    QTest::mouseMove(form, QPoint(60, 60));
    QTest::mouseRelease(form, Qt::LeftButton, {}, QPoint(60, 60));
    EXPECT_EQ(form->geometry(), screen);

    // Sent to the control panel, not the main window: the keys must work whichever of the two has
    // the focus.
    QTest::keyClick(ctl, Qt::Key_Escape);
    EXPECT_FALSE(form->unitFullScreen());
    EXPECT_EQ(form->size(), QSize(MainGrid::kWidth, MainGrid::kHeight) * 4);
    EXPECT_EQ(form->frameGeometry().topLeft(), before);
    // Esc only leaves full screen; F11 from the control panel goes in and out.
    QTest::keyClick(form, Qt::Key_Escape);
    EXPECT_FALSE(form->unitFullScreen());
    QTest::keyClick(ctl, Qt::Key_F11);
    EXPECT_TRUE(form->unitFullScreen());
    EXPECT_TRUE(item(QStringLiteral("MnuViewFullScreen"))->isChecked());
    QTest::keyClick(ctl, Qt::Key_F11);
    EXPECT_FALSE(form->unitFullScreen());
    // Full screen is no setting of the file.
    EXPECT_FALSE(ViewSettings::fromJson(TestSupport::readAll(viewFile())).toJson().contains("full"));
}

TEST_F(View, KeyingColourFillsTheCornersInsteadOfRoundingThem)
{
    // On the black background the corners are cut out of the window by a mask. With a keying
    // colour the mask must go, since the corners are then painted and have to be part of the
    // window.
    EXPECT_FALSE(form->mask().isEmpty()) << "black: the window's corners are rounded off";
    for (int b : {1, 2}) {
        choose(QStringLiteral("MnuViewBackdrop(%1)").arg(b));
        EXPECT_TRUE(form->mask().isEmpty());
        const QColor key = ViewSettings::color(ViewSettings::Backdrop(b));
        EXPECT_EQ(rgb32(form->grab().toImage()).pixel(0, 0), key.rgb());
        EXPECT_EQ(ViewSettings::load(viewFile()).backdrop, ViewSettings::Backdrop(b));
    }
    choose(QStringLiteral("MnuViewBackdrop(0)"));
    EXPECT_FALSE(form->mask().isEmpty());
}

TEST_F(View, DotFaceRedrawsTheNameOnShow)
{
    QTemporaryDir data;
    StopRecord first, second;
    first.Chimei = QStringLiteral("鶴見");
    second.Chimei = QStringLiteral("駅前");
    ASSERT_TRUE(FareFile::write(data.filePath(QStringLiteral("5.hy3")), {first, second}));
    opt->Text2(0)->setText(data.path());
    setRouteByKeypad(QStringLiteral("5"), QString());
    // Draws the first stop on a display of its own with the wanted face, set before the name. The
    // picture on show can then be compared exactly.
    const auto shownAs = [&](bool dots) {
        ChimeiCtl_C2 reference;
        reference.setDotFont(dots);
        reference.SetChimei(first.Chimei);
        return reference.Picture1->image();
    };
    ASSERT_EQ(form->ChimeiCtl->Picture1->image(), shownAs(false));
    choose(QStringLiteral("MnuViewFace(1)"));
    EXPECT_TRUE(form->ChimeiCtl->dotFont());
    EXPECT_EQ(form->ChimeiCtl->Picture1->image(), shownAs(true));
    // Without a visible difference between the two faces the checks around it would prove nothing.
    EXPECT_NE(shownAs(true), shownAs(false));
    EXPECT_EQ(ViewSettings::load(viewFile()).face, ViewSettings::DotFace::Shinonome16);
    // A cleared display stays clear.
    click(QStringLiteral("Check1"));
    choose(QStringLiteral("MnuViewFace(0)"));
    EXPECT_FALSE(form->ChimeiCtl->dotFont());
    // The face changed while the display was cleared, so the name must not come back with it.
    EXPECT_NE(form->ChimeiCtl->Picture1->image(), shownAs(false));
}

TEST_F(View, EnglishNamesAlternateOnlyWithTheRouteTheyBelongTo)
{
    ASSERT_TRUE(ChimeiCtl_C2::englishNamesAvailable()) << "install xfonts-shinonome (scripts/install-deps.sh)";
    // Stands in for real time and calls onFrame at each frame, so the turns between the names can
    // be counted and stopped without waiting.
    ChimeiTest::VirtualClock clock;
    QTemporaryDir data;
    StopRecord first, second;
    first.Chimei = QStringLiteral("鷲別");
    second.Chimei = QStringLiteral("工大");
    ASSERT_TRUE(FareFile::write(data.filePath(QStringLiteral("5.hy3")), {first, second}));
    // Writes the names file beside 5.hy3. The first stop always agrees with the fare file; the
    // second can be made to differ, which marks the file as belonging to another import.
    const auto names = [&](const char *secondName) {
        const QByteArray json = R"({"stops": [{"name": "鷲別", "en": "Washibetsu"}, {"name": ")" +
                                QByteArray(secondName) + R"(", "en": "Kodai"}]})";
        ASSERT_TRUE(TestSupport::writeAll(data.filePath(QStringLiteral("5names.json")), json));
    };
    opt->Text2(0)->setText(data.path());
    ChimeiCtl_C2 reference;
    reference.SetChimei(first.Chimei);
    const QImage japanese = reference.Picture1->image();

    // Of an earlier import (its second stop is another): the Japanese name alone, at once.
    names("東室蘭");
    setRouteByKeypad(QStringLiteral("5"), QString());
    int frames = 0;
    clock.onFrame = [&] {
        // Sends the stop signal at the tenth frame, so a display that wrongly starts alternating
        // still comes back to the test.
        if (++frames == 10)
            form->ChimeiCtl->SetChimei(ChimeiTest::kStop); // a fault ends here, not in a hang
    };
    choose(QStringLiteral("MnuViewEnglish"));
    EXPECT_TRUE(ViewSettings::load(viewFile()).englishNames);
    EXPECT_EQ(frames, 0);
    EXPECT_FALSE(form->ChimeiCtl->isScrolling());
    EXPECT_EQ(form->ChimeiCtl->Picture1->image(), japanese);
    choose(QStringLiteral("MnuViewEnglish"));
    EXPECT_FALSE(ViewSettings::load(viewFile()).englishNames);

    // Its own: the stop on show takes turns with its English name until English is turned off.
    names("工大");
    // The route is set again after the names file was rewritten and before English is turned on,
    // so that the new names are in use.
    setRouteByKeypad(QStringLiteral("5"), QString());
    int englishFrames = 0, japaneseFrames = 0;
    clock.onFrame = [&] {
        // Turning English on runs the frames inside the call below, so the test can only end it
        // from here. Frames 1 to 299 are counted as Japanese or English, and at frame 300 the same
        // entry turns English off.
        if (++frames == 300)
            choose(QStringLiteral("MnuViewEnglish"));
        else if (frames < 300)
            ++(form->ChimeiCtl->Picture1->image() == japanese ? japaneseFrames : englishFrames);
    };
    choose(QStringLiteral("MnuViewEnglish"));
    // Both counts must be well above zero: a display stuck on one name would leave the other at 0.
    EXPECT_GT(englishFrames, 50);
    EXPECT_GT(japaneseFrames, 50);
    EXPECT_FALSE(form->ChimeiCtl->isScrolling());
    EXPECT_EQ(form->ChimeiCtl->Picture1->image(), japanese);
    // The fare data stays what every other part sees.
    EXPECT_EQ(Windows::ctl()->route().FareTable(1).Chimei, first.Chimei);
}

TEST_F(View, TheSettingsFileIsTheSameWhateverTheView)
{
    const QByteArray plain = closeAndRead();
    ASSERT_FALSE(plain.isEmpty());
    // The first close wrote the settings file; the second run starts from that file, so any
    // difference can come only from the view chosen below.
    stopProgram();
    startProgram();
    form->show();
    for (const char *name :
         {"MnuViewScale(3)", "MnuViewBackdrop(2)", "MnuViewFace(1)", "MnuViewEnglish", "MnuViewFullScreen"})
        choose(QString::fromLatin1(name));
    ASSERT_TRUE(form->unitFullScreen());
    // Compared as hex so that a failure prints readable text for a file that need not be plain
    // ASCII.
    EXPECT_EQ(closeAndRead().toHex(), plain.toHex());
}

TEST_F(View, AViewThatCannotBeSavedIsSaid)
{
    // Takes effect through the restart below. The folder does not exist, so the view can be
    // neither read nor written.
    useViewFile(QStringLiteral("/nonexistent-folder/ved4-view.json"));
    stopProgram();
    startProgram();
    TestSupport::MessageBoxRecorder boxes;
    choose(QStringLiteral("MnuViewScale(2)"));
    // Exactly one message, naming the file; the choice is still applied to the window for this
    // run.
    ASSERT_EQ(boxes.requests().size(), 1);
    EXPECT_TRUE(boxes.texts().first().contains(QStringLiteral("/nonexistent-folder/ved4-view.json")));
    EXPECT_EQ(form->view().scale, 2) << "shown all the same";
}

TEST_F(View, ContextMenuOpensOnTheRightButton)
{
    QContextMenuEvent event(QContextMenuEvent::Mouse, QPoint(300, 20), form->mapToGlobal(QPoint(300, 20)));
    // The event goes to the picture inside the stop-name display, a child of the window, and must
    // still open the window's menu.
    QCoreApplication::sendEvent(form->ChimeiCtl->Picture1, &event);
    EXPECT_TRUE(form->MnuForm->isVisible());
    form->MnuForm->hide();
}

} // namespace
