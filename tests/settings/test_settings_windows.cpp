// SPDX-License-Identifier: MIT
// The settings file against the running program: start-up builds the three windows, then a file
// is read into them and written back from them.
#include <gtest/gtest.h>

#include "app/IniFileWindows.h"
#include "app/Windows.h"
#include "base/Sjis.h"
#include "base/Twips.h"
#include "common/ProgramTest.h"
#include "common/TableRows.h"
#include "common/TestSupport.h"
#include "core/Form1.h"
#include "core/frmCtl.h"
#include "display/ChimeiCtl_C2.h"
#include "display/V_Edavo.h"
#include "settings/frmOption.h"
#include "settings/mdlIniIoEx.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGroupBox>
#include <QGuiApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QScrollBar>
#include <QTemporaryDir>

namespace {

using namespace mdlIniIoEx;

// A record every control can hold, with values away from the defaults, so a field that does not
// reach its control (or comes back from another one) shows in the bytes.
SettingsRecord storedRecord()
{
    // The fallback values come first, so a field that is not set below keeps its default. The
    // three values passed in are the ones that depend on the run: the date and the panel's left
    // and top.
    SettingsRecord r = SettingsCodec::defaults({QStringLiteral("2009/01/05"), 0, 0});
    OptionInfo &o = r.Option;
    int n = 0;
    // Each string field gets its own numbered path, so two swapped fields would differ in the
    // bytes. The loop has to run before FixedDate and SeiriPlgPath are set below, because it
    // writes over them as well.
    for (const FieldDesc &f : kFields) {
        if (f.kind == FieldKind::String)
            *f.string(r) = QStringLiteral("/データ/系統%1").arg(++n);
    }
    // The loop above has just put a path here. The label that shows this field holds a date, so
    // the date is put back.
    o.FixedDate = QStringLiteral("2009/01/05");
    o.SeiriPlgPath = QString(); // no plug-in: the listing stays empty, with no message
    o.SeiriNumShow = 0;
    // The three bytes of each colour differ, and no two of these colours are equal, so a swapped
    // byte order shows as clearly as a swapped field.
    o.SeiriNumColorOff = 0x010203;
    o.SeiriNumColorOn1 = 0x040506;
    o.SeiriNumColorOn2 = 0x070809;
    o.SeiriNumMode = 11;
    o.SeiriNumZeroPad = 1;
    // Built-in pictures for every state, but the per-state choices differ from their defaults.
    o.PanelOffBuiltIn = 0, o.PanelOffUser = -1;
    // An option button is stored as -1 when selected and 0 when not. In each pair here exactly one
    // side is -1, which is a state a group of option buttons can show and write back unchanged.
    o.PanelOn1BuiltIn = -1, o.PanelOn1User = 0;
    o.PanelOn2BuiltIn = 0, o.PanelOn2User = -1;
    o.DigitBackColor = 0x102030;
    o.DigitUnlitColor = 0x405060;
    o.DigitLitColor = 0x708090;
    // These pairs hold a check box (0 or 1) and list indexes. InfoRouteCell is -1, the index of a
    // list with no selection, and it goes with InfoRouteShow being 0; a selected entry there would
    // not match the disabled list.
    o.InfoOrderShow = 1, o.InfoOrderCell = 39, o.InfoOrderFromZero = 1;
    o.InfoSeiriShow = 1, o.InfoSeiriCell = 1;
    o.InfoRouteShow = 0, o.InfoRouteCell = -1;
    o.InfoColumnShow = 1, o.InfoColumnNo = 149, o.InfoColumnCell = 2;
    o.ChimeiBackColor = 0x111111;
    o.ChimeiTextColor = 0x222222;
    o.ChimeiFont = 4, o.ChimeiFontBold = 1;
    o.TsugiwaShowMode = 2;
    o.TsugiwaTextColor = 0x333333;
    o.TsugiwaFont = 3, o.TsugiwaFontBold = 1;
    o.StepSoundAlways = 0, o.StepSoundByColumn = -1;
    o.StepSoundSync = -1, o.StepSoundAsync = 0;
    o.StepSoundColumn = 7;
    o.AnnounceSoundAlways = 0, o.AnnounceSoundByFlag = -1;
    o.AnnounceSoundSync = 0, o.AnnounceSoundAsync = -1;
    o.UseSeiriPrev = 1;
    // Three options share this group, so only one of the three may be -1. With another count the
    // controls would show something else than the record, and the bytes could not come back the
    // same.
    o.DateUpdate = 0, o.DateHold = 0, o.DateFixed = -1;

    CtrlDataInfo &c = r.CtrlData;
    c.InputPanel = 1;
    c.ScrollSpeed = 1500;
    c.ScrollInterval = 2500;
    c.LateNight = 1;
    c.PreviewOpen = 1;
    // 15 * 150 + 4 is 2254 twips, or 150.27 pixels, so the window goes to pixel 150. The round
    // trip must still give 2254 and not 150 * 15 = 2250, since the bytes are compared.
    c.CtlLeft = 15 * 150 + 4; // on the screen, open too; not a whole pixel, as another program may store it
    c.CtlTop = 15 * 321;
    // The main window's corner is stored in twips as well, 15 to a pixel: 180 and 510 stand for
    // pixel (12, 34), which the position checks below expect.
    r.Form = {15 * 12, 15 * 34};
    // Entry i is i in each of the three colour bytes, so every entry differs from its neighbours
    // and a table read one entry off would show.
    for (int i = 0; i < kCustColorCount; ++i)
        r.CustColors[i] = 0x00010101 * i;
    // The remainders by 3 and by 4 repeat together only after 12 cells. Cell 3, for example, holds
    // 0, 3, 3 and cell 4 holds 1, 0, 0, so settings given to the neighbouring cell show up.
    for (int i = 0; i < kCellCount; ++i)
        r.Cells[i] = CellSetting{qint16(i % 3), qint16(i % 4), qint16(i % 4)};
    return r;
}

// Runs the program for each test and brings it to a known state by reading start.in4. The windows
// (form, ctl, opt) come from the base class. The recorder is a member, so it already exists when
// SetUp starts the program and also catches messages from start-up.
class SettingsWindows : public TestSupport::ProgramTest
{
protected:
    // The order matters: the program must run before its windows can be used, and the record is
    // reset before start.in4 is read so that no value from an earlier test serves as a fallback.
    void SetUp() override
    {
        ASSERT_TRUE(m_dir.isValid());
        startProgram();
        // A fatal assertion inside startProgram returns only from that function. Without this
        // check SetUp would go on and use window pointers that may not have been set.
        ASSERT_FALSE(HasFatalFailure());
        form->show();
        option = opt;
        // The state start-up leaves, whatever an earlier test read.
        Record() = SettingsCodec::defaults({option->Label10->text(), 0, 0});
        // The panel is put at 300 and 200 pixels, times 15 for twips. Unlike the zeros above, this
        // gives the tests a panel position that can be told from the main window's corner.
        ASSERT_TRUE(writeRecord("start.in4", SettingsCodec::defaults({option->Label10->text(), 15 * 300, 15 * 200})));
        ReadIniFile(path("start.in4"));
        // A message here would mean the start state was not reached. It also ensures that each
        // test counts its message boxes from zero.
        ASSERT_TRUE(boxes.requests().isEmpty()) << boxes.texts().join(u'\n').toStdString();
    }

    QString path(const char *name) const { return m_dir.filePath(QString::fromLatin1(name)); }
    // Returns whether the file was written. Callers assert on it, since reading a file that does
    // not exist changes nothing and would make later checks fail for the wrong reason.
    bool writeRecord(const char *name, const SettingsRecord &r)
    {
        return TestSupport::writeAll(path(name), SettingsCodec::serialize(r).bytes);
    }
    // The frame's corner includes the title bar and is the point QWidget::move sets. The corner
    // from geometry() would be off by the size of the frame.
    QPoint ctlPos() const { return ctl->frameGeometry().topLeft(); }
    QPoint formPos() const { return form->frameGeometry().topLeft(); }

    TestSupport::MessageBoxRecorder boxes;
    QTemporaryDir m_dir;
    frmOption *option = nullptr;
};

// Takes one set of bytes through the whole path: file to controls, controls to file. The global
// record is blanked between the two halves, so a value that was kept in the record but never
// reached its control cannot pass.
TEST_F(SettingsWindows, ReadThenWriteGivesTheSameBytes)
{
    const QByteArray original = SettingsCodec::serialize(storedRecord()).bytes;
    ASSERT_TRUE(TestSupport::writeAll(path("a.in4"), original));
    ReadIniFile(path("a.in4"));
    ASSERT_TRUE(boxes.requests().isEmpty()) << boxes.texts().join(u'\n').toStdString();

    Record() = SettingsRecord{}; // whatever is written comes from the controls (and CustColors)
    // The custom colours have no control to be read back from, so they are put back by hand. Left
    // blank, they would be written as blank and the bytes would differ.
    Record().CustColors = storedRecord().CustColors;
    WriteIniFile(path("b.in4"));
    EXPECT_TRUE(boxes.requests().isEmpty()) << boxes.texts().join(u'\n').toStdString();
    const QByteArray written = TestSupport::readAll(path("b.in4"));
    // The strings have variable length, so a wrong length shows a changed string. The test stops
    // here in that case, as a comparison byte by byte would be shifted from that point on.
    ASSERT_EQ(written.size(), original.size());
    // The parse starts from a blank record, so a field the written file lacked would come out
    // blank instead of borrowing the expected value.
    const SettingsRecord got = SettingsCodec::parse(written, SettingsRecord{}).record;
    const SettingsRecord want = storedRecord();
    // The fields are compared one by one first, so a failure names the field. The comparison of
    // the whole file at the end also covers what is not in the field table, such as the custom
    // colours.
    for (const FieldDesc &f : kFields) {
        // FieldDesc::string takes a record it may change, so the const has to be cast away. The
        // string is only read here.
        if (f.kind == FieldKind::String)
            EXPECT_EQ(*f.string(const_cast<SettingsRecord &>(got)), *f.string(const_cast<SettingsRecord &>(want)))
                << f.name;
        else
            EXPECT_EQ(f.number(got), f.number(want)) << f.name;
    }
    EXPECT_TRUE(got.Cells == want.Cells);
    // As hex text, a difference can be read in the failure message; the raw bytes hold Shift-JIS
    // and zeros.
    EXPECT_EQ(written.toHex(), original.toHex());
}

// Follows the stored values past the options dialog to where they take effect: the cells, the
// stop-name display, both window positions and the control panel.
TEST_F(SettingsWindows, ReadAppliesToTheDisplayAndTheWindows)
{
    // The cells get a value first, so the blank found after the read is the work of the read and
    // not the state they started in.
    for (int i = 1; i <= kCellCount; ++i)
        form->Degit(i)->setValue(123);
    const SettingsRecord r = storedRecord();
    ASSERT_TRUE(writeRecord("a.in4", r));
    ReadIniFile(path("a.in4"));
    ASSERT_TRUE(boxes.requests().isEmpty()) << boxes.texts().join(u'\n').toStdString();

    // The form counts its cells from 1 and the record from 0, so Degit(i) belongs to Cells[i - 1].
    // Degit(1) is checked against Cells[0].
    for (int i = 1; i <= kCellCount; ++i) {
        const V_Edavo *cell = form->Degit(i);
        EXPECT_EQ(cell->Value().toString(), QStringLiteral(" ")) << "cell " << i << " is blank";
        EXPECT_EQ(cell->BackColor(), 0x102030);
        EXPECT_EQ(cell->BaseForeColor(), 0x405060);
        EXPECT_EQ(cell->DegitForeColor(), 0x708090);
        EXPECT_EQ(cell->Shift(), r.Cells[i - 1].Shift) << "cell " << i;
        EXPECT_EQ(cell->ZeroMode(), r.Cells[i - 1].ZeroMode);
        EXPECT_EQ(cell->FillZero(), r.Cells[i - 1].FillZero);
    }
    // The clock digits take their lit colour from the same field as the cells.
    EXPECT_EQ(form->TimeDegit(1)->DegitForeColor(), 0x708090);
    EXPECT_EQ(form->ChimeiCtl->TsugiwaMode(), 2);
    EXPECT_EQ(form->ChimeiCtl->TsugiwaFontMode(), 3);
    EXPECT_TRUE(form->ChimeiCtl->TsugiwaBold());
    EXPECT_EQ(option->V_Edavo1->DegitForeColor(), 0x708090) << "the dialog's preview follows";

    // The record holds 2254 and 4815 twips. Divided by 15 that is 150.27 and 321, hence pixel
    // (150, 321).
    EXPECT_EQ(ctlPos(), QPoint(150, 321)) << "restored as stored, to the nearest pixel";
    EXPECT_EQ(formPos(), QPoint(12, 34));
    // ScrollSpeed is followed from the bar to its label and on to the display, so a break in the
    // chain shows at the step where it happens. ScrollInterval is checked at its far end, as
    // ScrollStartWait.
    EXPECT_EQ(ctl->HScroll1(0)->value(), 1500);
    EXPECT_EQ(ctl->Label1(0)->text(), QStringLiteral("1500"));
    EXPECT_EQ(form->ChimeiCtl->Speed(), 1500);
    EXPECT_EQ(form->ChimeiCtl->ScrollStartWait(), 2500);
    EXPECT_TRUE(ctl->Check2->isChecked());
    EXPECT_TRUE(ctl->Check4->isChecked());
    EXPECT_EQ(ctl->Check4->text(), QStringLiteral("<<")) << "the preview area opened as a click opens it";
    EXPECT_EQ(ctl->InputPanel, 1);

    // The dialog's reactions ran on the way.
    EXPECT_FALSE(option->Frame3->isEnabled()) << "Check1 off disables the ticket-number frame";
    // InfoColumnShow is 1 in the record, so both lists for the column can be used. InfoRouteShow
    // is 0, so its list is disabled and stays without a selection, which is the stored -1.
    EXPECT_TRUE(option->Combo4(3)->isEnabled() && option->Combo4(4)->isEnabled());
    EXPECT_FALSE(option->Combo4(2)->isEnabled());
    EXPECT_EQ(option->Combo4(2)->currentIndex(), -1);
    // isHidden gives the state set on the frame itself. isVisible would be false for every child
    // of a window that is not open, so it could not tell the two cases apart.
    EXPECT_FALSE(option->Frame10->isHidden()) << "the plug-in frame shows with the preview in use";
    EXPECT_TRUE(option->Frame6(0)->isHidden()) << "automatic panels hide the per-state frames";
}

// The counterpart of the last check above: with PanelIndividual selected instead of PanelAuto, the
// frames for the three states must appear.
TEST_F(SettingsWindows, IndividualPanelsShowTheirFrames)
{
    SettingsRecord r = storedRecord();
    r.Option.PanelAuto = 0;
    r.Option.PanelIndividual = -1;
    // With PanelOn1 already set that way, all three states now use built-in pictures. The picture
    // paths in the record are made up and the test creates no files for them, while it expects the
    // read to raise no message.
    r.Option.PanelOffBuiltIn = -1, r.Option.PanelOffUser = 0;
    r.Option.PanelOn2BuiltIn = -1, r.Option.PanelOn2User = 0;
    ASSERT_TRUE(writeRecord("a.in4", r));
    ReadIniFile(path("a.in4"));
    EXPECT_TRUE(boxes.requests().isEmpty()) << boxes.texts().join(u'\n').toStdString();
    for (int i = 0; i < 3; ++i)
        EXPECT_FALSE(option->Frame6(i)->isHidden()) << i;
}

// Stored option flags are independent numbers, so a file can hold a group with none or several
// selected. The controls can show only one, and what they show is what gets written.
TEST_F(SettingsWindows, OddOptionPairShowsTheDefaultAndIsWrittenThatWay)
{
    SettingsRecord r = storedRecord();
    r.Option.PanelAuto = 0, r.Option.PanelIndividual = 0;      // none selected
    r.Option.StepSoundSync = -1, r.Option.StepSoundAsync = -1; // both selected
    r.Option.DateUpdate = 0, r.Option.DateHold = 0, r.Option.DateFixed = 0;
    ASSERT_TRUE(writeRecord("a.in4", r));
    ReadIniFile(path("a.in4"));
    // With neither panel flag set, the first option is shown. With both sound flags set it is the
    // second, and with none of the three date flags the first again.
    EXPECT_TRUE(option->Option3(0)->isChecked());
    EXPECT_TRUE(option->Option6(1)->isChecked());
    EXPECT_TRUE(option->Option4(0)->isChecked());

    WriteIniFile(path("b.in4"));
    const OptionInfo o = SettingsCodec::parse(TestSupport::readAll(path("b.in4")), SettingsRecord{}).record.Option;
    // Each group comes back with a single -1, though the file that was read had none or two. A
    // file with such a group is thus put in order by one read and one write.
    EXPECT_EQ(std::pair(o.PanelAuto, o.PanelIndividual), std::pair(qint16(-1), qint16(0)));
    EXPECT_EQ(std::pair(o.StepSoundSync, o.StepSoundAsync), std::pair(qint16(0), qint16(-1)));
    EXPECT_EQ(o.DateUpdate, -1);
    EXPECT_TRUE(boxes.requests().isEmpty()) << boxes.texts().join(u'\n').toStdString();
}

// A stored index the list does not have raises a message and ends the read. The test fixes the
// border: what is applied before the refusal stays, and what would have followed is left alone.
TEST_F(SettingsWindows, RefusedListIndexStopsTheReadThere)
{
    // Positions and the later list are noted before the read, because the checks at the end ask
    // for no change rather than for particular values.
    const QPoint ctlBefore = ctlPos(), formBefore = formPos();
    const int combo5Before = option->Combo5->currentIndex();
    SettingsRecord r = storedRecord();
    // The three entries have indexes 0 to 2, and -1 means no selection, so 5 cannot be shown.
    r.Option.TsugiwaShowMode = 5; // the list has three entries
    ASSERT_TRUE(writeRecord("a.in4", r));
    ReadIniFile(path("a.in4"));

    ASSERT_EQ(boxes.requests().size(), 1);
    // The text carries the error code, the control and the refused value, so the user can find the
    // setting concerned.
    EXPECT_EQ(boxes.requests()[0].text,
              QStringLiteral("エラー Code:380\r\n内容:プロパティの値が不正です。（Combo6 = 5）"));
    EXPECT_EQ(boxes.requests()[0].title, QStringLiteral("ミチシルベVed4"));
    EXPECT_EQ(boxes.requests()[0].icon, QMessageBox::NoIcon);
    // Before the refusal: the cells, the stop-name display and the dialog up to Combo3, Check4.
    EXPECT_EQ(form->Degit(40)->Value().toString(), QStringLiteral(" "));
    EXPECT_EQ(form->Degit(40)->BackColor(), 0x102030);
    // The display was given 5 before the list refused it. It does not take a mode outside its
    // range, so it stands at 0.
    EXPECT_EQ(form->ChimeiCtl->TsugiwaMode(), 0) << "the display holds only 0 to 2";
    // Combo3 shows ChimeiFont and the dialog's Check4 shows ChimeiFontBold, the last two values
    // applied before Combo6 is reached. The control panel has a different Check4.
    EXPECT_EQ(option->Combo3->currentIndex(), 4);
    EXPECT_TRUE(option->Check4->isChecked());
    // Combo4(4) shows InfoColumnNo. Index 149 can only have come from the file, so this part of
    // the dialog was applied too.
    EXPECT_EQ(option->Combo4(4)->currentIndex(), 149);
    // The refused control and everything after it: as they were.
    EXPECT_EQ(option->Combo6->currentIndex(), -1);
    EXPECT_EQ(option->Combo5->currentIndex(), combo5Before);
    // The record holds a path for this sound, so an empty box shows that the sounds were not
    // reached.
    EXPECT_EQ(option->txtSelectSound(0)->text(), QString());
    EXPECT_EQ(ctlPos(), ctlBefore);
    EXPECT_EQ(formPos(), formBefore);
    // The bar still has the 1 that start.in4 gave it and not the 1500 of this file: the control
    // panel comes after the dialog and was not touched.
    EXPECT_EQ(ctl->HScroll1(0)->value(), 1);
}

// What the read never applied is still the file's at the close: the stored values go back, except
// where the user changed the control since; the refused value is written as its control shows it,
// so the next read gets past it.
TEST_F(SettingsWindows, AReadThatStoppedLosesNothingStoredAtTheClose)
{
    SettingsRecord r = storedRecord();
    r.Option.TsugiwaShowMode = 5;
    ASSERT_TRUE(writeRecord("a.in4", r));
    ReadIniFile(path("a.in4"));
    ASSERT_EQ(boxes.requests().size(), 1);
    // This box was never filled by the read, so its stored path is still waiting to be kept. The
    // text typed now has to win over that stored path when the file is written.
    option->txtSelectSound(3)->setText(QStringLiteral("/mine.wav")); // AnnounceSound, after the stop

    WriteIniFile(path("b.in4"));
    // Starting from the stored record and changing two fields states the rule exactly: the refused
    // list is written as it shows itself, -1, the edited box as typed, and the rest as it was
    // stored.
    SettingsRecord expected = r;
    expected.Option.TsugiwaShowMode = -1;
    expected.Option.AnnounceSound = QStringLiteral("/mine.wav");
    EXPECT_EQ(TestSupport::readAll(path("b.in4")).toHex(), SettingsCodec::serialize(expected).bytes.toHex());

    // The count of messages stays at the one from the first read, because -1 is an index the list
    // accepts. The read then goes on to the end.
    ReadIniFile(path("b.in4"));
    EXPECT_EQ(boxes.requests().size(), 1) << "no stop the second time";
    // This sound and the main window's position both come after the point of the earlier stop, so
    // they show that the second read went through. Their values survived the write in between,
    // although the first read had not applied them.
    EXPECT_EQ(option->txtSelectSound(6)->text(), r.Option.AnnounceSound3);
    EXPECT_EQ(formPos(), QPoint(12, 34));
}

// The same rule with the stop in the control panel. The dialog has been applied by then, while the
// interval, the later panel fields and the main window's position have not, and they must be
// written back as stored.
TEST_F(SettingsWindows, AStopInTheControlPanelKeepsItsLaterFieldsAndTheMainWindow)
{
    SettingsRecord r = storedRecord();
    // The bar starts at 1, so 0 is refused and the bar keeps showing 1. That 1 is what the write
    // is expected to store.
    r.CtrlData.ScrollSpeed = 0; // below the bar
    ASSERT_TRUE(writeRecord("a.in4", r));
    ReadIniFile(path("a.in4"));
    ASSERT_EQ(boxes.requests().size(), 1);
    // The box changes from off to on, but on is also the stored value, so the result is the same
    // whether the program takes the control or the stored field.
    ctl->Check2->setChecked(true); // LateNight, unapplied, as stored: no change seen
    WriteIniFile(path("b.in4"));
    SettingsRecord expected = r;
    expected.CtrlData.ScrollSpeed = 1; // as the bar shows it
    EXPECT_EQ(TestSupport::readAll(path("b.in4")).toHex(), SettingsCodec::serialize(expected).bytes.toHex());
}

using TestSupport::PrintTo;

// One row for each way the control panel can refuse a value, with the message it must give and how
// far the read had come by then.
struct CtlRefusal
{
    const char *name;
    qint32 scrollSpeed;
    qint16 inputPanel;
    const char *text;
    // True when the second scroll bar had already been set at the refusal. The bars come before
    // the input panel, so only a refusal by the panel leaves it applied.
    bool scrollApplied;
};

// Adds the table rows to the running program of SettingsWindows, so the program is started anew
// for each row.
class SettingsWindowsCtl : public SettingsWindows, public ::testing::WithParamInterface<CtlRefusal>
{
};

// Pins the order in which a read applies its values: the dialog, the panel's position, the scroll
// bars, the input panel and then the main window. A refusal at one step leaves the earlier ones
// done and the later ones undone.
TEST_P(SettingsWindowsCtl, ControlPanelRefusalKeepsWhatCameBefore)
{
    const QPoint formBefore = formPos();
    SettingsRecord r = storedRecord();
    r.CtrlData.ScrollSpeed = GetParam().scrollSpeed;
    r.CtrlData.InputPanel = GetParam().inputPanel;
    ASSERT_TRUE(writeRecord("a.in4", r));
    ReadIniFile(path("a.in4"));
    ASSERT_EQ(boxes.requests().size(), 1);
    EXPECT_EQ(boxes.requests()[0].text, QString::fromUtf8(GetParam().text));
    EXPECT_EQ(ctlPos(), QPoint(150, 321)) << "the move comes first";
    // The record stores 2500 for the interval, so the bar standing at 2500 is the sign that it was
    // set. Comparing that result with the flag checks both directions in one line.
    EXPECT_EQ(ctl->HScroll1(1)->value() == 2500, GetParam().scrollApplied);
    EXPECT_EQ(formPos(), formBefore) << "the main window is not moved after a refusal";
    EXPECT_EQ(option->txtSelectSound(6)->text(), r.Option.AnnounceSound3) << "the dialog came before";
}

// A speed of 0 fits the number but lies below the bar's 1. 70000 is beyond the 32767 a signed
// 16-bit number holds, so it gives the overflow message instead. For panel 7 both bars are set
// first, and then Frame1 has no element 7.
INSTANTIATE_TEST_SUITE_P(
    Cases, SettingsWindowsCtl,
    ::testing::Values(CtlRefusal{"speed_below_the_bar", 0, 1,
                                 "エラー Code:380\r\n内容:プロパティの値が不正です。（HScroll1(0) = 0）", false},
                      CtlRefusal{"speed_beyond_16_bits", 70000, 1,
                                 "エラー Code:6\r\n内容:オーバーフローしました。（HScroll1(0) = 70000）", false},
                      CtlRefusal{"no_such_panel", 1500, 7,
                                 "エラー Code:340\r\n内容:コントロール配列の要素 '7' は存在しません。（Frame1）",
                                 true}),
    [](const auto &info) { return std::string(info.param.name); });

// A Qt scroll bar reports a change only when its value really changes. Reading 1 and 0 into bars
// that already stand there gives no signal, so a read that relied on the signal alone would leave
// the display with other values.
TEST_F(SettingsWindows, StoredScrollValuesReachTheStopNameDisplayAlsoWhenTheBarsHoldThem)
{
    ASSERT_EQ(ctl->HScroll1(0)->value(), 1);
    ASSERT_EQ(ctl->HScroll1(1)->value(), 0);
    // The display is set directly, past the bars, so the two now disagree: 5 against 1 and 1500
    // against 0. The read has to bring them together again.
    form->ChimeiCtl->setSpeed(5);
    form->ChimeiCtl->setScrollStartWait(1500);
    ReadIniFile(path("start.in4")); // 1 and 0, as the bars are
    ASSERT_TRUE(boxes.requests().isEmpty()) << boxes.texts().join(u'\n').toStdString();
    EXPECT_EQ(form->ChimeiCtl->Speed(), 1);
    EXPECT_EQ(form->ChimeiCtl->ScrollStartWait(), 0);
    EXPECT_EQ(ctl->Label1(0)->text(), QStringLiteral("1"));
    EXPECT_EQ(ctl->Label1(1)->text(), QStringLiteral("0"));
}

// A stored corner of the control panel and the corner expected on the screen, both in pixels; the
// test multiplies by 15 to get what the file holds.
struct StoredPosition
{
    const char *name;
    QPoint ctl;      // stored, pixels
    QPoint ctlShown; // where the frame goes on the 800 × 800 offscreen screen
};

// Gives each table row a program of its own, so the position reached in one row is not the
// starting point of the next.
class SettingsWindowsPosition : public SettingsWindows, public ::testing::WithParamInterface<StoredPosition>
{
};

// A window the screen can hold is kept wholly on it (the rule of 48 × 24 pixels of a window's grip
// is for the larger ones).
TEST_P(SettingsWindowsPosition, PositionIsKeptOnTheScreenElseBroughtWhollyOntoIt)
{
    // The expected corners are worked out for this screen size. On another screen they would be
    // wrong, so the test stops here instead of reporting a row of misleading differences.
    ASSERT_EQ(QGuiApplication::primaryScreen()->availableGeometry(), QRect(0, 0, 800, 800));
    SettingsRecord r = storedRecord();
    // With the preview closed the frame has a fixed size to count with. The last corner that keeps
    // it on the screen is 800 - 359 = 441 across and 800 - 194 = 606 down.
    r.CtrlData.PreviewOpen = 0; // a frame of 359 × 194 offscreen
    r.CtrlData.CtlLeft = 15 * GetParam().ctl.x();
    r.CtrlData.CtlTop = 15 * GetParam().ctl.y();
    ASSERT_TRUE(writeRecord("a.in4", r));
    ReadIniFile(path("a.in4"));
    ASSERT_TRUE(boxes.requests().isEmpty()) << boxes.texts().join(u'\n').toStdString();
    EXPECT_EQ(ctlPos(), GetParam().ctlShown);

    // What is written is where the window stands: the stored point when it stayed there.
    ctl->GetCtrlDataInfo();
    // A panel that was moved onto the screen is stored where it now stands. For the stored 442 the
    // window goes to 441, and 441 * 15 = 6615 is written.
    EXPECT_EQ(Record().CtrlData.CtlLeft, 15 * GetParam().ctlShown.x());
    EXPECT_EQ(Record().CtrlData.CtlTop, 15 * GetParam().ctlShown.y());
}

// The rows sit on both sides of each limit: 441 stays while 442 goes back to 441, and 606 stays
// while 607 goes back to 606. 752 and 776 leave 48 and 24 pixels on the screen, and -311 leaves
// 359 - 311 = 48. 40000 pixels are 600000 twips, a value the field still holds.
INSTANTIATE_TEST_SUITE_P(Cases, SettingsWindowsPosition,
                         ::testing::Values(StoredPosition{"on_the_screen", {150, 300}, {150, 300}},
                                           StoredPosition{"in_the_bottom_right_corner", {441, 606}, {441, 606}},
                                           StoredPosition{"one_pixel_past_the_right", {442, 300}, {441, 300}},
                                           StoredPosition{"48_pixels_left_at_the_right", {752, 300}, {441, 300}},
                                           StoredPosition{"one_pixel_past_the_bottom", {150, 607}, {150, 606}},
                                           StoredPosition{"24_pixels_left_at_the_bottom", {150, 776}, {150, 606}},
                                           StoredPosition{"48_pixels_left_at_the_left", {-311, 300}, {0, 300}},
                                           StoredPosition{"title_bar_above_the_screen", {150, -1}, {150, 0}},
                                           StoredPosition{"above_and_left", {-330, -180}, {0, 0}},
                                           StoredPosition{"far_off_any_screen", {40000, 321}, {441, 321}}),
                         [](const auto &info) { return std::string(info.param.name); });

// A file that ends early is no error: the fields before the end count, and the later ones take
// their defaults without a message.
TEST_F(SettingsWindows, ShortFileReadsToTheEndWithDefaults)
{
    const QPoint ctlBefore = ctlPos();
    const QString dateBefore = option->Label10->text();
    const QByteArray full = SettingsCodec::serialize(storedRecord()).bytes;
    // Cut inside section 5: the sounds from StepSound on, sections 6 to 11 missing.
    const SettingsRecord r = storedRecord();
    // A string is stored as a length of two bytes and then its text. One byte before the text is
    // the middle of that length, so the file ends inside a number and StepSound itself cannot be
    // read.
    const qsizetype cut = full.indexOf(Sjis::encode(r.Option.StepSound).bytes) - 1;
    // indexOf gives -1 when the text is not found, which would make the cut -2, and left() would
    // then return the whole file. The check keeps that from passing as a short file.
    ASSERT_GT(cut, 100);
    ASSERT_TRUE(TestSupport::writeAll(path("short.in4"), full.left(cut)));
    ReadIniFile(path("short.in4"));
    EXPECT_TRUE(boxes.requests().isEmpty()) << boxes.texts().join(u'\n').toStdString();

    // These two fields lie before the cut and have their stored values, so the file was read up to
    // its end and not dropped as a whole.
    EXPECT_EQ(option->Combo6->currentIndex(), 2) << "read before the end";
    EXPECT_TRUE(option->Option6(0)->isChecked());
    EXPECT_EQ(option->txtSelectSound(7)->text(), QString()) << "beyond the end: the default";
    EXPECT_EQ(option->Combo1->currentIndex(), 0);
    EXPECT_TRUE(option->Option4(0)->isChecked());
    // The default date is the one start-up put in the label, not the 2009 date that stood in the
    // part cut off.
    EXPECT_EQ(option->Label10->text(), dateBefore);
    EXPECT_EQ(ctl->HScroll1(0)->value(), 1);
    EXPECT_EQ(ctlPos(), ctlBefore) << "where start-up placed it";
    EXPECT_EQ(formPos(), QPoint(0, 0));
    EXPECT_EQ(form->Degit(1)->Shift(), 0);
}

// Reading a path with no file is silent and touches nothing. A real read blanks the cells, so the
// 77 still standing in one of them shows that no defaults were applied either.
TEST_F(SettingsWindows, MissingFileChangesNothing)
{
    const QPoint ctlBefore = ctlPos();
    form->Degit(5)->setValue(77);
    ReadIniFile(path("none.in4"));
    EXPECT_TRUE(boxes.requests().isEmpty());
    EXPECT_EQ(form->Degit(5)->Value().toInt(), 77);
    EXPECT_EQ(ctlPos(), ctlBefore);
}

// "OK" in the options dialog keeps what it applied at once: the file on disk is then what the
// confirmed close would write at that moment, and the close still writes it.
TEST_F(SettingsWindows, OkWritesTheFileTheCloseWouldWrite)
{
    // Start-up and the read of start.in4 write nothing to the program's own settings file, so a
    // file found later must come from the OK button.
    ASSERT_FALSE(QFileInfo::exists(settingsFile()));
    ctl->HScroll1(0)->setValue(700);
    bool shown = false;
    // The handler has to be set before the click that opens the dialog. That click returns only
    // when the dialog has closed, so the changes and the OK click must happen from inside it.
    TestSupport::whenModalAppears([&](QWidget *w) {
        shown = w == option;
        option->Combo2->setCurrentIndex(5);
        option->Text2(0)->setText(QStringLiteral("/路線"));
        option->Command4->click();
    });
    // The panel's Command4 opens the dialog, while the Command4 clicked in the handler is the
    // dialog's own OK. When this line returns, the dialog is closed and the file should be
    // written.
    ctl->Command4->click();
    ASSERT_TRUE(shown);
    EXPECT_TRUE(boxes.requests().isEmpty()) << boxes.texts().join(u'\n').toStdString();
    const QByteArray onOk = TestSupport::readAll(settingsFile());
    ASSERT_FALSE(onOk.isEmpty()) << "written at OK";
    // Two fields were changed in the dialog and one on the panel before it opened. Finding all
    // three shows that OK stores the whole state and not just the dialog's part.
    const SettingsRecord got = SettingsCodec::parse(onOk, SettingsRecord{}).record;
    EXPECT_EQ(got.Option.SeiriNumMode, 5);
    EXPECT_EQ(got.Option.FareDataDir, QStringLiteral("/路線"));
    EXPECT_EQ(got.CtrlData.ScrollSpeed, 700) << "the control panel's state goes in too";

    // With the file removed, the bytes compared at the end can only have been written by the
    // close. If it stayed, a close that writes nothing would pass as well.
    ASSERT_TRUE(QFile::remove(settingsFile()));
    boxes.setAnswer(QMessageBox::Yes);
    ASSERT_TRUE(ctl->queryUnload());
    EXPECT_EQ(endCalls, 1);
    // The one request is the question whether to quit; OK and the write at the close showed none.
    EXPECT_EQ(boxes.requests().size(), 1) << boxes.texts().join(u'\n').toStdString();
    EXPECT_EQ(TestSupport::readAll(settingsFile()).toHex(), onOk.toHex()) << "the close writes the same bytes";
}

// A folder at the settings path makes the write fail. OK must report this and leave the program
// running, and the close must report it again in the same words.
TEST_F(SettingsWindows, AFailedWriteAtOkShowsTheCloseWritesMessage)
{
    const QString folder = path("folder.in4");
    ASSERT_TRUE(QDir().mkpath(folder));
    setIniFilePath(folder);
    TestSupport::whenModalAppears([&](QWidget *) { option->Command4->click(); });
    ctl->Command4->click();
    ASSERT_EQ(boxes.requests().size(), 1);
    // The request is copied, because the recorder goes on collecting and the comparison comes
    // after two more boxes.
    const MsgBox::Request atOk = boxes.requests()[0];
    EXPECT_TRUE(atOk.text.startsWith(QStringLiteral("エラー Code:"))) << atOk.text.toStdString();
    EXPECT_TRUE(ctl->isEnabled() && form->isEnabled()) << "the program goes on";

    boxes.setAnswer(QMessageBox::Yes);
    ASSERT_TRUE(ctl->queryUnload());
    // The first box is the message at OK, the second the question and the third the failed write
    // at the close, so index 2 is compared with index 0. The close still goes ahead.
    ASSERT_EQ(boxes.requests().size(), 3); // the question, then the write's message
    EXPECT_EQ(boxes.requests()[2].text, atOk.text);
    EXPECT_EQ(boxes.requests()[2].title, atOk.title);
    EXPECT_EQ(boxes.requests()[2].icon, atOk.icon);
    EXPECT_EQ(boxes.requests()[2].buttons, atOk.buttons);
}

// A folder where the settings file belongs: nothing can be read, and the close's write would fail
// and lose the run's changes, so start-up says so, naming the path and what to do.
TEST_F(SettingsWindows, AFolderAtTheSettingsPathIsToldAtStartUp)
{
    // The check belongs to start-up, so the program that SetUp started is stopped first and
    // started again with the folder as its settings path.
    stopProgram();
    const QString folder = path("ved4.in4");
    ASSERT_TRUE(QDir().mkpath(folder));
    useSettingsFile(folder);
    startProgram();
    ASSERT_FALSE(HasFatalFailure());
    // The recorder lives as long as the test and goes on counting across the restart. SetUp ended
    // with no message, so the single one here comes from the second start.
    ASSERT_EQ(boxes.requests().size(), 1) << boxes.texts().join(u'\n').toStdString();
    const MsgBox::Request box = boxes.requests()[0];
    EXPECT_TRUE(box.text.contains(folder)) << box.text.toStdString();
    EXPECT_TRUE(box.text.contains(QStringLiteral("フォルダー"))) << box.text.toStdString();
    EXPECT_TRUE(box.text.contains(QStringLiteral("移すか名前を変えて"))) << "what to do: " << box.text.toStdString();
    EXPECT_EQ(box.title, QStringLiteral("ミチシルベVed4"));
    EXPECT_EQ(box.icon, QMessageBox::Warning);
    EXPECT_EQ(box.buttons, QMessageBox::StandardButtons(QMessageBox::Ok));
    EXPECT_TRUE(QFileInfo(folder).isDir()) << "left as it was";
    // The window is taken from the base class's opt, since option still holds the pointer SetUp
    // took during the first run.
    EXPECT_EQ(opt->Text2(0)->text(), QString()) << "nothing read";

    // A file that is simply not there stays silent.
    stopProgram();
    useSettingsFile(path("none.in4"));
    startProgram();
    // The count is still the one from the folder case, so the third start added nothing.
    EXPECT_EQ(boxes.requests().size(), 1) << boxes.texts().join(u'\n').toStdString();
}

// The file holds Shift-JIS, which has no code for ú. Such a field is written empty and the message
// names the field, its text and the character, while the other fields are written as usual.
TEST_F(SettingsWindows, TextTheCodePageLacksIsWrittenEmptyAndTold)
{
    option->Text2(0)->setText(QStringLiteral("/home/ana/Música"));
    // This path has katakana, which Shift-JIS does have. It shows that one unwritable field does
    // not spoil its neighbour.
    option->txtSelectSound(1)->setText(QStringLiteral("/home/ana/チャイム.wav"));
    WriteIniFile(path("b.in4"));
    ASSERT_EQ(boxes.requests().size(), 1);
    const QString text = boxes.requests()[0].text;
    EXPECT_TRUE(text.startsWith(QStringLiteral("エラー Code:1001\r\n内容:"))) << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("FareDataDir: /home/ana/Música（「ú」は Shift-JIS で表せません）")))
        << text.toStdString();
    const SettingsRecord got = SettingsCodec::parse(TestSupport::readAll(path("b.in4")), SettingsRecord{}).record;
    EXPECT_TRUE(got.Option.FareDataDir.isEmpty());
    EXPECT_EQ(got.Option.ResetSound, QStringLiteral("/home/ana/チャイム.wav"));
    EXPECT_EQ(option->Text2(0)->text(), QStringLiteral("/home/ana/Música")) << "the control keeps it for this run";
}

// The control of a field, looked up under its window by the objectName the field table gives.
QWidget *controlOf(const FieldDesc &f)
{
    // Sections 1 to 6 of the field table belong to the options dialog and the later ones with a
    // control to the control panel. The window must be chosen first, as both have controls of the
    // same name, such as Check4.
    QWidget *window =
        f.section <= 6 ? static_cast<QWidget *>(Windows::option()) : static_cast<QWidget *>(Windows::ctl());
    // The search covers all levels below the window and gives null when no control has the name,
    // so the tests assert on the result. Fields without a control have an empty name and are to be
    // skipped before this call.
    return window->findChild<QWidget *>(QString::fromLatin1(f.control));
}

// What a control shows, as the field stores it: read here straight from the widget, not
// through GetOptionInfo, so a field wired to the wrong control shows.
QVariant shown(const FieldDesc &f)
{
    // None of the widget types tried below derives from another, so the order of the casts does
    // not matter. A null control fails every cast and ends in the empty value.
    QWidget *w = controlOf(f);
    if (auto *e = qobject_cast<QLineEdit *>(w))
        return e->text();
    if (auto *l = qobject_cast<QLabel *>(w))
        return l->text();
    if (auto *c = qobject_cast<QComboBox *>(w))
        return c->currentIndex();
    if (auto *b = qobject_cast<QScrollBar *>(w))
        return b->value();
    // Option buttons are stored as -1 or 0 but check boxes as 1 or 0, so the two must be told
    // apart although both are only on or off.
    if (auto *r = qobject_cast<QRadioButton *>(w))
        return r->isChecked() ? -1 : 0;
    if (auto *c = qobject_cast<QCheckBox *>(w))
        return c->isChecked() ? 1 : 0;
    // A colour field is held by a button, and its value is the button's background colour.
    if (auto *p = qobject_cast<QPushButton *>(w))
        return frmOption::backColor(p);
    return {};
}

// Changes the control of a field away from its default, as the operator would.
void change(const FieldDesc &f, int n)
{
    // Each branch picks a value the control can hold and that differs from the present one. A text
    // contains the field's name, while a bar or colour uses n, so two fields do not end up alike.
    // A list of three goes to index 2, or to 0 if it stood at 2.
    QWidget *w = controlOf(f);
    if (auto *e = qobject_cast<QLineEdit *>(w))
        e->setText(QStringLiteral("/運行/%1").arg(QLatin1StringView(f.name)));
    else if (auto *l = qobject_cast<QLabel *>(w))
        l->setText(QStringLiteral("2001/02/03"));
    else if (auto *c = qobject_cast<QComboBox *>(w))
        c->setCurrentIndex(c->count() - 1 == c->currentIndex() ? 0 : c->count() - 1);
    else if (auto *b = qobject_cast<QScrollBar *>(w))
        b->setValue(b->maximum() - n);
    else if (auto *r = qobject_cast<QRadioButton *>(w)) {
        // Only options that are off by default are switched on, which turns the default one off.
        // In a group of three, two are switched on in turn and the later one in the table stays.
        if (f.defaultValue == 0)
            r->setChecked(true); // a control in a disabled frame keeps its value too
    } else if (auto *c = qobject_cast<QCheckBox *>(w))
        c->setChecked(!c->isChecked());
    else if (auto *p = qobject_cast<QPushButton *>(w))
        frmOption::setBackColor(p, 0x00102030 + n);
}

// Compares each field of a read with the widget named in the table. A read and a write that used
// the same wrong control would cancel out in the round trip, but not here.
TEST_F(SettingsWindows, EveryFieldReachesTheControlItsTableNames)
{
    // Checked against the widgets found by objectName, not through GetOptionInfo.
    SettingsRecord r = storedRecord();
    ASSERT_TRUE(writeRecord("a.in4", r));
    ReadIniFile(path("a.in4"));
    ASSERT_TRUE(boxes.requests().isEmpty()) << boxes.texts().join(u'\n').toStdString();
    int checked = 0;
    for (const FieldDesc &f : kFields) {
        if (!*f.control)
            continue;
        ASSERT_NE(controlOf(f), nullptr) << f.name << ": no control " << f.control;
        // Both sides are compared as text, so numbers of different integer types match when their
        // values do, as with 1500 and 1500.
        const QVariant want = f.kind == FieldKind::String ? QVariant(*f.string(r)) : QVariant(f.number(r));
        EXPECT_EQ(shown(f).toString(), want.toString()) << f.name << " in " << f.control;
        ++checked;
    }
    // The count guards the loop itself: if a control name were dropped from the table, its field
    // would be skipped silently, and the sum of 69 would no longer come out.
    EXPECT_EQ(checked, 65 + 4) << "sections 1 to 6 and the four controls of section 7";
}

// Changes each field that has a control, quits with Yes, checks the file with the separate tool,
// resets the windows and reads the file again. The maps before and after hold what the widgets
// showed, by field name.
TEST_F(SettingsWindows, EverythingChangedSurvivesTheConfirmedClose)
{
    QMap<QString, QVariant> before;
    for (const FieldDesc &f : kFields) {
        if (*f.control) {
            ASSERT_NE(controlOf(f), nullptr) << f.name << ": no control " << f.control;
            // The start values are needed twice: to prove that each control was really changed,
            // and later to prove that the reset took effect.
            before[QString::fromLatin1(f.name)] = shown(f);
        }
    }
    int n = 0;
    for (const FieldDesc &f : kFields) {
        if (*f.control)
            change(f, ++n);
    }
    // Where a group is exclusive this changes nothing; it keeps the test about the file where a
    // dialog's grouping lets two options of one group be on.
    for (const FieldDesc &f : kFields) {
        if (f.kind == FieldKind::OptionFlag && f.defaultValue != 0)
            static_cast<QRadioButton *>(controlOf(f))->setChecked(false);
    }
    ctl->move(120, 500);
    form->move(30, 40);
    ctl->InputPanel = 1;
    for (int i = 1; i <= kCellCount; ++i) {
        // The cells have no entry among the controls of the field table, so they are set by hand.
        // Three different numbers show whether a setting was stored under the wrong name.
        form->Degit(i)->setZeroMode(2);
        form->Degit(i)->setShift(1);
        form->Degit(i)->setFillZero(3);
    }
    QMap<QString, QVariant> after;
    for (const FieldDesc &f : kFields) {
        if (!*f.control)
            continue;
        const QString name = QString::fromLatin1(f.name);
        after[name] = shown(f);
        // Every option group now shows another option than its default one.
        if (f.kind != FieldKind::OptionFlag || f.defaultValue != 0) {
            // Options that are off by default are left out. In a group of three one of them stays
            // off, the same as before, and that is correct.
            EXPECT_NE(after[name], before[name]) << f.name << " was changed";
        }
    }

    // Close through the control panel and answer Yes.
    const QString file = path("ved4.in4");
    // The close writes to this path inside the temporary folder instead of the program's own
    // settings file.
    setIniFilePath(file);
    // The step that would end the program is replaced by an empty one, so the windows are still
    // there for the second half of the test.
    ctl->setEndSystem([] {});
    boxes.setAnswer(QMessageBox::Yes);
    ctl->close();
    // The path is set back before the assertions, because a failing one leaves the test at once
    // and the next test would then inherit this file.
    setIniFilePath({});
    ASSERT_EQ(boxes.requests().size(), 1) << boxes.texts().join(u'\n').toStdString();
    EXPECT_EQ(boxes.requests()[0].text, QStringLiteral("ミチシルベを終了しますか？"));
    ASSERT_TRUE(QFile::exists(file));

    // ved4-in4 dump shows it.
    QProcess dump;
    // The tool runs as a process of its own, so the file is also judged by something other than
    // the windows that wrote it.
    dump.start(QStringLiteral(VED4_BIN_DIR "/ved4-in4"), {QStringLiteral("dump"), file});
    ASSERT_TRUE(dump.waitForFinished(30000));
    const QJsonObject json = QJsonDocument::fromJson(dump.readAllStandardOutput()).object();
    // The keys of the JSON are the names in the field table. The values are compared as text,
    // since JSON numbers and the widgets' integers have different types.
    for (auto it = after.cbegin(); it != after.cend(); ++it)
        EXPECT_EQ(json.value(it.key()).toVariant().toString(), it.value().toString()) << it.key().toStdString();
    EXPECT_EQ(json.value(QStringLiteral("CtlLeft")).toInt(), 120 * 15);
    EXPECT_EQ(json.value(QStringLiteral("CtlTop")).toInt(), 500 * 15);
    EXPECT_EQ(json.value(QStringLiteral("FormLeft")).toInt(), 30 * 15);
    EXPECT_EQ(json.value(QStringLiteral("FormTop")).toInt(), 40 * 15);
    EXPECT_EQ(json.value(QStringLiteral("InputPanel")).toInt(), 1);
    const QJsonArray cells = json.value(QStringLiteral("CellSetting")).toArray();
    ASSERT_EQ(cells.size(), 40);
    // The JSON array counts from 0, so index 39 is the form's cell 40 and index 0 its cell 1.
    // Together they cover both ends of the row.
    EXPECT_EQ(cells[39].toObject().value(QStringLiteral("ZeroMode")).toInt(), 2);
    EXPECT_EQ(cells[0].toObject().value(QStringLiteral("FillZero")).toInt(), 3);

    // Back to the start-up state, then read the file as the next start does.
    boxes.setAnswer(QMessageBox::Ok);
    // Without this reset the windows would still show the changed values, and a second read that
    // did nothing would pass. The check below stops the test if a control did not return to its
    // start value.
    ReadIniFile(path("start.in4"));
    for (auto it = before.cbegin(); it != before.cend(); ++it)
        ASSERT_EQ(shown(*findField(it.key())), it.value()) << it.key().toStdString() << " reset";
    ReadIniFile(file);
    // The single box is the question from the close, so neither of the two reads raised a message.
    ASSERT_EQ(boxes.requests().size(), 1) << boxes.texts().join(u'\n').toStdString();
    for (auto it = after.cbegin(); it != after.cend(); ++it)
        EXPECT_EQ(shown(*findField(it.key())), it.value()) << it.key().toStdString() << " restored";
    EXPECT_EQ(ctlPos(), QPoint(120, 500));
    EXPECT_EQ(formPos(), QPoint(30, 40));
    EXPECT_EQ(ctl->InputPanel, 1);
    EXPECT_EQ(form->Degit(17)->Shift(), 1);
    EXPECT_EQ(form->Degit(17)->FillZero(), 3);
}

} // namespace
