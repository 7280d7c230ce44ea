// SPDX-License-Identifier: MIT
// What core reads of the dialog (OptionsView): each answer comes from its control as it is now.
#include "settings/frmOption.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>

namespace {

// A null button counts as not checked, so the answers built on this need no test of their own.
bool checked(const QAbstractButton *button)
{
    return button && button->isChecked();
}

// A missing list gives -1, the same number QComboBox gives when nothing is selected, so callers
// cannot tell the two apart.
int listIndex(const QComboBox *list)
{
    return list ? list->currentIndex() : -1;
}

QString text(const QLineEdit *edit)
{
    return edit ? edit->text() : QString();
}

} // namespace

QString frmOption::fareDataFolder() const
{
    return text(Text2(0));
}

QString frmOption::announceDataFolder() const
{
    return text(Text2(1));
}

QString frmOption::soundFile(int index) const
{
    return text(txtSelectSound(index));
}

bool frmOption::infoShown(int info) const
{
    return checked(Check3(info));
}

int frmOption::infoCell(int info) const
{
    return listIndex(Combo4(info));
}

// Element 4 of Check3 and Combo4 is read here and in infoColumn as a setting of its own;
// infoShown(4) and infoCell(4) would read the same two controls.
bool frmOption::infoFromZero() const
{
    return checked(Check3(4));
}

int frmOption::infoColumn() const
{
    return listIndex(Combo4(4));
}

OptionsView::TicketDate frmOption::ticketDate() const
{
    if (checked(Option4(0)))
        return TicketDate::EachDrawing;
    if (checked(Option4(1)))
        return TicketDate::FromRouteSetting;
    // Reached when neither of the first two buttons is checked, so a group without a choice also
    // counts as Fixed.
    return TicketDate::Fixed;
}

QString frmOption::fixedTicketDate() const
{
    return Label10->text();
}

bool frmOption::previewInUse() const
{
    return checked(chkUseSeiriPrev);
}

QString frmOption::pluginPath() const
{
    return text(txtSeiriPlgDir);
}

int frmOption::tsugiwaMode() const
{
    return listIndex(Combo6);
}

bool frmOption::stepSoundAlways() const
{
    return checked(Option2(0));
}

int frmOption::stepSoundColumn() const
{
    return listIndex(Combo1);
}

bool frmOption::stepSoundSynchronous() const
{
    return checked(Option6(0));
}

bool frmOption::announceSoundAlways() const
{
    return checked(Option2(2));
}

bool frmOption::announceSoundSynchronous() const
{
    return checked(Option7(0));
}

void frmOption::showModal()
{
    // Runs an event loop of its own and returns when the dialog closes; the result code is
    // dropped.
    exec();
}
