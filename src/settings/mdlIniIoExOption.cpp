// SPDX-License-Identifier: MIT
// Sections 1 to 6 of the settings record between the options dialog's controls and the record:
// frmOption::GetOptionInfo and frmOption::SetOptionInfo, kept with the settings file.
#include "settings/frmOption.h"

#include "core/Windows.h"
#include "core/frmCtl.h"
#include "display/V_Edavo.h"
#include "settings/mdlIniIoEx.h"
#include "settings/mdlIniIoExControls.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>

using namespace mdlIniIoEx::Controls;

void frmOption::GetOptionInfo()
{
    OptionInfo &o = mdlIniIoEx::Record().Option;

    o.FareDataDir = Text2(0)->text();
    o.AnnounceDataDir = Text2(1)->text();

    o.SeiriNumShow = checkState(Check1);
    o.SeiriNumColorOff = backColor(Command5(0));
    o.SeiriNumColorOn1 = backColor(Command5(1));
    o.SeiriNumColorOn2 = backColor(Command5(2));
    o.SeiriNumMode = listIndex(Combo2);
    o.SeiriNumZeroPad = checkState(Check2);
    o.PanelAuto = optionFlag(Option3(0));
    o.PanelIndividual = optionFlag(Option3(1));
    o.PanelOffBuiltIn = optionFlag(Option3(7));
    o.PanelOffUser = optionFlag(Option3(6));
    o.PanelOn1BuiltIn = optionFlag(Option3(3));
    o.PanelOn1User = optionFlag(Option3(2));
    o.PanelOn2BuiltIn = optionFlag(Option3(4));
    o.PanelOn2User = optionFlag(Option3(5));
    o.PanelOffFile = txtSelectPanel(0)->text();
    o.PanelOn1File = txtSelectPanel(1)->text();
    o.PanelOn2File = txtSelectPanel(2)->text();

    o.DigitBackColor = backColor(Command8(0));
    o.DigitUnlitColor = backColor(Command8(1));
    o.DigitLitColor = backColor(Command8(2));
    o.InfoOrderShow = checkState(Check3(0));
    o.InfoOrderCell = listIndex(Combo4(0));
    o.InfoOrderFromZero = checkState(Check3(4));
    o.InfoSeiriShow = checkState(Check3(1));
    o.InfoSeiriCell = listIndex(Combo4(1));
    o.InfoRouteShow = checkState(Check3(2));
    o.InfoRouteCell = listIndex(Combo4(2));
    o.InfoColumnShow = checkState(Check3(3));
    o.InfoColumnNo = listIndex(Combo4(4));
    o.InfoColumnCell = listIndex(Combo4(3));

    o.ChimeiBackColor = backColor(Command9(0));
    o.ChimeiTextColor = backColor(Command9(1));
    o.ChimeiFont = listIndex(Combo3);
    o.ChimeiFontBold = checkState(Check4);
    o.TsugiwaShowMode = listIndex(Combo6);
    o.TsugiwaTextColor = backColor(Command9(2));
    o.TsugiwaFont = listIndex(Combo5);
    o.TsugiwaFontBold = checkState(Check5);

    o.RouteSetSound = txtSelectSound(0)->text();
    o.ResetSound = txtSelectSound(1)->text();
    o.StepSoundAlways = optionFlag(Option2(0));
    o.StepSoundByColumn = optionFlag(Option2(1));
    o.StepSoundSync = optionFlag(Option6(0));
    o.StepSoundAsync = optionFlag(Option6(1));
    o.StepSound = txtSelectSound(7)->text();
    o.StepSoundColumn = listIndex(Combo1);
    o.StepSound1 = txtSelectSound(8)->text();
    o.StepSound2 = txtSelectSound(9)->text();
    o.StepSound3 = txtSelectSound(10)->text();
    o.AnnounceSoundAlways = optionFlag(Option2(2));
    o.AnnounceSoundByFlag = optionFlag(Option2(3));
    o.AnnounceSoundSync = optionFlag(Option7(0));
    o.AnnounceSoundAsync = optionFlag(Option7(1));
    o.AnnounceSound = txtSelectSound(3)->text();
    o.AnnounceSound1 = txtSelectSound(4)->text();
    o.AnnounceSound2 = txtSelectSound(5)->text();
    o.AnnounceSound3 = txtSelectSound(6)->text();

    o.UseSeiriPrev = checkState(chkUseSeiriPrev);
    o.SeiriPlgPath = txtSeiriPlgDir->text();
    o.DateUpdate = optionFlag(Option4(0));
    o.DateHold = optionFlag(Option4(1));
    o.DateFixed = optionFlag(Option4(2));
    o.FixedDate = Label10->text();
}

void frmOption::SetOptionInfo()
{
    const OptionInfo &o = mdlIniIoEx::Record().Option;

    // 1. data folders
    Text2(0)->setText(o.FareDataDir);
    Text2(1)->setText(o.AnnounceDataDir);

    // 2. ticket numbers
    if (!setCheck(Check1, o.SeiriNumShow))
        return;
    setBackColor(Command5(0), o.SeiriNumColorOff);
    setBackColor(Command5(1), o.SeiriNumColorOn1);
    setBackColor(Command5(2), o.SeiriNumColorOn2);
    if (!setList(Combo2, o.SeiriNumMode) || !setCheck(Check2, o.SeiriNumZeroPad))
        return;

    // 3. panel pictures (the default of each pair is its first: automatic, built-in)
    setExclusive({{Option3(0), o.PanelAuto}, {Option3(1), o.PanelIndividual}}, 0);
    setExclusive({{Option3(7), o.PanelOffBuiltIn}, {Option3(6), o.PanelOffUser}}, 0);
    setExclusive({{Option3(3), o.PanelOn1BuiltIn}, {Option3(2), o.PanelOn1User}}, 0);
    setExclusive({{Option3(4), o.PanelOn2BuiltIn}, {Option3(5), o.PanelOn2User}}, 0);
    txtSelectPanel(0)->setText(o.PanelOffFile);
    txtSelectPanel(1)->setText(o.PanelOn1File);
    txtSelectPanel(2)->setText(o.PanelOn2File);

    // 4. the picture of the backlight state selected on the control panel follows
    if (frmCtl *ctl = Windows::ctl()) {
        const qint16 k = ctl->Option4(0)->isChecked() ? 0 : ctl->Option4(1)->isChecked() ? 1 : 2;
        ctl->Option4_Click(k);
        if (mdlIniIoEx::HasError())
            return;
    }

    // 5. digit colours
    setBackColor(Command8(0), o.DigitBackColor);
    setBackColor(Command8(1), o.DigitUnlitColor);
    setBackColor(Command8(2), o.DigitLitColor);

    // 6. information digits
    if (!setCheck(Check3(0), o.InfoOrderShow) || !setList(Combo4(0), o.InfoOrderCell) ||
        !setCheck(Check3(4), o.InfoOrderFromZero) || !setCheck(Check3(1), o.InfoSeiriShow) ||
        !setList(Combo4(1), o.InfoSeiriCell) || !setCheck(Check3(2), o.InfoRouteShow) ||
        !setList(Combo4(2), o.InfoRouteCell) || !setCheck(Check3(3), o.InfoColumnShow) ||
        !setList(Combo4(4), o.InfoColumnNo) || !setList(Combo4(3), o.InfoColumnCell))
        return;

    // 7. digit preview
    V_Edavo1->setBackColor(backColor(Command8(0)));
    V_Edavo1->setBaseForeColor(backColor(Command8(1)));
    V_Edavo1->setDegitForeColor(backColor(Command8(2)));

    // 8. stop-name display
    setBackColor(Command9(0), o.ChimeiBackColor);
    setBackColor(Command9(1), o.ChimeiTextColor);
    if (!setList(Combo3, o.ChimeiFont) || !setCheck(Check4, o.ChimeiFontBold) || !setList(Combo6, o.TsugiwaShowMode))
        return;
    setBackColor(Command9(2), o.TsugiwaTextColor);
    if (!setList(Combo5, o.TsugiwaFont) || !setCheck(Check5, o.TsugiwaFontBold))
        return;

    // 9. sounds (defaults: not synchronous for steps, always the one sound, synchronous announcements)
    txtSelectSound(0)->setText(o.RouteSetSound);
    txtSelectSound(1)->setText(o.ResetSound);
    setExclusive({{Option6(0), o.StepSoundSync}, {Option6(1), o.StepSoundAsync}}, 1);
    setExclusive({{Option2(0), o.StepSoundAlways}, {Option2(1), o.StepSoundByColumn}}, 0);
    txtSelectSound(7)->setText(o.StepSound);
    if (!setList(Combo1, o.StepSoundColumn))
        return;
    txtSelectSound(8)->setText(o.StepSound1);
    txtSelectSound(9)->setText(o.StepSound2);
    txtSelectSound(10)->setText(o.StepSound3);
    setExclusive({{Option7(0), o.AnnounceSoundSync}, {Option7(1), o.AnnounceSoundAsync}}, 0);
    setExclusive({{Option2(2), o.AnnounceSoundAlways}, {Option2(3), o.AnnounceSoundByFlag}}, 0);
    txtSelectSound(3)->setText(o.AnnounceSound);
    txtSelectSound(4)->setText(o.AnnounceSound1);
    txtSelectSound(5)->setText(o.AnnounceSound2);
    txtSelectSound(6)->setText(o.AnnounceSound3);

    // 10. ticket preview
    if (!setCheck(chkUseSeiriPrev, o.UseSeiriPrev))
        return;
    txtSeiriPlgDir->setText(o.SeiriPlgPath);
    setExclusive({{Option4(0), o.DateUpdate}, {Option4(1), o.DateHold}, {Option4(2), o.DateFixed}}, 0);
    Label10->setText(o.FixedDate);

    // 11. the plug-in listing; a missing or invalid plug-in says nothing here
    SetPlgin(txtSeiriPlgDir->text());
}
