// SPDX-License-Identifier: MIT
// SetProp: the options that shape the main window, pushed into its display elements, read from
// the dialog's controls (never from the settings record).
#include "settings/frmOption.h"

#include "core/Form1.h"
#include "core/Windows.h"
#include "core/frmCtl.h"
#include "display/ChimeiCtl_C2.h"
#include "display/V_Edavo.h"
#include "panel/mdlModel.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QPushButton>

namespace {
// The control panel's backlight state: 0 OFF, 1 ON1, otherwise 2.
qint16 backlightState(const frmCtl *ctl)
{
    if (ctl->Option4(0)->isChecked())
        return 0;
    if (ctl->Option4(1)->isChecked())
        return 1;
    return 2;
}
} // namespace

void frmOption::SetProp()
{
    Form1 *form = Windows::form1();
    frmCtl *ctl = Windows::ctl();

    const bool shown = Check1->checkState() != Qt::Unchecked;
    for (int i = 1; i <= kCellCount; ++i)
        form->lblSeiriNum(i)->setVisible(shown);

    mdlModel::SeirikenNumSet(static_cast<std::int16_t>(Combo2->currentIndex()), Check2->isChecked() ? 1 : 0);

    // The colour of the state selected last wins, as the three tests run in this order.
    int color = 0x000000;
    if (ctl->Option4(0)->isChecked())
        color = backColor(Command5(0));
    if (ctl->Option4(1)->isChecked())
        color = backColor(Command5(1));
    if (ctl->Option4(2)->isChecked())
        color = backColor(Command5(2));
    mdlModel::setSeiriNumColor(color);

    const int back = backColor(Command8(0));
    const int unlit = backColor(Command8(1));
    const int lit = backColor(Command8(2));
    auto colour = [&](V_Edavo *cell) {
        cell->setBackColor(back);
        cell->setBaseForeColor(unlit);
        cell->setDegitForeColor(lit);
    };
    for (int i = 1; i <= kCellCount; ++i)
        colour(form->Degit(i));
    colour(form->TimeDegit(0));
    colour(form->TimeDegit(1));

    ChimeiCtl_C2 *chimei = form->ChimeiCtl;
    chimei->setBackColor(backColor(Command9(0)));
    chimei->setForeColor(backColor(Command9(1)));
    chimei->setFontMode(Combo3->currentIndex());
    chimei->setFontBold(Check4->isChecked());
    chimei->setTsugiwaMode(Combo6->currentIndex());
    chimei->setTsugiwaColor(backColor(Command9(2)));
    chimei->setTsugiwaFontMode(Combo5->currentIndex());
    chimei->setTsugiwaBold(Check5->isChecked());

    ctl->Option4_Click(backlightState(ctl));
}
