// SPDX-License-Identifier: MIT
// SetProp and the "設定..." flow against the running program's windows.
#include "settings/frmOption.h"

#include "app/Windows.h"
#include "common/ProgramTest.h"
#include "common/TestSupport.h"
#include "core/Form1.h"
#include "core/frmCtl.h"
#include "display/ChimeiCtl_C2.h"
#include "display/V_Edavo.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QPushButton>

#include <gtest/gtest.h>

namespace {

// Packs the label's text colour with red in the low byte, the same 0x00BBGGRR order that
// setBackColor takes, so the two compare directly. Green 0x22 alone gives 0x002200.
int textColor(const QLabel *label)
{
    const QColor c = label->palette().color(QPalette::WindowText);
    return c.red() | (c.green() << 8) | (c.blue() << 16);
}

// Runs each test against the started program: dlg is the program's own opt, not a fresh dialog, so
// SetProp acts on the same form and ctl that the tests inspect.
class SetPropTest : public TestSupport::ProgramTest
{
protected:
    void SetUp() override
    {
        // opt is read only after the start. If it is null, the fatal assertion in SetUp keeps the
        // test body from running.
        startProgram();
        dlg = opt;
        ASSERT_NE(dlg, nullptr);
    }
    frmOption *dlg = nullptr;
};

// isHidden reads the label's own hidden flag, so the result does not depend on whether the form is
// on screen.
TEST_F(SetPropTest, UncheckingCheck1HidesAllLabelsAndCheckingShowsThemAgain)
{
    dlg->Check1->setChecked(false);
    dlg->SetProp();
    for (int i = 1; i <= kCellCount; ++i)
        EXPECT_TRUE(form->lblSeiriNum(i)->isHidden()) << i;
    dlg->Check1->setChecked(true);
    dlg->Combo2->setCurrentIndex(1); // "0,1,2... 39"
    dlg->SetProp();
    for (int i = 1; i <= kCellCount; ++i)
        EXPECT_FALSE(form->lblSeiriNum(i)->isHidden()) << i;
    EXPECT_NE(form->lblSeiriNum(40)->text(), QString());
    // Label 40's text under mode 1 is kept so that the second SetProp must change it. A numbering
    // that ignored Combo2 would leave the two equal.
    const QString modeOne40 = form->lblSeiriNum(40)->text();
    dlg->Combo2->setCurrentIndex(0);
    dlg->SetProp();
    EXPECT_NE(form->lblSeiriNum(40)->text(), modeOne40); // numbering follows the mode
}

// Each state's colour fills a different byte, so a mixed-up button or a swapped channel shows in
// the failure. Ending on state 0 also proves that its colour comes back after the others.
TEST_F(SetPropTest, LabelsTakeTheColourOfTheCurrentBacklightState)
{
    frmOption::setBackColor(dlg->Command5(0), 0x000011);
    frmOption::setBackColor(dlg->Command5(1), 0x002200);
    frmOption::setBackColor(dlg->Command5(2), 0x330000);
    const int expected[3] = {0x000011, 0x002200, 0x330000};
    for (int k : {1, 2, 0}) {
        ctl->Option4(k)->setChecked(true);
        dlg->SetProp();
        for (int i : {1, 17, 40})
            EXPECT_EQ(textColor(form->lblSeiriNum(i)), expected[k]) << "state " << k << " label " << i;
    }
}

// One cell holds a number and one holds text, set before SetProp, so recolouring must preserve
// both kinds of value.
TEST_F(SetPropTest, DigitColoursReachEveryCellAndBothClockCellsKeepingValues)
{
    form->Degit(5)->setValue(230);
    form->Degit(40)->setValue(QStringLiteral("12"));
    frmOption::setBackColor(dlg->Command8(0), 0x101010);
    frmOption::setBackColor(dlg->Command8(1), 0x202020);
    frmOption::setBackColor(dlg->Command8(2), 0x0000FF);
    dlg->SetProp();
    std::vector<V_Edavo *> cells;
    for (int i = 1; i <= kCellCount; ++i)
        cells.push_back(form->Degit(i));
    // The clock cells count from 0, while the ordinary cells count from 1.
    cells.push_back(form->TimeDegit(0));
    cells.push_back(form->TimeDegit(1));
    for (V_Edavo *cell : cells) {
        EXPECT_EQ(cell->BackColor(), 0x101010) << cell->objectName().toStdString();
        EXPECT_EQ(cell->BaseForeColor(), 0x202020) << cell->objectName().toStdString();
        EXPECT_EQ(cell->DegitForeColor(), 0x0000FF) << cell->objectName().toStdString();
    }
    EXPECT_EQ(form->Degit(5)->Value().toInt(), 230);
    EXPECT_EQ(form->Degit(40)->Value().toString(), QStringLiteral("12"));
}

TEST_F(SetPropTest, StopNameDisplayGetsItsOptionsAndMinusOneForUnselectedLists)
{
    // Index -1 clears a combo box's selection in Qt.
    for (QComboBox *list : {dlg->Combo3, dlg->Combo5, dlg->Combo6})
        list->setCurrentIndex(-1);
    frmOption::setBackColor(dlg->Command9(0), 0x010203);
    frmOption::setBackColor(dlg->Command9(1), 0x040506);
    frmOption::setBackColor(dlg->Command9(2), 0x070809);
    dlg->Check4->setChecked(true);
    dlg->Check5->setChecked(false);
    ChimeiCtl_C2 *chimei = form->ChimeiCtl;
    // Start from values that differ from the expected ones, so that -1, -1 and 0 can only come
    // from SetProp.
    chimei->setFontMode(3);
    chimei->setTsugiwaMode(2);
    chimei->setTsugiwaFontMode(1);
    dlg->SetProp();
    EXPECT_EQ(chimei->FontMode(), -1);
    EXPECT_EQ(chimei->TsugiwaFontMode(), -1);
    EXPECT_EQ(chimei->TsugiwaMode(), 0); // the display takes -1 as "no prefix"
    EXPECT_EQ(chimei->BackColor(), 0x010203);
    EXPECT_EQ(chimei->ForeColor(), 0x040506);
    EXPECT_EQ(chimei->TsugiwaColor(), 0x070809);
    EXPECT_TRUE(chimei->FontBold());
    EXPECT_FALSE(chimei->TsugiwaBold());

    // Three different indexes show which list feeds which property: Combo3 the font mode, Combo5
    // the prefix font mode and Combo6 the prefix mode.
    dlg->Combo3->setCurrentIndex(4);
    dlg->Combo5->setCurrentIndex(3);
    dlg->Combo6->setCurrentIndex(2);
    dlg->SetProp();
    EXPECT_EQ(chimei->FontMode(), 4);
    EXPECT_EQ(chimei->TsugiwaFontMode(), 3);
    EXPECT_EQ(chimei->TsugiwaMode(), 2);
}

TEST_F(SetPropTest, SettingsButtonDisablesBothWindowsWhileTheDialogIsUp)
{
    // Page 2 is picked before the first opening; the second opening checks that it is still the
    // page shown.
    dlg->Option1(2)->click();
    // These start opposite to the expected results, so a handler that never ran fails the checks.
    bool formEnabled = true, ctlEnabled = true, modal = false;
    TestSupport::whenModalAppears([&](QWidget *w) {
        modal = w == dlg;
        formEnabled = form->isEnabled();
        ctlEnabled = ctl->isEnabled();
        dlg->Command4->click();
    });
    // The handler is armed first because this click returns only once the dialog has closed. What
    // it recorded is the state during the dialog; the checks on form and ctl after it see the
    // state restored.
    ctl->Command4->click();
    EXPECT_TRUE(modal);
    EXPECT_FALSE(formEnabled);
    EXPECT_FALSE(ctlEnabled);
    EXPECT_TRUE(form->isEnabled());
    EXPECT_TRUE(ctl->isEnabled());
    EXPECT_FALSE(dlg->isVisible());

    bool pageKept = false;
    TestSupport::whenModalAppears([&](QWidget *) {
        pageKept = !dlg->Frame1(2)->isHidden() && dlg->Frame1(0)->isHidden();
        dlg->Command4->click();
    });
    ctl->Command4->click();
    EXPECT_TRUE(pageKept);
}

} // namespace
