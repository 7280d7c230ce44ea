// SPDX-License-Identifier: MIT
// The control panel and the main window driven as the operator drives them: by objectName.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QDir>
#include <QFile>
#include <QGroupBox>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QScrollBar>
#include <QSpinBox>
#include <QTemporaryDir>
#include <QTest>

#include <algorithm>
#include <cstdlib>
#include <functional>

#include "app/Windows.h"
#include "base/AppInfo.h"
#include "common/ProgramTest.h"
#include "common/TestSupport.h"
#include "core/DataIo.h"
#include "core/Form1.h"
#include "core/frmCtl.h"
#include "display/ChimeiCtl_C2.h"
#include "display/ChimeiSurface.h"
#include "display/V_Edavo.h"
#include "route/FareFile.h"
#include "settings/frmOption.h"
#include "settings/mdlIniIoEx.h"
#include "sound/RecordingBackend.h"

using namespace std::chrono_literals;

namespace {

// Route 12: five stops; fare column k of row r is 100 r + k, column 41 is 1000 + r, ticket number 10 + r.
QList<StopRecord> route12()
{
    QList<StopRecord> stops;
    const QStringList names = {QStringLiteral("一番"), QStringLiteral("二番"), QStringLiteral("三番"),
                               QStringLiteral("四番"), QStringLiteral("五番")};
    for (int r = 1; r <= names.size(); ++r) {
        StopRecord s;
        s.Chimei = names[r - 1];
        s.SeiriNum = qint16(10 + r);
        // Lets a test read row and column off a cell: 301 is column 1 of row 3. CurStop counts
        // from 0, so row 3 is on show when CurStop is 2.
        for (int k = 1; k <= 40; ++k)
            s.Fare[k] = qint16(100 * r + k);
        s.Fare[41] = qint16(1000 + r);
        stops << s;
    }
    return stops;
}

// Route 7: the late-night cases at row 1, doubled values at row 2; column 45 the data column.
QList<StopRecord> route7()
{
    QList<StopRecord> stops;
    for (int r = 1; r <= 3; ++r) {
        StopRecord s;
        s.Chimei = QStringLiteral("深夜%1").arg(r);
        s.Fare[1] = 120;
        s.Fare[2] = -1;
        s.Fare[3] = 0;
        // Differs from row to row, 50, 100 and 150, so a step can be seen in cell 4 while columns
        // 1 to 3 stay the same.
        s.Fare[4] = qint16(50 * r);
        // The same 120 as column 1, so that a data column doubled by mistake would show 240.
        s.Fare[45] = 120;
        stops << s;
    }
    return stops;
}

// Route 0 (the empty entry): three stops.
QList<StopRecord> route0()
{
    QList<StopRecord> stops;
    for (int r = 1; r <= 3; ++r) {
        StopRecord s;
        s.Chimei = QStringLiteral("零%1").arg(r);
        // One filled column is enough to tell the rows apart: cell 1 shows the number of the row.
        s.Fare[1] = qint16(r);
        stops << s;
    }
    return stops;
}

class Windows_ : public TestSupport::ProgramTest
{
protected:
    void SetUp() override
    {
        // Replaces the base SetUp instead of calling it: the route files are written first, and
        // startProgram then brings up the windows.
        ASSERT_TRUE(m_data.isValid());
        ASSERT_TRUE(FareFile::write(m_data.filePath(QStringLiteral("12.hy3")), route12()));
        ASSERT_TRUE(FareFile::write(m_data.filePath(QStringLiteral("7.hy3")), route7()));
        ASSERT_TRUE(FareFile::write(m_data.filePath(QStringLiteral("0.hy3")), route0()));
        startProgram();
        ASSERT_FALSE(HasFatalFailure());
        // Points the program at the temporary folder; a route number is looked up there as a file,
        // 12 as 12.hy3.
        opt->Text2(0)->setText(m_data.path());
        opt->Text2(1)->setText(m_data.path());
    }

    template <typename T> T *ctlChild(const QString &name) const
    {
        T *w = ctl->findChild<T *>(name);
        EXPECT_NE(w, nullptr) << name.toStdString();
        return w;
    }

    // Index 0 is the hidden extra cell; the visible fare cells are 1 to 40.
    QString cell(int k) const { return form->Degit(k)->Value().toString(); }

    QStringList cells() const
    {
        QStringList all;
        for (int k = 1; k <= 40; ++k)
            all << cell(k);
        return all;
    }

    // What the stop-name display would show for name with the given prefix mode.
    QImage chimeiAs(const QString &name, int tsugiwaMode) const
    {
        // A second display with the same size and look draws the name on its own, so the expected
        // picture needs no stored image file.
        ChimeiCtl_C2 reference;
        reference.resize(form->ChimeiCtl->size());
        // every look the options give the display ("OK" applies them), the prefix mode aside
        for (const char *p : {"Mode", "Appearance", "BackColor", "ForeColor", "FontMode", "FontBold", "TsugiwaColor",
                              "TsugiwaFontMode", "TsugiwaBold"})
            reference.setProperty(p, form->ChimeiCtl->property(p));
        // Given apart from the copied properties, because the first stop is shown without the
        // prefix although the display's own mode says otherwise.
        reference.setTsugiwaMode(tsugiwaMode);
        // Comes last, since it draws the name with the settings made before it.
        reference.SetChimei(name);
        return reference.Picture1->image();
    }

    QImage chimeiShown() const { return form->ChimeiCtl->Picture1->image(); }

    QTemporaryDir m_data;
};

TEST_F(Windows_, StartsWithSteppingLockedAndTheListPanelInFront)
{
    EXPECT_FALSE(ctlChild<QPushButton>(QStringLiteral("Command2(0)"))->isEnabled());
    EXPECT_FALSE(ctlChild<QPushButton>(QStringLiteral("Command2(1)"))->isEnabled());
    EXPECT_FALSE(ctl->Check1->isEnabled());
    EXPECT_EQ(ctl->InputPanel, 0);
    // The list panel lies above the keypad panel among the window's children.
    const QObjectList kids = ctl->children();
    // Qt keeps the children in stacking order, with the widget on top last, so a larger index
    // means in front.
    EXPECT_GT(kids.indexOf(ctl->Frame1(0)), kids.indexOf(ctl->Frame1(1)));
    EXPECT_EQ(ctl->resetHold(), 0ms); // the program keeps 3000 ms; this fixture shortened it
    EXPECT_EQ(form->windowTitle(), QStringLiteral("ミチシルベ - 型番:") + AppInfo::programName());
}

TEST_F(Windows_, StartUpPlacesTheWindowsInTheCornersWithoutASettingsFile)
{
    EXPECT_EQ(form->pos(), QPoint(0, 0));
    const QRect screen = QGuiApplication::primaryScreen()->geometry();
    // The panel's frame, not just its inside, must end in the corner of the screen.
    EXPECT_EQ(ctl->frameGeometry().bottomRight(), screen.bottomRight());
    EXPECT_TRUE(ctl->isVisible());
    EXPECT_FALSE(opt->isVisible()); // loaded, hidden
}

TEST_F(Windows_, RouteSettingHoldIsThreeSecondsInTheProgram)
{
    // Built directly, so it still has the hold the program uses; the fixture shortens the hold
    // only on its own panel.
    frmCtl fresh;
    EXPECT_EQ(fresh.resetHold(), 3000ms);
}

TEST_F(Windows_, RefusedEntriesLeaveTheRunningRouteWhole)
{
    opt->Check3(2)->setChecked(true); // the route number in cell 10
    // The lists of cells start at cell 1, so index 9 means cell 10.
    opt->Combo4(2)->setCurrentIndex(9);
    TestSupport::MessageBoxRecorder boxes;
    setRouteByKeypad(QStringLiteral("12"), QStringLiteral("1"));
    ASSERT_TRUE(boxes.requests().isEmpty()) << boxes.texts().join(u'|').toStdString();
    click(QStringLiteral("Command2(1)"));
    click(QStringLiteral("Command2(1)"));
    // Two steps from row 1 leave CurStop at 2. The route is refused from the middle of a run, so a
    // reset to the first stop would be noticed.
    ASSERT_EQ(Windows::ctl()->route().CurStop, 2);
    const QStringList shown = cells();
    EXPECT_EQ(cell(1), QStringLiteral("301"));
    // The ticket date belongs to the running route as well and must survive a refused entry.
    const QString date = ctl->SeiriDate;

    struct Refusal
    {
        const char *name;
        QString route, section, message;
    };
    // A section has to be lower than the number of stops: route 12 has five, so 5 is already
    // refused. 999 is cut to 300 first and is then still too large.
    const Refusal refusals[] = {
        {"missing file", QStringLiteral("99"), QStringLiteral("1"), FareFile::msgNoData()},
        {"five-digit route without a file", QStringLiteral("99999"), QStringLiteral("1"), FareFile::msgNoData()},
        {"section equal to the count", QStringLiteral("12"), QStringLiteral("5"), FareFile::msgSectionTooLarge()},
        {"section read as 300", QStringLiteral("12"), QStringLiteral("999"), FareFile::msgSectionTooLarge()},
    };
    for (const Refusal &r : refusals) {
        // The recorder gathers the messages of all the rows, so each row checks that exactly one
        // was added.
        const qsizetype before = boxes.requests().size();
        setRouteByKeypad(r.route, r.section);
        ASSERT_EQ(boxes.requests().size(), before + 1) << r.name;
        EXPECT_EQ(boxes.requests().last().text, r.message) << r.name;
        EXPECT_EQ(cells(), shown) << r.name;
        EXPECT_EQ(Windows::ctl()->route().CurStop, 2) << r.name;
        EXPECT_EQ(Windows::ctl()->route().StopCount, 5) << r.name;
        EXPECT_EQ(Windows::ctl()->route().RouteNo, QStringLiteral("12")) << r.name;
        EXPECT_EQ(Windows::ctl()->route().StartSection, 1) << r.name;
        EXPECT_EQ(ctl->SeiriDate, date) << r.name;
        EXPECT_TRUE(ctlChild<QPushButton>(QStringLiteral("Command2(1)"))->isEnabled()) << r.name;

        // Stepping runs on in the running route: every fare cell from its section on, its number.
        click(QStringLiteral("Command2(0)"));
        EXPECT_EQ(cell(1), QStringLiteral("201")) << r.name;
        EXPECT_EQ(cell(4), QStringLiteral("204")) << r.name;
        EXPECT_EQ(cell(10), QStringLiteral("12")) << r.name;
        // Steps forward again, which checks the redraw in that direction and leaves row 3 on show
        // for the next refusal.
        click(QStringLiteral("Command2(1)"));
        EXPECT_EQ(cells(), shown) << r.name;
    }
}

TEST_F(Windows_, FirstRouteRefusedKeepsSteppingLocked)
{
    TestSupport::MessageBoxRecorder boxes;
    setRouteByKeypad(QStringLiteral("55"), QStringLiteral("1"));
    ASSERT_EQ(boxes.requests().size(), 1);
    EXPECT_FALSE(ctlChild<QPushButton>(QStringLiteral("Command2(1)"))->isEnabled());
    EXPECT_FALSE(ctl->Check1->isEnabled());
    // A step asked for anyway (an announcement step) finds no route and does nothing.
    ctl->Command2_Click(1);
    EXPECT_EQ(Windows::ctl()->route().CurStop, 0);
}

TEST_F(Windows_, ListPanelWithNothingSelectedReadsRouteZeroAtSectionOne)
{
    TestSupport::MessageBoxRecorder boxes;
    click(QStringLiteral("Command1(0)"));
    EXPECT_TRUE(boxes.requests().isEmpty()) << boxes.texts().join(u'|').toStdString();
    // The route number stays empty although the file read is 0.hy3, whose three stops are seen in
    // the count below.
    EXPECT_EQ(Windows::ctl()->route().RouteNo, QString());
    EXPECT_EQ(Windows::ctl()->route().StartSection, 1);
    EXPECT_EQ(Windows::ctl()->route().StopCount, 3);
    EXPECT_EQ(Windows::ctl()->route().CurStop, 0);
    EXPECT_EQ(cell(1), QStringLiteral("1"));
    EXPECT_TRUE(ctlChild<QPushButton>(QStringLiteral("Command2(1)"))->isEnabled());
}

TEST_F(Windows_, ListPanelKeepsLeadingZerosOfTheRoute)
{
    // Each of the five lists gives one digit and its row is the digit, so the route reads 00012.
    const int route[5] = {0, 0, 0, 1, 2};
    for (int i = 0; i < 5; ++i)
        ctlChild<QListWidget>(QStringLiteral("List2(%1)").arg(i))->setCurrentRow(route[i]);
    for (int i = 0; i < 3; ++i)
        ctlChild<QListWidget>(QStringLiteral("List3(%1)").arg(i))->setCurrentRow(0); // section 000
    opt->Check3(2)->setChecked(true);
    opt->Combo4(2)->setCurrentIndex(9);
    TestSupport::MessageBoxRecorder boxes;
    click(QStringLiteral("Command1(0)"));
    EXPECT_TRUE(boxes.requests().isEmpty());
    // The number is kept as text with its zeros, for the cell that shows it, while the file is
    // found under 12.
    EXPECT_EQ(Windows::ctl()->route().RouteNo, QStringLiteral("00012"));
    EXPECT_EQ(Windows::ctl()->route().StartSection, 1);
    EXPECT_EQ(Windows::ctl()->route().StopCount, 5); // 12.hy3
    EXPECT_EQ(cell(10), QStringLiteral("00012"));
}

TEST_F(Windows_, KeypadLimitsAndFieldKeys)
{
    QLabel *route = ctlChild<QLabel>(QStringLiteral("Label2(0)"));
    QLabel *section = ctlChild<QLabel>(QStringLiteral("Label2(2)"));
    // Digits before any field key go to the section field.
    click(QStringLiteral("CommandButton1(4)"));
    EXPECT_EQ(section->text(), QStringLiteral("4"));
    EXPECT_EQ(route->text(), QString());

    click(QStringLiteral("CommandButton1(10)"));
    // The sixth digit is dropped: the route field takes five.
    for (int d : {1, 2, 3, 4, 5, 6})
        click(QStringLiteral("CommandButton1(%1)").arg(d));
    EXPECT_EQ(route->text(), QStringLiteral("12345"));
    // KeyInMode tells where digits go: -1 is the route field and 0 the section field, which is
    // also where they go before any field key.
    EXPECT_EQ(ctl->KeyInMode, -1);

    click(QStringLiteral("CommandButton1(11)"));
    EXPECT_EQ(section->text(), QString());
    // 9, 8 and 7 are taken and 6 is dropped, as the section field holds three digits.
    for (int d : {9, 8, 7, 6})
        click(QStringLiteral("CommandButton1(%1)").arg(d));
    EXPECT_EQ(section->text(), QStringLiteral("987"));
    EXPECT_EQ(ctl->KeyInMode, 0);

    // "系統" a second time empties the route field again.
    click(QStringLiteral("CommandButton1(10)"));
    EXPECT_EQ(route->text(), QString());
    EXPECT_EQ(section->text(), QStringLiteral("987"));
}

TEST_F(Windows_, SectionLimitsOfTheKeypad)
{
    // As many rows as the table holds. Section 300 must lie below the number of stops, which the
    // short route 12 could not offer.
    QList<StopRecord> full(DataIo::kFareRows);
    for (int r = 1; r <= DataIo::kFareRows; ++r)
        full[r - 1].Fare[1] = qint16(r);
    ASSERT_TRUE(FareFile::write(m_data.filePath(QStringLiteral("301.hy3")), full));
    TestSupport::MessageBoxRecorder boxes;
    // Section 0 is taken as 1, so the first row is shown.
    setRouteByKeypad(QStringLiteral("12"), QStringLiteral("0"));
    EXPECT_EQ(Windows::ctl()->route().StartSection, 1);
    EXPECT_EQ(Windows::ctl()->route().CurStop, 0);
    setRouteByKeypad(QStringLiteral("301"), QStringLiteral("999"));
    // 999 is cut to 300 and accepted here, because this file has the rows for it; CurStop is one
    // less, 299.
    EXPECT_EQ(Windows::ctl()->route().StartSection, 300);
    EXPECT_EQ(Windows::ctl()->route().CurStop, 299);
    EXPECT_TRUE(boxes.requests().isEmpty()) << boxes.texts().join(u'|').toStdString();
}

TEST_F(Windows_, PanelSwitchingByDoubleClick)
{
    ctl->Frame1_DblClick(0);
    // InputPanel takes the number of the panel double-clicked, while the other panel comes to the
    // front: after 0 the keypad, Frame1(1), lies on top.
    EXPECT_EQ(ctl->InputPanel, 0);
    QObjectList kids = ctl->children();
    EXPECT_LT(kids.indexOf(ctl->Frame1(0)), kids.indexOf(ctl->Frame1(1)));
    ctl->Frame1_DblClick(1);
    EXPECT_EQ(ctl->InputPanel, 1);
    kids = ctl->children();
    EXPECT_LT(kids.indexOf(ctl->Frame1(1)), kids.indexOf(ctl->Frame1(0)));
    ctl->Frame1_DblClick(2); // nothing
    EXPECT_EQ(ctl->InputPanel, 1);
}

TEST_F(Windows_, OnlyThePanelsOwnBackgroundSwitchesOnDoubleClick)
{
    struct Case
    {
        const char *name;
        QWidget *target;
        QPoint at; // in target
        bool switches;
    };
    QFrame *keypad = ctl->Frame1(1);
    QFrame *lists = ctl->Frame1(0);
    const QPoint keypadBackground(keypad->width() - 8, keypad->height() / 2);
    const QPoint listsBackground(lists->width() - 4, lists->height() / 2);
    // Makes sure that the chosen points hit bare panel; if the layout moved a child there, the
    // switching rows would test the wrong thing.
    ASSERT_EQ(keypad->childAt(keypadBackground), nullptr);
    ASSERT_EQ(lists->childAt(listsBackground), nullptr);
    QLabel *routeField = ctlChild<QLabel>(QStringLiteral("Label2(0)"));
    QLabel *heading = lists->findChildren<QLabel *>().value(0);
    ASSERT_NE(heading, nullptr);
    const Case cases[] = {
        {"route field Label2(0)", routeField, routeField->rect().center(), false},
        {"section field Label2(2)", ctlChild<QLabel>(QStringLiteral("Label2(2)")),
         ctlChild<QLabel>(QStringLiteral("Label2(2)"))->rect().center(), false},
        {"a heading of the list panel", heading, heading->rect().center(), false},
        {"keypad panel background", keypad, keypadBackground, true},
        {"list panel background", lists, listsBackground, true},
    };
    for (const Case &c : cases) {
        // Finds the panel a target belongs to: the list panel itself or a direct child of it, else
        // the keypad.
        const QWidget *panel = c.target == lists || c.target->parentWidget() == lists ? lists : keypad;
        // Starts from the value the double-click would not write. A switch then shows as a change,
        // from 1 to 0 for the list panel and from 0 to 1 for the keypad.
        const qint16 other = panel == lists ? 1 : 0;
        ctl->InputPanel = other;
        QTest::mouseDClick(c.target, Qt::LeftButton, {}, c.at);
        EXPECT_EQ(ctl->InputPanel, c.switches ? 1 - other : other) << c.name;
    }
}

TEST_F(Windows_, EveryClickInADigitListSoundsAlsoOnTheSelectedDigit)
{
    const QString keySound = m_data.filePath(QStringLiteral("key.wav"));
    const QString settingSound = m_data.filePath(QStringLiteral("setting.wav"));
    // A few bytes are enough, because the recording backend only logs the commands it is given.
    ASSERT_TRUE(TestSupport::writeAll(keySound, "RIFF"));
    ASSERT_TRUE(TestSupport::writeAll(settingSound, "RIFF"));
    opt->txtSelectSound(1)->setText(keySound);
    opt->txtSelectSound(0)->setText(settingSound);
    RecordingBackend backend;
    // Counts the commands that opened the given file since the log was last cleared.
    auto plays = [&](const QString &file) {
        return backend.log.filter(QStringLiteral("open \"%1\"").arg(file)).size();
    };
    struct Case
    {
        QString list, sound;
    };
    for (const Case &c : {Case{QStringLiteral("List2(0)"), keySound}, Case{QStringLiteral("List3(2)"), settingSound}}) {
        auto *list = ctlChild<QListWidget>(c.list);
        auto clickRow = [&](int row) {
            // Sent to the viewport, the widget inside the list that shows the rows and receives
            // the mouse.
            QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualItemRect(list->item(row)).center());
        };
        backend.log.clear();
        clickRow(1);
        EXPECT_EQ(plays(c.sound), 1) << c.list.toStdString() << ": a new digit";
        // The row does not change here, so a sound tied only to a change of the selection would
        // stay silent.
        clickRow(1);
        EXPECT_EQ(plays(c.sound), 2) << c.list.toStdString() << ": the digit already selected";
        EXPECT_EQ(list->currentRow(), 1);
        clickRow(2);
        EXPECT_EQ(plays(c.sound), 3) << c.list.toStdString() << ": another digit";
        // Goes from row 2 up to row 1, without any mouse event: a digit chosen by key must sound
        // as well.
        QTest::keyClick(list, Qt::Key_Up);
        EXPECT_EQ(list->currentRow(), 1);
        EXPECT_EQ(plays(c.sound), 4) << c.list.toStdString() << ": a digit chosen by key";
    }
}

// Each row of a digit list is exactly as wide as the list shows it (an item as wide as its text
// reached under the slim scroll bar, where a press scrolls the list away instead of choosing), and
// a press anywhere on the row chooses its digit, with its sound.
TEST_F(Windows_, APressAnywhereOnADigitsRowChoosesIt)
{
    const QString keySound = m_data.filePath(QStringLiteral("key.wav"));
    ASSERT_TRUE(TestSupport::writeAll(keySound, "RIFF"));
    opt->txtSelectSound(1)->setText(keySound);
    RecordingBackend backend;
    auto *list = ctlChild<QListWidget>(QStringLiteral("List2(2)"));
    // The width left beside the scroll bar, which is what a row may fill.
    const int rowWidth = list->viewport()->width();
    for (int row = 0; row < 10; ++row)
        EXPECT_EQ(list->visualItemRect(list->item(row)).width(), rowWidth) << "row " << row;

    int plays = 0;
    // Presses once at each pixel across the row, to find any column where the press is lost or
    // goes to the scroll bar.
    for (int x = 0; x < rowWidth; ++x) {
        // Changing rows from one x to the next means a lost press leaves the wrong row selected
        // and is noticed.
        const int row = x % 3; // the rows in view, 0 to 2
        const QRect item = list->visualItemRect(list->item(row));
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, QPoint(x, item.center().y()));
        ++plays;
        ASSERT_EQ(list->selectedItems().size(), 1) << "x " << x;
        EXPECT_EQ(list->row(list->selectedItems().first()), row) << "x " << x;
        EXPECT_EQ(backend.log.filter(QStringLiteral("open \"%1\"").arg(keySound)).size(), plays) << "x " << x;
    }
    EXPECT_EQ(list->verticalScrollBar()->value(), 0) << "nothing scrolled";
    // Pressed at the right edge of one digit and let go on the next: the digit under the pointer.
    const QPoint edge0(rowWidth - 1, list->visualItemRect(list->item(0)).center().y());
    const QPoint edge1(rowWidth - 1, list->visualItemRect(list->item(1)).center().y());
    QTest::mousePress(list->viewport(), Qt::LeftButton, {}, edge0);
    // Carries the left button as still held, so the list sees a drag from one row to the next and
    // not a mere hover.
    QMouseEvent move(QEvent::MouseMove, edge1, list->viewport()->mapToGlobal(edge1), Qt::NoButton, Qt::LeftButton,
                     Qt::NoModifier);
    QApplication::sendEvent(list->viewport(), &move);
    QTest::mouseRelease(list->viewport(), Qt::LeftButton, {}, edge1);
    ASSERT_EQ(list->selectedItems().size(), 1);
    EXPECT_EQ(list->row(list->selectedItems().first()), 1);

    // The scroll bar beside the rows is dark, not a part of the white row.
    const QImage shot = list->grab().toImage();
    // The picture is of the whole list, so points inside the viewport and the bar are first turned
    // into the list's coordinates.
    const QPoint inRow = list->viewport()->mapTo(list, QPoint(1, 2));
    const QPoint inBar = list->verticalScrollBar()->mapTo(list, QPoint(3, list->verticalScrollBar()->height() - 3));
    EXPECT_GE(qGray(shot.pixel(inRow)) - qGray(shot.pixel(inBar)), 100)
        << shot.pixelColor(inRow).name().toStdString() << " beside " << shot.pixelColor(inBar).name().toStdString();
}

// Three digits show of ten: the one chosen comes back into view once the pointer or the focus has
// left the list after scrolling it away.
TEST_F(Windows_, TheChosenDigitComesBackIntoView)
{
    for (const QEvent::Type leaving : {QEvent::Leave, QEvent::FocusOut}) {
        auto *list = ctlChild<QListWidget>(QStringLiteral("List3(1)"));
        // Puts both rounds at the same start, as the first one leaves the list scrolled to the
        // chosen digit.
        list->verticalScrollBar()->setValue(0);
        list->setCurrentRow(1);
        list->verticalScrollBar()->setValue(list->verticalScrollBar()->maximum());
        const auto inView = [list] {
            // The item's rectangle is relative to the viewport: a negative top means it is
            // scrolled off above.
            const QRect item = list->visualItemRect(list->item(1));
            return item.top() >= 0 && item.bottom() < list->viewport()->height();
        };
        // The test means something only if the digit was really out of view before the event.
        ASSERT_FALSE(inView()) << "scrolled away";
        if (leaving == QEvent::Leave) {
            QEvent leave(QEvent::Leave);
            QApplication::sendEvent(list, &leave);
        } else {
            // Qt hands focus events to their handlers as QFocusEvent, so a plain QEvent with this
            // type would not do.
            QFocusEvent out(QEvent::FocusOut);
            QApplication::sendEvent(list, &out);
        }
        EXPECT_TRUE(inView()) << "after " << int(leaving);
        EXPECT_EQ(list->currentRow(), 1) << "still the digit chosen";
    }
}

// While 表示消去 is on the keypad is locked and looks it; a toggle pressed in (表示消去, 自動運行)
// looks plainly unlike one that is out.
TEST_F(Windows_, LockedKeysAndPressedTogglesShowTheirState)
{
    const auto colourAt = [](QWidget *w, QPoint at) { return w->grab().toImage().pixelColor(at); };
    // The largest difference in one colour channel, so (200, 200, 200) and (200, 80, 190) are 120
    // apart. A change of hue counts even where the brightness stays close.
    const auto apart = [](const QColor &a, const QColor &b) {
        return std::max({std::abs(a.red() - b.red()), std::abs(a.green() - b.green()), std::abs(a.blue() - b.blue())});
    };
    // Without a route the clear button is locked, and the click further down would do nothing.
    setRouteByKeypad(QStringLiteral("12"), QString());
    ASSERT_EQ(Windows::ctl()->route().StopCount, 5);
    QList<QColor> unlocked;
    // Taken near a corner of the key, away from the digit printed in its middle, and before the
    // lock.
    for (int i = 0; i < 12; ++i)
        unlocked << colourAt(ctl->CommandButton1(i), QPoint(5, 5));
    auto *autoTrip = ctlChild<QCheckBox>(QStringLiteral("chkAutoTrip"));
    QCheckBox *toggles[] = {ctl->Check1, autoTrip};
    QList<QColor> out;
    for (QCheckBox *t : toggles)
        out << colourAt(t, QPoint(4, t->height() / 2));

    click(QStringLiteral("Check1"));
    ASSERT_TRUE(ctl->Check1->isChecked());
    autoTrip->setChecked(true); // its look only: no click, no trip
    for (int i = 0; i < 12; ++i) {
        ASSERT_FALSE(ctl->CommandButton1(i)->isEnabled()) << i;
        const QColor locked = colourAt(ctl->CommandButton1(i), QPoint(5, 5));
        // Compares brightness: a locked key must be clearly darker than the same key was, not
        // merely different.
        EXPECT_GE(qGray(unlocked[i].rgb()) - qGray(locked.rgb()), 80)
            << "key " << i << ": " << unlocked[i].name().toStdString() << " then " << locked.name().toStdString();
    }
    for (int k = 0; k < 2; ++k) {
        const QColor in = colourAt(toggles[k], QPoint(4, toggles[k]->height() / 2));
        EXPECT_GE(apart(in, out[k]), 100) << toggles[k]->objectName().toStdString() << ": "
                                          << out[k].name().toStdString() << " then " << in.name().toStdString();
    }
    autoTrip->setChecked(false);
    click(QStringLiteral("Check1"));
    EXPECT_TRUE(ctl->CommandButton1(5)->isEnabled());
    // The colour must be the very one from before, so no trace of the lock stays behind.
    EXPECT_EQ(colourAt(ctl->CommandButton1(5), QPoint(5, 5)), unlocked[5]) << "unlocked again";
}

struct InfoCase
{
    const char *name;
    // Sets the options of the case; it runs before the route is set, as the cells are filled when
    // the route is drawn.
    std::function<void(frmOption *)> configure;
    // The cell expected to hold the information; 0 is the hidden cell.
    int cell;
    QString shown;
    int untouchedCell; // a fare cell that keeps its fare (0: none checked)
};

TEST_F(Windows_, InformationCellsInTheirOrderOverwriteFares)
{
    // Makes a step that switches one kind of information on and gives it a cell. The index counts
    // from 0, so info(0, 4) puts the stop position in cell 5; -1 leaves no cell chosen.
    auto info = [](int which, int cellIndex) {
        return [=](frmOption *o) {
            o->Check3(which)->setChecked(true);
            o->Combo4(which)->setCurrentIndex(cellIndex);
        };
    };
    // Runs two steps one after the other, so that a row of the table can combine several options.
    auto both = [](auto a, auto b) {
        return [=](frmOption *o) {
            a(o);
            b(o);
        };
    };
    auto column = [](int index) { return [=](frmOption *o) { o->Combo4(4)->setCurrentIndex(index); }; };
    // Where two kinds share a cell, the one written later stays: the route number over the ticket
    // number, and the data column over the position. Index 40 picks column 41, which is 1001 in
    // row 1.
    const InfoCase cases[] = {
        {"stop position", info(0, 4), 5, QStringLiteral("1"), 6},
        {"stop position from zero", both(info(0, 4), [](frmOption *o) { o->Check3(4)->setChecked(true); }), 5,
         QStringLiteral("0"), 6},
        {"ticket number", info(1, 5), 6, QStringLiteral("11"), 5},
        {"route number as entered", info(2, 6), 7, QStringLiteral("12"), 5},
        {"data column 41", both(info(3, 7), column(40)), 8, QStringLiteral("1001"), 5},
        {"data column wins over position", both(both(info(0, 2), info(3, 2)), column(40)), 3, QStringLiteral("1001"),
         4},
        {"route wins over ticket number", both(info(1, 3), info(2, 3)), 4, QStringLiteral("12"), 5},
        {"no cell chosen writes the hidden Degit(0)", info(0, -1), 0, QStringLiteral("1"), 1},
        {"no column chosen reads 0", both(info(3, 9), column(-1)), 10, QStringLiteral("0"), 5},
    };
    for (const InfoCase &c : cases) {
        // Clears what the row before has set, since one program serves all the rows.
        for (int i = 0; i < 5; ++i) {
            opt->Check3(i)->setChecked(false);
            opt->Combo4(i)->setCurrentIndex(0);
        }
        // Emptied so that a value left by an earlier row cannot satisfy the row that expects a
        // write here.
        form->Degit(0)->setValue(QVariant());
        c.configure(opt);
        TestSupport::MessageBoxRecorder boxes;
        setRouteByKeypad(QStringLiteral("12"), QStringLiteral("1"));
        ASSERT_TRUE(boxes.requests().isEmpty()) << c.name;
        EXPECT_EQ(cell(c.cell), c.shown) << c.name;
        // Row 1 is on show, so a cell without information holds 100 plus its number. This catches
        // an option that writes to a neighbour.
        EXPECT_EQ(cell(c.untouchedCell), QString::number(100 + c.untouchedCell)) << c.name;
    }
}

TEST_F(Windows_, LateNightDoublesFaresButNotMinusOneNorTheDataColumn)
{
    opt->Check3(3)->setChecked(true);
    opt->Combo4(3)->setCurrentIndex(9);  // cell 10
    opt->Combo4(4)->setCurrentIndex(44); // column 45
    // Switches late night on before the route is set, so the first drawing already doubles.
    ctl->Check2->setChecked(true);
    setRouteByKeypad(QStringLiteral("7"), QStringLiteral("1"));
    EXPECT_EQ(cell(1), QStringLiteral("240"));
    EXPECT_EQ(cell(2), QStringLiteral("-1"));
    EXPECT_EQ(cell(3), QStringLiteral("0"));
    // Column 45 holds 120 like column 1, which shows 240 above: the information cells are filled
    // with the undoubled value.
    EXPECT_EQ(cell(10), QStringLiteral("120"));

    // The switch takes effect at the next redraw only.
    ctl->Check2->setChecked(false);
    EXPECT_EQ(cell(1), QStringLiteral("240"));
    // The step redraws from row 2 with the switch off, so column 4 shows its plain 100.
    click(QStringLiteral("Command2(1)"));
    EXPECT_EQ(cell(1), QStringLiteral("120"));
    EXPECT_EQ(cell(4), QStringLiteral("100"));
}

TEST_F(Windows_, CellsBelowTheSectionKeepTheirZero)
{
    setRouteByKeypad(QStringLiteral("12"), QStringLiteral("3"));
    // Section 3 starts at the third row, and cells 1 and 2 lie before the section. They stay 0
    // while cell 3 goes from 303 to 403.
    EXPECT_EQ(Windows::ctl()->route().CurStop, 2);
    EXPECT_EQ(cell(1), QStringLiteral("0"));
    EXPECT_EQ(cell(2), QStringLiteral("0"));
    EXPECT_EQ(cell(3), QStringLiteral("303"));
    click(QStringLiteral("Command2(1)"));
    EXPECT_EQ(cell(2), QStringLiteral("0"));
    EXPECT_EQ(cell(3), QStringLiteral("403"));
}

TEST_F(Windows_, StepEndsDoNothing)
{
    setRouteByKeypad(QStringLiteral("12"), QStringLiteral("1"));
    click(QStringLiteral("Command2(0)"));
    EXPECT_EQ(Windows::ctl()->route().CurStop, 0);
    // Six steps for five stops: CurStop must stop at 4, the last row, and the extra steps must
    // leave its fares on show.
    for (int i = 0; i < 6; ++i)
        click(QStringLiteral("Command2(1)"));
    EXPECT_EQ(Windows::ctl()->route().CurStop, 4);
    EXPECT_EQ(cell(1), QStringLiteral("501"));
}

TEST_F(Windows_, NextStopPrefixNeverOnRowOneAlsoWhenSteppingBack)
{
    opt->Combo6->setCurrentIndex(1);
    const QImage plainFirst = chimeiAs(QStringLiteral("一番"), 0);
    const QImage prefixedFirst = chimeiAs(QStringLiteral("一番"), 1);
    const QImage prefixedSecond = chimeiAs(QStringLiteral("二番"), 1);
    // If both pictures were equal, the checks below could not tell whether the prefix was left
    // out.
    ASSERT_NE(plainFirst, prefixedFirst); // the prefix shows in the picture

    setRouteByKeypad(QStringLiteral("12"), QStringLiteral("1"));
    EXPECT_EQ(chimeiShown(), plainFirst);
    click(QStringLiteral("Command2(1)"));
    EXPECT_EQ(chimeiShown(), prefixedSecond);
    click(QStringLiteral("Command2(0)"));
    EXPECT_EQ(chimeiShown(), plainFirst);
    // The prefix is held back only for the drawing of the first stop; the mode chosen in the
    // options stays set.
    EXPECT_EQ(form->ChimeiCtl->TsugiwaMode(), 1);

    // A route set at a later section shows the prefix at once.
    setRouteByKeypad(QStringLiteral("12"), QStringLiteral("2"));
    EXPECT_EQ(chimeiShown(), prefixedSecond);
}

TEST_F(Windows_, StepClickedDuringAnUpdateShowsTheNameOfTheFaresShown)
{
    opt->Combo6->setCurrentIndex(1);
    setRouteByKeypad(QStringLiteral("12"), QStringLiteral("1"));
    // A second click waits in the queue; the first step's update lets it run inside.
    QMetaObject::invokeMethod(
        ctl, [this] { ctl->Command2_Click(1); }, Qt::QueuedConnection);
    // The step lets waiting events run while it draws, so the queued step runs inside it. CurStop
    // goes 0, 1, 2, and the outer step must not then put the second stop's name over the third's
    // fares.
    ctl->Command2_Click(1);
    EXPECT_EQ(Windows::ctl()->route().CurStop, 2);
    EXPECT_EQ(cell(1), QStringLiteral("301"));
    EXPECT_EQ(chimeiShown(), chimeiAs(QStringLiteral("三番"), 1));
}

TEST_F(Windows_, ClearDisplayLocksAndRestores)
{
    setRouteByKeypad(QStringLiteral("12"), QStringLiteral("1"));
    click(QStringLiteral("Command2(1)"));
    // Kept as pictures, so the release is checked on what the operator sees and not only on the
    // values behind it.
    const QImage fareShown = form->Degit(1)->buffer();
    const QImage nameShown = chimeiShown();

    // A cell cleared on its own, with three digits of size 2, gives the picture that the cleared
    // cells must match.
    V_Edavo blank;
    blank.setKeta(3);
    blank.setDegitSize(2);
    blank.ResetDegit(false);

    ctl->Check1->click();
    ASSERT_TRUE(ctl->Check1->isChecked());
    for (int k : {1, 17, 40})
        EXPECT_EQ(form->Degit(k)->buffer(), blank.buffer()) << k;
    EXPECT_NE(chimeiShown(), nameShown);
    // Whatever could change the route or the stop is locked, while the group after it stays
    // usable, Check1 above all, as it is the way back.
    for (QWidget *w : std::initializer_list<QWidget *>{ctl->Frame1(0), ctl->Frame1(1), ctl->Command2(0),
                                                       ctl->Command2(1), ctl->grpM_Tape, ctl->Frame6})
        EXPECT_FALSE(w->isEnabled()) << w->objectName().toStdString();
    for (QWidget *w :
         std::initializer_list<QWidget *>{ctl->Command4, ctl->Command8, ctl->Check4, ctl->Check1, ctl->Frame2})
        EXPECT_TRUE(w->isEnabled()) << w->objectName().toStdString();
    EXPECT_FALSE(form->Timer1->isActive());

    ctl->Check1->click();
    for (QWidget *w : std::initializer_list<QWidget *>{ctl->Frame1(0), ctl->Frame1(1), ctl->Command2(0),
                                                       ctl->Command2(1), ctl->Frame6})
        EXPECT_TRUE(w->isEnabled()) << w->objectName().toStdString();
    EXPECT_EQ(form->Degit(1)->buffer(), fareShown);
    EXPECT_EQ(chimeiShown(), nameShown);
    EXPECT_FALSE(form->Timer1->isActive()); // the clock is not switched on

    // With the clock's first digit shown, the release must start the timer again; in the round
    // before it was hidden and the timer had to stay off.
    form->TimeDegit(0)->show();
    ctl->Check1->click();
    ctl->Check1->click();
    EXPECT_TRUE(form->Timer1->isActive());
}

TEST_F(Windows_, ClearDisplayClickedDuringRouteSettingTakesEffectOnceTheRouteIsShown)
{
    opt->Combo6->setCurrentIndex(1);
    setRouteByKeypad(QStringLiteral("12"), QStringLiteral("1"));
    V_Edavo blank;
    blank.setKeta(3);
    blank.setDegitSize(2);
    blank.ResetDegit(false);

    struct Case
    {
        const char *name;
        int clicks; // handled at route setting's first yield
        bool cleared;
    };
    for (const Case &c : {Case{"one click clears", 1, true}, Case{"a second click releases", 2, false}}) {
        for (int i = 0; i < c.clicks; ++i)
            QMetaObject::invokeMethod(
                ctl, [this] { ctl->Check1->click(); }, Qt::QueuedConnection);
        setRouteByKeypad(QStringLiteral("12"), QStringLiteral("2"));
        // One click leaves the display cleared with the new route behind it; two cancel out and
        // the route shows as usual.
        ASSERT_EQ(ctl->Check1->isChecked(), c.cleared) << c.name;
        EXPECT_EQ(ctl->Command2(1)->isEnabled(), !c.cleared) << c.name;
        EXPECT_EQ(ctl->Frame1(1)->isEnabled(), !c.cleared) << c.name;
        if (c.cleared) {
            for (int k : {1, 2, 40})
                EXPECT_EQ(form->Degit(k)->buffer(), blank.buffer()) << c.name << " cell " << k;
            // A cleared display looks like one given an empty name, without the prefix that mode 1
            // would otherwise add to a stop's name.
            EXPECT_EQ(chimeiShown(), chimeiAs(QString(), 1)) << c.name;
            ctl->Check1->click(); // released, the route set meanwhile shows
        }
        // Cell 2 is the first one filled at section 2, and row 2 gives it 202.
        EXPECT_EQ(cell(2), QStringLiteral("202")) << c.name;
        EXPECT_EQ(chimeiShown(), chimeiAs(QStringLiteral("二番"), 1)) << c.name;
    }
}

TEST_F(Windows_, OptionsClosedDuringClearDisplayDrawNothing)
{
    opt->Combo6->setCurrentIndex(1);
    setRouteByKeypad(QStringLiteral("12"), QStringLiteral("1"));
    click(QStringLiteral("Command2(1)"));
    ctl->Check1->click();
    ASSERT_TRUE(ctl->Check1->isChecked());
    const QImage blankName = chimeiShown();
    const QImage blankCell = form->Degit(1)->buffer();
    // Has to be set up before the options are opened: the click below returns only after the
    // dialog is closed, so the closing must already be waiting.
    TestSupport::whenModalAppears([this](QWidget *) { opt->Command4->click(); });
    ctl->Command4->click();
    // Closing the options normally draws the stop name anew; while the display is cleared that
    // must not bring it back.
    EXPECT_EQ(chimeiShown(), blankName);
    EXPECT_EQ(chimeiShown(), chimeiAs(QString(), 1));
    EXPECT_EQ(form->Degit(1)->buffer(), blankCell);
    // The release brings the stop back.
    ctl->Check1->click();
    EXPECT_EQ(chimeiShown(), chimeiAs(QStringLiteral("二番"), 1));
}

TEST_F(Windows_, OptionsDialogDisablesBothWindowsAndKeepsTheFirstStopWithoutPrefix)
{
    opt->Combo6->setCurrentIndex(1);
    setRouteByKeypad(QStringLiteral("12"), QStringLiteral("1"));
    bool disabledMeanwhile = false;
    TestSupport::whenModalAppears([&](QWidget *dialog) {
        // Noted while the dialog is open and checked afterwards, since both windows are enabled
        // again by the time the click returns.
        disabledMeanwhile = dialog == opt && !form->isEnabled() && !ctl->isEnabled();
        opt->Command4->click(); // "OK", the dialog's only way out
    });
    ctl->Command4->click();
    EXPECT_TRUE(disabledMeanwhile);
    EXPECT_TRUE(form->isEnabled());
    EXPECT_TRUE(ctl->isEnabled());
    EXPECT_EQ(chimeiShown(), chimeiAs(QStringLiteral("一番"), 0));

    // At a later stop the name comes back with the prefix the options now give.
    click(QStringLiteral("Command2(1)"));
    // Changed outside the dialog, so the new prefix reaches the display only when the options are
    // closed with OK.
    opt->Combo6->setCurrentIndex(2);
    TestSupport::whenModalAppears([this](QWidget *) { opt->Command4->click(); });
    ctl->Command4->click();
    EXPECT_EQ(chimeiShown(), chimeiAs(QStringLiteral("二番"), 2));
}

TEST_F(Windows_, DoubleClickFormatsAllFortyCellsKeepingTheirValues)
{
    setRouteByKeypad(QStringLiteral("12"), QStringLiteral("1"));
    click(QStringLiteral("Command2(1)"));
    const QStringList shown = cells();
    bool panelDisabled = false;
    TestSupport::whenModalAppears([&](QWidget *dialog) {
        panelDisabled = !ctl->isEnabled();
        // Changes two settings of the format dialog by the names of its controls and then accepts
        // it, as OK would.
        dialog->findChild<QAbstractButton *>(QStringLiteral("ZeroMode(1)"))->click();
        dialog->findChild<QSpinBox *>(QStringLiteral("FillZero"))->setValue(3);
        static_cast<QDialog *>(dialog)->accept();
    });
    // Opened from cell 17 only, yet cells 1 and 40 must take the format as well.
    form->Degit_DblClick(17);
    EXPECT_TRUE(panelDisabled);
    EXPECT_TRUE(ctl->isEnabled());
    for (int k : {1, 17, 40}) {
        EXPECT_EQ(form->Degit(k)->ZeroMode(), 1) << k;
        EXPECT_EQ(form->Degit(k)->FillZero(), 3) << k;
    }
    // The format changes how a value is drawn; the value itself must stay, so no fare is lost
    // until the next step.
    EXPECT_EQ(cells(), shown);
    EXPECT_EQ(form->Degit(0)->FillZero(), 0); // not a fare cell

    // A cancelled dialog changes nothing.
    TestSupport::whenModalAppears([](QWidget *dialog) {
        dialog->findChild<QSpinBox *>(QStringLiteral("FillZero"))->setValue(0);
        static_cast<QDialog *>(dialog)->reject();
    });
    form->Degit_DblClick(3);
    // 0 was entered before the cancel, so a dialog that applied its changes at once would show
    // here.
    EXPECT_EQ(form->Degit(40)->FillZero(), 3);
    EXPECT_TRUE(ctl->isEnabled());
}

TEST_F(Windows_, FormInfoIsTheFramePositionInTwips)
{
    form->move(100, 50);
    form->GetFormInfo();
    // 15 twips make a pixel: 100 × 15 = 1500 and 50 × 15 = 750.
    EXPECT_EQ(form->FormInfo.FormLeft, 1500);
    EXPECT_EQ(form->FormInfo.FormTop, 750);
    form->FormInfo = {1200, 1508}; // 100.53 pixels: the nearest pixel
    form->SetFormInfo();
    // 1200 / 15 is exactly 80, and 1508 / 15 = 100.53 is rounded to 101 where cutting off would
    // give 100.
    EXPECT_EQ(form->pos(), QPoint(80, 101));
}

TEST_F(Windows_, ExitAnsweredNoKeepsRunning)
{
    TestSupport::MessageBoxRecorder boxes(QMessageBox::No);
    ctl->close();
    form->close(); // a window-manager close of the main window asks the same
    // One question for each window, so neither close may pass unasked or ask twice.
    ASSERT_EQ(boxes.requests().size(), 2);
    for (const MsgBox::Request &r : boxes.requests()) {
        EXPECT_EQ(r.text, QStringLiteral("ミチシルベを終了しますか？"));
        EXPECT_EQ(r.title, QStringLiteral("ミチシルベの終了確認"));
        EXPECT_EQ(r.icon, QMessageBox::Question);
        EXPECT_EQ(r.buttons, QMessageBox::Yes | QMessageBox::No);
    }
    // Nothing of the exit may have begun: the end is not called, the panel stays open and no
    // settings file is written.
    EXPECT_EQ(endCalls, 0);
    EXPECT_TRUE(ctl->isVisible());
    EXPECT_FALSE(QFile::exists(mdlIniIoEx::IniFilePath()));
}

TEST_F(Windows_, ExitAnsweredYesWritesTheSettingsAndEnds)
{
    TestSupport::MessageBoxRecorder boxes(QMessageBox::Yes);
    EXPECT_TRUE(ctl->queryUnload());
    // The end is called once, after a Yes; the count comes from the fixture, which keeps the test
    // program itself running.
    EXPECT_EQ(endCalls, 1);
    EXPECT_TRUE(QFile::exists(mdlIniIoEx::IniFilePath()));
    EXPECT_FALSE(ctl->isVisible());
    EXPECT_FALSE(form->isVisible());
}

TEST_F(Windows_, PreviewAreaToggleWidensWithoutMoving)
{
    // From x 20 the widened panel ends at 620. Near the right edge it would be moved left instead,
    // and the check of the left side would not hold.
    ctl->move(20, 10); // room at the right
    const int left = ctl->frameGeometry().left();
    ctl->Check4->click();
    EXPECT_EQ(ctl->Check4->text(), QStringLiteral("<<"));
    EXPECT_EQ(ctl->Check4->toolTip(), QStringLiteral("整理券プレビューを隠します"));
    // The frame's width, the same 600 that the position for the opened preview is worked out with.
    EXPECT_EQ(ctl->frameGeometry().width(), 600);
    EXPECT_EQ(ctl->frameGeometry().left(), left);
    ctl->Check4->click();
    EXPECT_EQ(ctl->Check4->text(), QStringLiteral(">>"));
    EXPECT_EQ(ctl->Check4->toolTip(), QStringLiteral("整理券プレビューを開きます"));
    EXPECT_EQ(ctl->frameGeometry().width(), 359);
}

TEST_F(Windows_, ScrollBarsShowTheirValuesAndDriveTheStopNameDisplay)
{
    ctl->HScroll1(0)->setValue(1500);
    ctl->HScroll1(1)->setValue(250);
    EXPECT_EQ(ctlChild<QLabel>(QStringLiteral("Label1(0)"))->text(), QStringLiteral("1500"));
    EXPECT_EQ(ctlChild<QLabel>(QStringLiteral("Label1(1)"))->text(), QStringLiteral("250"));
    // The bars pass their values on at once, without a route being set or the options being
    // closed.
    EXPECT_EQ(form->ChimeiCtl->Speed(), 1500);
    EXPECT_EQ(form->ChimeiCtl->ScrollStartWait(), 250);
    // Larger values lie at the left.
    EXPECT_TRUE(ctl->HScroll1(0)->invertedAppearance());
    EXPECT_EQ(ctl->HScroll1(0)->maximum(), 2000);
    EXPECT_EQ(ctl->HScroll1(1)->maximum(), 3000);
}

TEST_F(Windows_, StartUpGivesTheStopNameDisplayTheValuesTheBarsShow)
{
    // No settings file: the bars' own values, which no change brought over.
    EXPECT_EQ(ctl->Label1(0)->text(), QStringLiteral("1"));
    EXPECT_EQ(ctl->Label1(1)->text(), QStringLiteral("0"));
    // A bar reports only changes, so its starting value has to be handed over separately at
    // start-up, or the display would run with a value other than the one shown.
    EXPECT_EQ(form->ChimeiCtl->Speed(), 1);
    EXPECT_EQ(form->ChimeiCtl->ScrollStartWait(), 0);
}

TEST_F(Windows_, VersionTextEndsWithThisYearAndTheSettingsFile)
{
    const QString text = frmCtl::versionText();
    const QStringList lines = text.split(QStringLiteral("\r\n"));
    // The text ends with a line break, so the split gives an empty seventh part after the six
    // lines.
    ASSERT_EQ(lines.size(), 7);
    EXPECT_EQ(lines[0], QStringLiteral("機種：") + AppInfo::programName());
    EXPECT_EQ(lines[1], QStringLiteral("バージョン：4.0.0  ServiceRelease 1"));
    EXPECT_EQ(lines[2], QString());
    EXPECT_TRUE(lines[4].endsWith(QString::number(QDate::currentDate().year())));
    // The test programs' folder is writable: the file beside them.
    EXPECT_EQ(lines[5],
              QStringLiteral("設定ファイル：") + QCoreApplication::applicationDirPath() + QStringLiteral("/ved4.in4"));
    EXPECT_EQ(lines[6], QString());
}

TEST_F(Windows_, CellGridAndWindowDesign)
{
    EXPECT_EQ(form->size(), QSize(671, 335));
    EXPECT_EQ(form->Degit(1)->geometry(), QRect(19, 133, 57, 29));
    EXPECT_EQ(form->Degit(40)->pos(), QPoint(594, 287));
    EXPECT_EQ(form->Degit(35)->pos(), QPoint(274, 287)); // row 4 has its own lefts
    EXPECT_EQ(form->lblSeiriNum(16)->pos().x(), 341);    // the exceptions
    EXPECT_EQ(form->lblSeiriNum(26)->pos().x(), 341);
    EXPECT_EQ(form->lblSeiriNum(11)->pos(), QPoint(21, 166));
    // Asks whether the cell would show if the window did, so the answer does not depend on the
    // window being open.
    EXPECT_FALSE(form->Degit(0)->isVisibleTo(form));
    EXPECT_FALSE(form->lblSeiriNum(0)->isVisibleTo(form));
    EXPECT_EQ(form->ChimeiCtl->geometry(), QRect(171, 29, 432, 56));
    // The clock timer is set to one second from the start but runs only once the clock is shown.
    EXPECT_FALSE(form->Timer1->isActive());
    EXPECT_EQ(form->Timer1->interval(), 1000);
}

} // namespace
