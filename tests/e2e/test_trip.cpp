// SPDX-License-Identifier: MIT
// One trip on each aspect, on the first-run settings and the sample routes of the build.
#include "Trip.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDate>
#include <QDialog>
#include <QFile>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QMouseEvent>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>

#include <chrono>

#include "common/TestSupport.h"
#include "core/DataIo.h"
#include "core/Form1.h"
#include "core/Windows.h"
#include "core/frmCtl.h"
#include "display/ChimeiCtl_C2.h"
#include "display/ChimeiSurface.h"
#include "display/ChimeiTestSupport.h"
#include "display/V_Edavo.h"
#include "settings/frmOption.h"
#include "settings/mdlIniIoEx.h"
#include "sound/SpeechEngine.h"
#include "sound/mdlM_Tape.h"

using namespace E2e;
using namespace std::chrono_literals;

namespace {

// Plays whole trips on the program's own windows and compares what they show with the route
// sources. A test sets a route by keypad or lists, steps it with the stop buttons or the
// announcements, then checks the fare cells against readRouteSource and the stop-name picture
// against chimeiAs. A name too long for the display scrolls inside the call that showed it, so
// tests that meet one install a VirtualClock and act from its onFrame, or wrap the call in
// endingScroll. Dialogs need their handler set up before the click that opens them. Tests of saved
// settings run stop() and start() and then look at the reopened windows.
QString fullWidth(int n)
{
    QString s;
    // 0xFF10 is the full-width zero, and the other nine digits follow it in order: 12 gives 0xFF11
    // and 0xFF12, "１２".
    for (QChar c : QString::number(n))
        s += QChar(0xFF10 + c.digitValue());
    return s;
}

// Fare cell k at source row r after route setting at section 1, doubled at night.
QString expectedFare(const SourceStop &s, int k, bool night = false)
{
    // Cells count from 1 and the fare list from 0. A cell past the end of the list is expected to
    // hold 0, so a row with 12 fares still has an expectation for cell 40.
    const int v = k <= s.fares.size() ? s.fares[k - 1] : 0;
    // Only positive fares double: 320 becomes 640, while 0 and the special value -1 stay as they
    // are.
    return QString::number(night && v > 0 ? 2 * v : v);
}

// Blank means one single colour, whichever it is: each pixel is compared with the top left one.
// The test for an unlit display and the tests for a drawn picture can therefore share it.
bool blank(const QImage &image)
{
    // A null image has no pixel (0, 0) to read, so it has to be answered before the comparison
    // starts.
    if (image.isNull())
        return true;
    const QRgb first = image.pixel(0, 0);
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (image.pixel(x, y) != first)
                return false;
    return true;
}

} // namespace

// Adds nothing to Trip; it only gives the tests below their own suite name. Each test gets a new
// fixture object, so no test may count on a route set by another.
class TripTest : public Trip
{
};

TEST_F(TripTest, FirstRunSettingsArePickedUp)
{
    // Both paths are cleaned first, so a doubled or trailing slash in the setting does not count
    // as a difference.
    EXPECT_EQ(QDir::cleanPath(opt->Text2(0)->text()), QDir::cleanPath(m_dir.filePath(QStringLiteral("data/routes"))));
    EXPECT_EQ(prefixMode(), 0); // the built-in panel prints "次は" itself
    EXPECT_TRUE(opt->chkUseSeiriPrev->isChecked());
    EXPECT_TRUE(ctl->Check4->isChecked()); // the preview opens
    // InputPanel 0: the keypad is in front.
    EXPECT_TRUE(ctl->Frame1(1)->isVisible());
    EXPECT_EQ(ctl->InputPanel, 0);
    // No route is set yet, so there is nothing to step through; the forward button becomes enabled
    // with the first route.
    EXPECT_FALSE(ctl->Command2(1)->isEnabled());
}

TEST_F(TripTest, Route00021FromTheKeypadStepsForwardAndBack)
{
    const QList<SourceStop> src = readRouteSource(QStringLiteral("21"));
    ASSERT_GE(src.size(), 40);
    // Mode 1 puts "次は" in front of the name of each stop but the first. It is chosen before the
    // route is set, so every name of this trip is drawn under it.
    choosePrefixMode(1);
    TestSupport::MessageBoxRecorder boxes;
    setRouteByKeypad(QStringLiteral("00021"), QStringLiteral("1"));
    EXPECT_TRUE(boxes.texts().isEmpty()) << boxes.texts().join(QLatin1Char('|')).toStdString();
    EXPECT_EQ(ctl->Label2(0)->text(), QStringLiteral("00021"));
    EXPECT_EQ(Windows::ctl()->route().RouteNo, QStringLiteral("00021"));
    ASSERT_EQ(Windows::ctl()->route().StopCount, src.size());
    EXPECT_TRUE(ctl->Command2(1)->isEnabled());
    shoot(form, QStringLiteral("route21-stop1"));
    shoot(ctl, QStringLiteral("ctl-route21-stop1"));

    // The rows visited are 2, 3, 4, 5, 6, 5, 4, so the picture taken after the loop is that of
    // stop 4.
    const int plan[] = {1, 1, 1, 1, 1, 0, 0}; // forward five, back two
    int row = 1;
    for (int step : plan) {
        click(QStringLiteral("Command2(%1)").arg(step));
        row += step ? 1 : -1;
        SCOPED_TRACE(row);
        // CurStop counts from 0 and row from 1. This is fatal because a wrong row would make every
        // fare comparison below fail as well.
        ASSERT_EQ(Windows::ctl()->route().CurStop + 1, row);
        const SourceStop &s = src[row - 1];
        // All 40 cells are read, also those past the fares of this row, so a fare left over from
        // the stop before would be noticed.
        for (int k = 1; k <= 40; ++k)
            ASSERT_EQ(cell(k), expectedFare(s, k)) << "cell " << k;
        EXPECT_EQ(chimeiShown(), chimeiAs(s.name, 1));
    }
    shoot(form, QStringLiteral("route21-stop4"));
    // Back to the first stop: no "次は".
    for (; row > 1; --row)
        click(QStringLiteral("Command2(0)"));
    EXPECT_EQ(chimeiShown(), chimeiAs(src[0].name, 0));
    // Guards the check above: if both modes drew the same picture, a match with mode 0 would not
    // show that the prefix is gone.
    EXPECT_NE(chimeiAs(src[0].name, 0), chimeiAs(src[0].name, 1));
    // Every step sounded on S2, with the first run's step sound.
    const QStringList steps = sounds->opened(QStringLiteral("S2"));
    // Seven steps from the plan and three more from row 4 back to row 1. Setting the route must
    // not open a step sound, or the count would be higher.
    EXPECT_EQ(steps.size(), 7 + 3);
    for (const QString &file : steps)
        EXPECT_EQ(file, sourceRoot() + QStringLiteral("/data/sounds/step.wav"));
    EXPECT_TRUE(sounds->failures().isEmpty()) << sounds->failures().join(QLatin1Char('\n')).toStdString();
}

TEST_F(TripTest, TicketLabelsNumberTheCells)
{
    for (int k = 1; k <= 40; ++k)
        EXPECT_EQ(ticketLabel(k), fullWidth(k)) << k;
    EXPECT_FALSE(form->lblSeiriNum(1)->isHidden());
}

TEST_F(TripTest, LateNightDoublesTheFares)
{
    const QList<SourceStop> src = readRouteSource(QStringLiteral("21"));
    setRouteByKeypad(QStringLiteral("00021"), QStringLiteral("1"));
    // Ten steps lead from row 1 to row 11, which is src[10]. The step after switching to night
    // shows row 12, src[11], and the step back after switching off shows row 11 again at the plain
    // fares.
    for (int i = 0; i < 10; ++i)
        click(QStringLiteral("Command2(1)"));
    ctlChild<QCheckBox>(QStringLiteral("Check2"))->click();
    click(QStringLiteral("Command2(1)"));
    const SourceStop &s = src[11];
    // A fare of 320 has to read 640 here, while cells with 0 or -1 keep their value.
    for (int k = 1; k <= 40; ++k)
        ASSERT_EQ(cell(k), expectedFare(s, k, true)) << "cell " << k;
    ctlChild<QCheckBox>(QStringLiteral("Check2"))->click();
    click(QStringLiteral("Command2(0)"));
    for (int k = 1; k <= 40; ++k)
        ASSERT_EQ(cell(k), expectedFare(src[10], k)) << "cell " << k;
}

TEST_F(TripTest, ClearDisplayBlanksAndRestores)
{
    const QList<SourceStop> src = readRouteSource(QStringLiteral("21"));
    setRouteByKeypad(QStringLiteral("00021"), QStringLiteral("1"));
    click(QStringLiteral("Command2(1)"));
    click(QStringLiteral("Command2(1)"));
    // Kept so that the name after restoring can be compared pixel by pixel with the one before
    // clearing.
    const QImage name = chimeiShown();
    click(QStringLiteral("Check1"));
    EXPECT_NE(chimeiShown(), name);
    EXPECT_TRUE(blank(chimeiShown()));
    // The pixels are counted instead of reading the cell's value, since a cleared cell may still
    // hold its fare.
    for (int k = 1; k <= 40; ++k)
        EXPECT_EQ(litPixels(k), 0) << k;
    // While the display is cleared the trip cannot be stepped, so the restored name and fares are
    // still those of row 3.
    EXPECT_FALSE(ctl->Command2(1)->isEnabled());
    shoot(form, QStringLiteral("cleared"));
    click(QStringLiteral("Check1"));
    EXPECT_TRUE(ctl->Command2(1)->isEnabled());
    EXPECT_EQ(chimeiShown(), name);
    EXPECT_EQ(cell(1), expectedFare(src[2], 1));
    // The right value is not enough, the digits must be lit again too. This relies on the first
    // fare of row 3 not being 0, which would light nothing.
    EXPECT_GT(litPixels(1), 0);
}

TEST_F(TripTest, BacklightSwitchesThePanelAndTheLabels)
{
    setRouteByKeypad(QStringLiteral("00021"), QStringLiteral("1"));
    QList<QImage> panels;
    QList<QColor> labels;
    // One pass per backlight state collects the panel and the label colour; the comparisons
    // between states follow once all three are there.
    for (int k = 0; k < 3; ++k) {
        click(QStringLiteral("Option4(%1)").arg(k));
        EXPECT_TRUE(ctl->Option4(k)->isChecked());
        panels << form->panelPicture();
        labels << form->lblSeiriNum(1)->palette().color(QPalette::WindowText);
        EXPECT_FALSE(blank(panels.last()));
        shoot(form, QStringLiteral("backlight-%1").arg(k));
    }
    // The built-in panel serves all three states; the ticket numbers change colour.
    EXPECT_EQ(panels[0], panels[1]);
    EXPECT_EQ(panels[1], panels[2]);
    EXPECT_NE(labels[0], labels[1]);
    for (int k = 0; k < 3; ++k) {
        // The colour is packed with red in the lowest byte, then green, then blue: 0x0000FF is
        // pure red and 0xFF0000 pure blue. Passing it to QColor as one number would swap red and
        // blue.
        const int bgr = frmOption::backColor(opt->Command5(k));
        EXPECT_EQ(labels[k], QColor(bgr & 0xFF, (bgr >> 8) & 0xFF, (bgr >> 16) & 0xFF)) << k;
    }
}

TEST_F(TripTest, AnnouncementStepsTheDisplayWhenTheEntrySaysSo)
{
    setRouteByKeypad(QStringLiteral("00021"), QStringLiteral("1"));
    // The test presses "next" four times and so needs a list longer than that; an empty list would
    // also make the step flags meaningless.
    ASSERT_GT(Windows::ctl()->tape().AnnounceCount(), 10);
    ASSERT_TRUE(ctl->grpM_Tape->isEnabled());
    // Setting the route may already have opened sounds on S3, so only the growth from here on is
    // counted.
    const qsizetype chimesBefore = sounds->opened(QStringLiteral("S3")).size();
    for (int i = 1; i <= 4; ++i) {
        const int stopBefore = Windows::ctl()->route().CurStop;
        ctl->cmdTapeNext->click();
        EXPECT_EQ(Windows::ctl()->tape().AnnounceIndex(), i);
        // Fatal, because the next line calls through this pointer.
        ASSERT_NE(Windows::ctl()->tape().Engine(), nullptr);
        EXPECT_NE(Windows::ctl()->tape().Engine()->State(), SpeechEngine::SpeechFailed) << i;
        // An announcement moves the display by one stop only when its step flag is 1; with another
        // flag it is spoken and the stop stays.
        EXPECT_EQ(Windows::ctl()->route().CurStop - stopBefore, Windows::ctl()->tape().StepFlag(i) == 1 ? 1 : 0) << i;
    }
    // Three stops after four announcements: exactly one of the first four does not step.
    EXPECT_EQ(Windows::ctl()->route().CurStop, 3);
    EXPECT_GT(sounds->opened(QStringLiteral("S3")).size(), chimesBefore);
    // Going back takes the announcement index from 4 to 3.
    ctl->cmdTapeBack->click();
    EXPECT_EQ(Windows::ctl()->tape().AnnounceIndex(), 3);
    ctl->cmdTapeStop->click();
    EXPECT_TRUE(sounds->failures().isEmpty()) << sounds->failures().join(QLatin1Char('\n')).toStdString();
}

TEST_F(TripTest, TicketPreviewIsDrawnAndFollowsTheStop)
{
    // The preview has to be open, otherwise the pictures compared below would not be those the
    // operator sees.
    ASSERT_TRUE(ctl->picSeirikenPrev->isVisible());
    setRouteByKeypad(QStringLiteral("00021"), QStringLiteral("1"));
    const QImage first = ctl->picSeirikenPrev->image().toImage();
    EXPECT_FALSE(blank(first));
    shoot(ctl, QStringLiteral("ctl-preview-stop1"));
    click(QStringLiteral("Command2(1)"));
    click(QStringLiteral("Command2(1)"));
    const QImage third = ctl->picSeirikenPrev->image().toImage();
    EXPECT_FALSE(blank(third));
    EXPECT_NE(first, third);
    shoot(ctl, QStringLiteral("ctl-preview-stop3"));
}

TEST_F(TripTest, VersionBoxNamesTheProgramAndThisYear)
{
    QString text;
    // Set up before the click, because the click comes back only after the box has been closed.
    // Anything other than a message box is closed too, so that an unexpected window cannot hold
    // the test.
    TestSupport::whenModalAppears([&](QWidget *w) {
        if (auto *box = qobject_cast<QMessageBox *>(w)) {
            text = box->text();
            box->accept();
        } else {
            w->close();
        }
    });
    click(QStringLiteral("Command8"));
    EXPECT_TRUE(text.contains(QStringLiteral("ved4"))) << text.toStdString();
    EXPECT_TRUE(text.contains(QString::number(QDate::currentDate().year())));
    EXPECT_TRUE(ctl->isEnabled());
}

TEST_F(TripTest, OptionsRoundTripKeepsTheTrip)
{
    const QList<SourceStop> src = readRouteSource(QStringLiteral("21"));
    setRouteByKeypad(QStringLiteral("00021"), QStringLiteral("1"));
    click(QStringLiteral("Command2(1)"));
    const QImage name = chimeiShown();
    bool shown = false;
    TestSupport::whenModalAppears([&](QWidget *w) {
        // The window that appears must be the options window itself and not, for example, an error
        // message.
        shown = w == reinterpret_cast<QWidget *>(opt);
        shoot(w, QStringLiteral("options"));
        auto *ok = findUnder<QPushButton>(w, QStringLiteral("Command4"));
        // Without an OK button the window is closed instead; leaving it open would keep the click
        // below from returning.
        if (ok)
            ok->click();
        else
            w->close();
    });
    click(QStringLiteral("Command4"));
    EXPECT_TRUE(shown);
    EXPECT_FALSE(reinterpret_cast<QWidget *>(opt)->isVisible());
    EXPECT_TRUE(ctl->isEnabled());
    EXPECT_TRUE(form->isEnabled());
    // OK with nothing changed must leave the picture exactly as it was, and the next step must go
    // on from row 2 to row 3.
    EXPECT_EQ(chimeiShown(), name);
    EXPECT_EQ(chimeiShown(), chimeiAs(src[1].name, prefixMode()));
    EXPECT_EQ(cell(1), expectedFare(src[1], 1));
    click(QStringLiteral("Command2(1)"));
    EXPECT_EQ(cell(2), expectedFare(src[2], 2));
}

TEST_F(TripTest, ConfirmedCloseWritesTheSettingsAndARestartRestoresThem)
{
    // The file as the first run left it, to show later that closing has rewritten it.
    const QByteArray firstRun = TestSupport::readAll(settingsFile());
    choosePrefixMode(1);
    click(QStringLiteral("Option4(2)"));
    ctlChild<QCheckBox>(QStringLiteral("Check2"))->click();
    ctl->HScroll1(0)->setValue(700);
    ctl->Frame1_DblClick(1); // keypad behind: the lists come in front
    {
        // Answers the question about closing with Yes. The block ends the recorder before the
        // restart, so it cannot answer anything the new windows ask.
        TestSupport::MessageBoxRecorder boxes(QMessageBox::Yes);
        ctl->close();
        ASSERT_EQ(boxes.requests().size(), 1);
    }
    // The end of the program is counted here and not carried out, which lets the test go on to a
    // restart in the same process.
    EXPECT_EQ(endCalls, 1);
    EXPECT_NE(TestSupport::readAll(settingsFile()), firstRun);
    // The windows are taken down and opened again, so the values checked below have to come back
    // through the saved settings. From here on ctl and form are the reopened windows.
    stop();

    start();
    EXPECT_TRUE(ctl->Option4(0)->isChecked()); // the backlight is not kept: OFF at every start
    EXPECT_TRUE(ctl->Check2->isChecked());
    EXPECT_EQ(ctl->HScroll1(0)->value(), 700);
    EXPECT_EQ(ctl->Label1(0)->text(), QStringLiteral("700"));
    EXPECT_EQ(ctl->InputPanel, 1);
    EXPECT_TRUE(ctl->Check4->isChecked());
    EXPECT_EQ(prefixMode(), 1);
    // The restored backlight is what the panel shows.
    const QImage restored = form->panelPicture();
    click(QStringLiteral("Option4(2)"));
    EXPECT_EQ(form->panelPicture(), restored);
}

// Route 7 exercises the display: names of 1 to 12 characters, half-width text, fares -1 and 0.
TEST_F(TripTest, Route7ShowsShortNamesSpreadLongNamesScrollingAndItsZeroes)
{
    const QList<SourceStop> src = readRouteSource(QStringLiteral("7"));
    ASSERT_EQ(src.size(), 12);
    choosePrefixMode(1);
    setRouteByKeypad(QStringLiteral("7"), QStringLiteral("1"));
    ASSERT_EQ(Windows::ctl()->route().StopCount, 12);
    // One-character name, spread: no scroll cycle.
    EXPECT_FALSE(form->ChimeiCtl->isScrolling());
    EXPECT_EQ(chimeiShown(), chimeiAs(src[0].name, 0));

    bool scrolled = false;
    int scrolledAt = 0;
    // Steps forward until the first name that scrolls and leaves the loop there. Every row before
    // it must show its fares and a standing name.
    for (int row = 2; row <= 12; ++row) {
        // A long name scrolls inside the step; a step back from inside the cycle ends it.
        ChimeiTest::VirtualClock clock;
        bool sawCycle = false;
        // Runs inside the click below, which does not return while the name scrolls. The nested
        // step back replaces the long name and so lets the click finish.
        clock.onFrame = [&] {
            if (form->ChimeiCtl->isScrolling() && !sawCycle) {
                // Set before the picture and the step back, so that later frames of the same cycle
                // do not step back again.
                sawCycle = true;
                shoot(form, QStringLiteral("route7-scroll-%1").arg(row));
                ctl->Command2_Click(0);
            }
        };
        click(QStringLiteral("Command2(1)"));
        if (sawCycle) {
            scrolled = true;
            scrolledAt = row;
            break;
        }
        SCOPED_TRACE(row);
        const SourceStop &s = src[row - 1];
        for (int k = 1; k <= 12; ++k)
            ASSERT_EQ(cell(k), expectedFare(s, k)) << "cell " << k;
        // -1 shows with the minus (zero mode 0), 0 shows nothing lit.
        for (int k = 1; k <= 12; ++k) {
            // Same rule as expectedFare, kept as a number because the lit pixels depend on the
            // value: 0 must be dark, anything else must light something.
            const int v = k <= s.fares.size() ? s.fares[k - 1] : 0;
            ASSERT_EQ(form->Degit(k)->ZeroMode(), 0);
            if (v == 0)
                EXPECT_EQ(litPixels(k), 0) << "cell " << k;
            else
                EXPECT_GT(litPixels(k), 0) << "cell " << k;
            if (v == -1) {
                EXPECT_EQ(shown(k).trimmed(), QStringLiteral("-1"));
            }
        }
        EXPECT_EQ(chimeiShown(), chimeiAs(s.name, 1)) << s.name.toStdString();
    }
    ASSERT_TRUE(scrolled);
    // The first scrolling name is the first one longer than the display with "次は" in front.
    EXPECT_GE(src[scrolledAt - 1].name.size(), 8);
    // One step forward and one back: if the name of row 9 scrolls, the trip stands at row 8 again,
    // so CurStop + 1 is 8.
    EXPECT_EQ(Windows::ctl()->route().CurStop + 1, scrolledAt - 1);
    EXPECT_FALSE(form->ChimeiCtl->isScrolling());
}

TEST_F(TripTest, Route310TheImportedRouteRunsToItsEnd)
{
    TestSupport::MessageBoxRecorder boxes;
    setRouteByKeypad(QStringLiteral("310"), QStringLiteral("1"));
    EXPECT_TRUE(boxes.texts().isEmpty());
    // With 39 stops the last CurStop is 38, the limit used in both loops below.
    ASSERT_EQ(Windows::ctl()->route().StopCount, 39);
    EXPECT_GT(Windows::ctl()->tape().AnnounceCount(), 0);
    ChimeiTest::VirtualClock clock;
    // Long names scroll inside the step: the next step is clicked from inside the cycle.
    clock.onFrame = [&] {
        if (!form->ChimeiCtl->isScrolling())
            return;
        // A step from inside the cycle ends it by showing the next name. At the last stop there is
        // no next name, so a short one is put in its place; otherwise the outer click would never
        // return.
        if (Windows::ctl()->route().CurStop < 38)
            ctl->Command2_Click(1);
        else
            form->ChimeiCtl->SetChimei(QStringLiteral("止")); // the last name would scroll on
    };
    // One click here can carry the trip over several long names through the nested steps, so the
    // loop watches CurStop and does not count clicks.
    while (Windows::ctl()->route().CurStop < 38)
        click(QStringLiteral("Command2(1)"));
    clock.onFrame = {};
    EXPECT_EQ(Windows::ctl()->route().CurStop, 38);
    const QString last = cell(1);
    // Another step at the last stop must change neither the stop nor the fares.
    click(QStringLiteral("Command2(1)"));
    EXPECT_EQ(Windows::ctl()->route().CurStop, 38);
    EXPECT_EQ(cell(1), last);
    shoot(form, QStringLiteral("route310-end"));
}

TEST_F(TripTest, EverySampleRouteLoadsWithItsAnnouncements)
{
    // The number as typed and the number of its source differ for one route: "00021" is entered
    // with its leading zeroes, but its source is found under "21".
    const struct
    {
        QString entered;
        QString source;
    } routes[] = {{QStringLiteral("3"), QStringLiteral("3")},
                  {QStringLiteral("00021"), QStringLiteral("21")},
                  {QStringLiteral("7"), QStringLiteral("7")},
                  {QStringLiteral("12"), QStringLiteral("12")}};
    for (const auto &r : routes) {
        SCOPED_TRACE(r.entered.toStdString());
        TestSupport::MessageBoxRecorder boxes;
        // The first name of a route may be a scrolling one and would hold the call, so the cycle
        // is ended from inside it.
        endingScroll([&] { setRouteByKeypad(r.entered, QStringLiteral("1")); });
        EXPECT_TRUE(boxes.texts().isEmpty()) << boxes.texts().join(QLatin1Char('|')).toStdString();
        EXPECT_EQ(Windows::ctl()->route().StopCount, readRouteSource(r.source).size());
        EXPECT_GT(Windows::ctl()->tape().AnnounceCount(), 0);
        EXPECT_TRUE(ctl->grpM_Tape->isEnabled());
    }
    EXPECT_TRUE(sounds->failures().isEmpty()) << sounds->failures().join(QLatin1Char('\n')).toStdString();
}

TEST_F(TripTest, OptionsChangedInTheDialogShowOnTheUnit)
{
    const QList<SourceStop> src = readRouteSource(QStringLiteral("21"));
    setRouteByKeypad(QStringLiteral("00021"), QStringLiteral("1"));
    click(QStringLiteral("Command2(1)"));
    TestSupport::whenModalAppears([&](QWidget *w) {
        findUnder<QComboBox>(w, QStringLiteral("Combo6"))->setCurrentIndex(0); // no "次は"
        findUnder<QComboBox>(w, QStringLiteral("Combo2"))->setCurrentIndex(5); // "無 券", then 2, 3, …
        auto *pad = findUnder<QCheckBox>(w, QStringLiteral("Check2"));
        // Clicked only when off, so that padding is on afterwards whatever the setting was before.
        if (!pad->isChecked())
            pad->click();
        findUnder<QPushButton>(w, QStringLiteral("Command4"))->click();
    });
    click(QStringLiteral("Command4"));
    // Checked before any further step: closing the dialog must redraw the current name by itself.
    EXPECT_EQ(chimeiShown(), chimeiAs(src[1].name, 0));
    EXPECT_EQ(ticketLabel(1), QStringLiteral("無 券"));
    // Padding fills one digit up to two, so 2 becomes "０２" while 12 keeps its two digits.
    EXPECT_EQ(ticketLabel(2), QStringLiteral("０２"));
    EXPECT_EQ(ticketLabel(12), QStringLiteral("１２"));
    click(QStringLiteral("Command2(1)"));
    EXPECT_EQ(chimeiShown(), chimeiAs(src[2].name, 0));
}

TEST_F(TripTest, PluginChosenInTheOptionsFillsTheCompaniesAndDrawsTheTicket)
{
    const QString plugin = sourceRoot() + QStringLiteral("/data/plugins/barcode-company.4SP");
    setRouteByKeypad(QStringLiteral("00021"), QStringLiteral("1"));
    click(QStringLiteral("Command2(1)"));
    const QImage before = ctl->picSeirikenPrev->image().toImage();
    TestSupport::whenModalAppears([&](QWidget *w) {
        // The handler for the file chooser is set up inside the one for the options window, since
        // the chooser opens only with the Command1 click below and holds that click until it
        // closes.
        TestSupport::whenModalAppears([&](QWidget *files) {
            auto *dialog = qobject_cast<QFileDialog *>(files);
            ASSERT_NE(dialog, nullptr);
            // The chooser opens at the current plug-in, which its folder view may select once it
            // has loaded (in the background): the choice replaces that selection, and is typed
            // into the name field, since selectFile alone may not have taken before OK.
            dialog->selectFile(plugin);
            auto *name = dialog->findChild<QLineEdit *>(QStringLiteral("fileNameEdit"));
            ASSERT_NE(name, nullptr);
            name->setText(plugin);
            // QFileDialog declares accept() as protected, while in QDialog it is public. The call
            // is virtual, so the file dialog's own version still runs.
            static_cast<QDialog *>(dialog)->accept();
            // The dialog stays open when it does not take the name. Rejecting it then lets the
            // test go on and fail at the path comparison instead of hanging.
            if (dialog->isVisible())
                dialog->reject();
        });
        findUnder<QPushButton>(w, QStringLiteral("Command1"))->click();
        EXPECT_EQ(findUnder<QLineEdit>(w, QStringLiteral("txtSeiriPlgDir"))->text(), plugin);
        findUnder<QPushButton>(w, QStringLiteral("Command4"))->click();
    });
    click(QStringLiteral("Command4"));
    ASSERT_EQ(opt->txtSeiriPlgDir->text(), plugin);
    // Index 1 is chosen below, so the plug-in must have filled in at least one entry after the
    // first.
    ASSERT_GT(ctl->Combo1->count(), 1);
    click(QStringLiteral("Command2(1)"));
    const QImage noCompany = ctl->picSeirikenPrev->image().toImage();
    EXPECT_FALSE(blank(noCompany));
    EXPECT_NE(noCompany, before);
    ctl->Combo1->setCurrentIndex(1);
    // Back and forward again returns to row 3, so the ticket is drawn anew for the same stop and
    // any difference from noCompany comes from the company alone.
    click(QStringLiteral("Command2(0)"));
    click(QStringLiteral("Command2(1)"));
    const QImage company = ctl->picSeirikenPrev->image().toImage();
    EXPECT_NE(company, noCompany);
    shoot(ctl, QStringLiteral("ctl-barcode-company"));
}

// "送り" alone carries a whole trip: every announcement that steps names the stop then shown.
TEST_F(TripTest, AnnouncementsAloneCarryEverySampleTrip)
{
    // Quick scrolling without the pause between cycles, as the operator can set on the panel.
    ctl->HScroll1(1)->setValue(0);
    ctl->HScroll1(0)->setValue(2000);
    for (const QString &route : {QStringLiteral("3"), QStringLiteral("00021"), QStringLiteral("7"),
                                 QStringLiteral("12"), QStringLiteral("310")}) {
        SCOPED_TRACE(route.toStdString());
        endingScroll([&] { setRouteByKeypad(route, QStringLiteral("1")); });
        ASSERT_GT(Windows::ctl()->tape().AnnounceCount(), 0);
        QStringList mismatches;
        // The clock moves below while no name scrolls, and frame by frame inside a cycle.
        ChimeiTest::VirtualClock clock;
        // True while a click is posted but has not run yet, so that at most one is waiting at a
        // time.
        bool pending = false;
        bool done = false;
        // Called both from the loop below and from the frames of a scrolling name. Each call
        // checks the announcement just made and then posts the next one, until the list is used
        // up.
        const auto tick = [&] {
            // A trip that never ends gives up after an hour.
            if (clock.nowMs() > 3'600'000)
                done = true;
            if (done) {
                // The last name may scroll on, also when it is drawn again on the way out.
                if (form->ChimeiCtl->isScrolling())
                    form->ChimeiCtl->SetChimei(QStringLiteral("止"));
                return;
            }
            // Until the posted click has run, the index is still that of an announcement already
            // checked; going on would record its mismatch twice and post a second click.
            if (pending)
                return;
            // The index counts the announcements made, so 0 means none yet and the current one is
            // at i - 1 in the list.
            const int i = Windows::ctl()->tape().AnnounceIndex();
            if (i > 0 && Windows::ctl()->tape().StepFlag(i) == 1) {
                const QString text = Windows::ctl()->tape().AnnounceList()[i - 1].Text;
                // FareTable counts stops from 1 and CurStop from 0: CurStop 4 is entry 5.
                const QString name =
                    Windows::ctl()->route().FareTable(qint16(Windows::ctl()->route().CurStop + 1)).Chimei;
                // Only texts that begin with "次は" are expected to name the stop; other
                // announcements may step the display without naming it.
                if (text.startsWith(QStringLiteral("次は")) && !text.contains(name))
                    mismatches << QStringLiteral("%1: \"%2\" at %3").arg(i).arg(text, name);
            }
            if (i >= Windows::ctl()->tape().AnnounceCount()) {
                done = true;
                return;
            }
            // Posted, so that it can run inside the scroll cycle of the click before.
            pending = true;
            QMetaObject::invokeMethod(
                ctl,
                [&] {
                    // Cleared before the click, because the click may show a scrolling name and
                    // not return for a while. The ticks inside that cycle must be free to post the
                    // next click, which is what ends the cycle.
                    pending = false;
                    ctl->cmdTapeNext->click();
                },
                Qt::QueuedConnection);
        };
        clock.onFrame = tick;
        while (!done) {
            tick();
            // Moves the virtual time, so the limit of an hour is reached after at most 240,000
            // rounds of 15 ms, without waiting for real.
            clock.sleep(15ms);
            // Delivers the posted click when no name is scrolling; without it pending would stay
            // true and the trip would stand still.
            QCoreApplication::processEvents();
        }
        clock.onFrame = {};
        EXPECT_EQ(Windows::ctl()->tape().AnnounceIndex(), Windows::ctl()->tape().AnnounceCount());
        EXPECT_TRUE(mismatches.isEmpty()) << mismatches.join(QLatin1Char('\n')).toStdString();
        // Steps and announcements must run out together: a route of 39 stops has to end at CurStop
        // 38.
        EXPECT_EQ(Windows::ctl()->route().CurStop, Windows::ctl()->route().StopCount - 1)
            << "the announcements end before the last stop";
    }
    EXPECT_TRUE(sounds->failures().isEmpty()) << sounds->failures().join(QLatin1Char('\n')).toStdString();
}

// A step that runs while the stop-name display is about to draw the previous step's name (its
// own yield before drawing): the older name must not come back, nor scroll, over the newer one.
TEST_F(TripTest, StepInsideTheNameDrawingLeavesTheNameOfTheFaresShown)
{
    const QList<SourceStop> src = readRouteSource(QStringLiteral("7"));
    choosePrefixMode(1);
    // Starts at section 8 so that the next step forward goes to row 9, whose long name would
    // scroll if it were drawn late.
    setRouteByKeypad(QStringLiteral("7"), QStringLiteral("8"));
    ASSERT_EQ(Windows::ctl()->route().CurStop + 1, 8); // "県庁丨市役所": fits
    ASSERT_FALSE(form->ChimeiCtl->isScrolling());
    // Posted twice: the first runs in the display update's own yield, the second, the step back,
    // in the stop-name display's yield before it draws row 9's long name.
    QMetaObject::invokeMethod(
        ctl,
        [this] {
            QMetaObject::invokeMethod(
                ctl, [this] { ctl->Command2_Click(0); }, Qt::QueuedConnection);
        },
        Qt::QueuedConnection);
    // A cycle that starts is seen at its first frame.
    ChimeiTest::VirtualClock clock;
    bool scrolledStale = false;
    clock.onFrame = [&] {
        if (form->ChimeiCtl->isScrolling() && !scrolledStale) {
            // Noted once, then the cycle is ended with a short name so that the click can return
            // and the failure be reported.
            scrolledStale = true;
            shoot(form, QStringLiteral("stale-name"));
            form->ChimeiCtl->SetChimei(QStringLiteral("止"));
        }
    };
    click(QStringLiteral("Command2(1)"));
    // The click goes forward to row 9 and the posted step goes back, so the trip ends where it
    // began.
    EXPECT_EQ(Windows::ctl()->route().CurStop + 1, 8);
    // Begins at cell 8 because setting the route at section 8 leaves the cells below the section
    // at zero, whatever the source says.
    for (int k = 8; k <= 12; ++k)
        EXPECT_EQ(cell(k), expectedFare(src[7], k)) << k;
    EXPECT_FALSE(scrolledStale) << "row 9's name scrolls over row 8's fares";
    // After a stale cycle the display shows the stopping character, so comparing the name would
    // only report the same failure again.
    if (!scrolledStale) {
        EXPECT_EQ(chimeiShown(), chimeiAs(src[7].name, 1));
    }
}

TEST_F(TripTest, ClosingWhileANameScrollsWritesTheSettingsAndEnds)
{
    TestSupport::MessageBoxRecorder boxes(QMessageBox::Yes);
    bool closedInside = false;
    ChimeiTest::VirtualClock clock;
    // Set up before the route, because the name at section 9 already scrolls while the route is
    // being set.
    clock.onFrame = [&] {
        if (!form->ChimeiCtl->isScrolling() || closedInside)
            return;
        // Removed first, so that finding the file at the end proves that this close wrote it.
        QFile::remove(settingsFile());
        ctl->close(); // the close box
        closedInside = true;
        // The exit seam does not end the process: stop the cycle as its end would.
        form->ChimeiCtl->SetChimei(QStringLiteral("止"));
    };
    choosePrefixMode(1);
    setRouteByKeypad(QStringLiteral("7"), QStringLiteral("9")); // "次は国際展示場正門前" scrolls at once
    EXPECT_TRUE(closedInside);
    EXPECT_EQ(boxes.requests().size(), 1);
    EXPECT_EQ(endCalls, 1);
    EXPECT_TRUE(QFile::exists(settingsFile()));
    EXPECT_FALSE(ctl->isVisible());
    EXPECT_FALSE(form->isVisible());
}

TEST_F(TripTest, RestartKeepsTheWindowPlacesAndTheListPanelSetsTheRoute)
{
    form->move(120, 40);
    ctl->move(150, 600);
    ctl->Frame1_DblClick(1); // keypad behind
    // The places are read back after the move, not taken from the numbers above, since the window
    // system may put a window somewhere else.
    const QPoint formAt = form->frameGeometry().topLeft();
    const QPoint ctlAt = ctl->frameGeometry().topLeft();
    {
        TestSupport::MessageBoxRecorder boxes(QMessageBox::Yes);
        // The question before closing is called directly and answered with Yes; it must agree to
        // the close before the restart can show what was saved.
        ASSERT_TRUE(ctl->queryUnload());
    }
    stop();
    start();
    EXPECT_EQ(form->frameGeometry().topLeft(), formAt);
    EXPECT_EQ(ctl->frameGeometry().topLeft(), ctlAt);

    choosePrefixMode(1);
    // The lists are in front: route 00021, section 002, chosen digit by digit.
    const QList<SourceStop> src = readRouteSource(QStringLiteral("21"));
    const QString route = QStringLiteral("00021"), section = QStringLiteral("002");
    // Each list holds one digit, and the row number equals the digit: "00021" picks row 2 in the
    // fourth list and row 1 in the fifth, "002" picks row 2 in the third section list.
    for (int i = 0; i < 5; ++i)
        ctl->List2(i)->setCurrentRow(route.at(i).digitValue());
    for (int i = 0; i < 3; ++i)
        ctl->List3(i)->setCurrentRow(section.at(i).digitValue());
    TestSupport::MessageBoxRecorder boxes;
    click(QStringLiteral("Command1(0)"));
    EXPECT_TRUE(boxes.texts().isEmpty()) << boxes.texts().join(QLatin1Char('|')).toStdString();
    EXPECT_EQ(Windows::ctl()->route().RouteNo, route);
    EXPECT_EQ(Windows::ctl()->route().StartSection, 2);
    // Section 2 is the second stop, so the trip starts at CurStop 1 and not at the first stop.
    EXPECT_EQ(Windows::ctl()->route().CurStop, 1);
    EXPECT_EQ(cell(1), QStringLiteral("0")); // below the section: route setting's zero
    EXPECT_EQ(cell(2), expectedFare(src[1], 2));
    EXPECT_EQ(chimeiShown(), chimeiAs(src[1].name, 1)); // a later section shows "次は" at once
}

TEST_F(TripTest, UserPanelPicturesOfTheSamplesShowPerBacklightState)
{
    const QString panels = sourceRoot() + QStringLiteral("/data/panels/");
    // Taken before the options change, as the picture that the state without a file must fall back
    // to.
    const QImage builtIn = form->panelPicture();
    TestSupport::whenModalAppears([&](QWidget *w) {
        findUnder<QRadioButton>(w, QStringLiteral("Option3(1)"))->click();
        findUnder<QRadioButton>(w, QStringLiteral("Option3(6)"))->click();
        findUnder<QLineEdit>(w, QStringLiteral("txtSelectPanel(0)"))
            ->setText(panels + QStringLiteral("panel-navy.bmp"));
        findUnder<QRadioButton>(w, QStringLiteral("Option3(2)"))->click();
        findUnder<QLineEdit>(w, QStringLiteral("txtSelectPanel(1)"))
            ->setText(panels + QStringLiteral("panel-silver.jpg"));
        findUnder<QPushButton>(w, QStringLiteral("Command4"))->click();
    });
    TestSupport::MessageBoxRecorder boxes;
    click(QStringLiteral("Command4"));
    const struct
    {
        int state;
        // State 2 is given no file and so expects the built-in panel. It comes last, after both
        // user pictures, so a picture left over from another state would show.
        QString file;
    } cases[] = {{1, QStringLiteral("panel-silver.jpg")}, {0, QStringLiteral("panel-navy.bmp")}, {2, QString()}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.state);
        click(QStringLiteral("Option4(%1)").arg(c.state));
        const QImage shown = form->panelPicture();
        shoot(form, QStringLiteral("user-panel-%1").arg(c.state));
        if (c.file.isEmpty()) {
            EXPECT_EQ(shown, builtIn);
            continue;
        }
        QImage expected(panels + c.file);
        ASSERT_FALSE(expected.isNull()) << c.file.toStdString();
        EXPECT_NE(shown, builtIn);
        // The picture from the top left at its own size.
        const QPoint probe(expected.width() / 2, expected.height() / 3);
        // The file is converted to the panel's pixel format first, so that both colours have gone
        // through the same rounding.
        EXPECT_EQ(shown.pixelColor(probe).rgb(), expected.convertToFormat(shown.format()).pixelColor(probe).rgb());
    }
    EXPECT_TRUE(boxes.texts().isEmpty()) << boxes.texts().join(QLatin1Char('|')).toStdString();
}

TEST_F(TripTest, ZeroModeChosenOnACellShowsOnAllAndSurvivesARestart)
{
    const QList<SourceStop> src = readRouteSource(QStringLiteral("7"));
    const SourceStop &s = src[4]; // "ＪＲ中央駅": 320, -1, 240, 200, 0, …
    ASSERT_EQ(s.fares[1], -1);
    ASSERT_EQ(s.fares[4], 0);
    // Used before and after the restart: sets the route at its first stop and takes four steps, to
    // row 5 with both a -1 and a 0 among its fares.
    auto toRow5 = [&] {
        setRouteByKeypad(QStringLiteral("7"), QStringLiteral("1"));
        for (int i = 0; i < 4; ++i)
            click(QStringLiteral("Command2(1)"));
    };
    toRow5();
    // The operator double-clicks a fare cell and picks "-1 は「0」と表示し、0 は何も表示しない".
    TestSupport::whenModalAppears([&](QWidget *w) {
        findUnder<QRadioButton>(w, QStringLiteral("ZeroMode(2)"))->click();
        qobject_cast<QDialog *>(w)->accept();
    });
    // Any cell would do; the choice made on cell 7 must reach all 40.
    QWidget *cellWidget = form->Degit(7);
    const QPointF at(cellWidget->width() / 2.0, cellWidget->height() / 2.0);
    QMouseEvent press(QEvent::MouseButtonPress, at, cellWidget->mapToGlobal(at), Qt::LeftButton, Qt::LeftButton,
                      Qt::NoModifier);
    QMouseEvent release(QEvent::MouseButtonRelease, at, cellWidget->mapToGlobal(at), Qt::LeftButton, Qt::NoButton,
                        Qt::NoModifier);
    QMouseEvent dbl(QEvent::MouseButtonDblClick, at, cellWidget->mapToGlobal(at), Qt::LeftButton, Qt::LeftButton,
                    Qt::NoModifier);
    // The whole sequence of a real double click is sent, in order. sendEvent delivers at once, so
    // the dialog has been answered by the handler above when the last call returns.
    QApplication::sendEvent(cellWidget, &press);
    QApplication::sendEvent(cellWidget, &release);
    QApplication::sendEvent(cellWidget, &dbl);
    for (int k = 1; k <= 40; ++k)
        ASSERT_EQ(form->Degit(k)->ZeroMode(), 2) << k;

    auto check = [&] {
        ASSERT_EQ(Windows::ctl()->route().CurStop + 1, 5);
        for (int k = 1; k <= 12; ++k) {
            SCOPED_TRACE(k);
            // Read without a range check, so row 5 must have a fare for each of the 12 cells.
            const int v = s.fares[k - 1];
            // The cell keeps its value -1 in this mode; only what it displays changes to "0", so
            // value and display are checked separately.
            EXPECT_EQ(cell(k), QString::number(v));
            if (v == -1) {
                EXPECT_EQ(shown(k).trimmed(), QStringLiteral("0"));
            }
            if (v == 0)
                EXPECT_EQ(litPixels(k), 0);
            else
                EXPECT_GT(litPixels(k), 0);
        }
    };
    check(); // redrawn at once with the same values
    {
        TestSupport::MessageBoxRecorder boxes(QMessageBox::Yes);
        ASSERT_TRUE(ctl->queryUnload());
    }
    stop();
    start();
    // The last cell is checked before any route is set, so the mode must come from the start
    // itself and not from a redraw.
    EXPECT_EQ(form->Degit(40)->ZeroMode(), 2);
    toRow5();
    check();
}
