// SPDX-License-Identifier: MIT
// The announcement tape's view of the real windows, reached through the window registry: options
// read from frmOption's controls at the moment they are needed, the group grpM_Tape and the step
// handler on frmCtl, the stop count and the stop names of the route.
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>

#include "app/Windows.h"
#include "core/DataIo.h"
#include "core/frmCtl.h"
#include "settings/frmOption.h"
#include "sound/mdlM_Tape.h"
#include "supportlib/QVP4Res.h"

namespace mdlM_Tape {
namespace {

// The member pointer lets one helper serve several option groups. A missing dialog or button
// counts as not selected.
bool optionSelected(QRadioButton *(frmOption::*button)(int) const, int index)
{
    const frmOption *options = Windows::option();
    const QRadioButton *b = options ? (options->*button)(index) : nullptr;
    return b && b->isChecked();
}

// Keeps no window pointers of its own: each call asks the registry again and tests what it gets
// before using it. Without the window, queries give empty or false and the setters do nothing, so
// the tape code needs no checks for that itself.
class WindowsTapeHost final : public TapeHost
{
public:
    bool isVista() override { return GetOsInfo() == "Windows Vista"; }
    QString soundFile(int index) override
    {
        const frmOption *options = Windows::option();
        const QLineEdit *e = options ? options->txtSelectSound(index) : nullptr;
        return e ? e->text() : QString();
    }
    bool alwaysSound() override { return optionSelected(&frmOption::Option2, 2); }
    bool soundSynchronous() override { return optionSelected(&frmOption::Option7, 0); }
    bool routeLoaded() override
    {
        // Both conditions are needed: the control panel can exist while its route still has no
        // stops.
        const frmCtl *ctl = Windows::ctl();
        return ctl && ctl->route().StopCount > 0;
    }
    void stepDisplay(int index) override
    {
        // Goes through the panel's own click handler, so a step asked for by the tape runs the
        // same code as that button.
        if (frmCtl *ctl = Windows::ctl())
            ctl->Command2_Click(index);
    }
    void setGroupEnabled(bool enabled) override
    {
        if (frmCtl *ctl = Windows::ctl(); ctl && ctl->grpM_Tape)
            ctl->grpM_Tape->setEnabled(enabled);
    }
    void setGroupCaption(const QString &caption) override
    {
        if (frmCtl *ctl = Windows::ctl(); ctl && ctl->grpM_Tape)
            ctl->grpM_Tape->setTitle(caption);
    }
    void setButtonsEnabled(bool enabled) override
    {
        frmCtl *ctl = Windows::ctl();
        if (!ctl)
            return;
        // Each button is tested separately, so a missing one does not keep the others from being
        // switched.
        for (QPushButton *b : {ctl->cmdTapeNext, ctl->cmdTapeBack, ctl->cmdTapeStop, ctl->cmdTapeSet}) {
            if (b)
                b->setEnabled(enabled);
        }
    }
    QWidget *owner() override { return Windows::ctl(); }
    QString fareFolder() override
    {
        const frmOption *options = Windows::option();
        // Without the dialog the result is an empty string that has not passed through
        // normaliseFolder.
        return options ? DataIo::normaliseFolder(options->Text2(0)->text()) : QString();
    }
    QStringList routeStopNames() override
    {
        QStringList rows;
        const frmCtl *ctl = Windows::ctl();
        if (!ctl)
            return rows;
        // Fare table rows count from 1 and the list from 0: with a StopCount of 3, rows 1 to 3
        // land at indexes 0 to 2. A count of 0 gives an empty list.
        for (int row = 1; row <= ctl->route().StopCount; ++row)
            rows << ctl->route().FareTable(row).Chimei;
        return rows;
    }
};

} // namespace
} // namespace mdlM_Tape

mdlM_Tape::TapeHost &Windows::tapeHost()
{
    // Made on the first call and kept for the rest of the run, so the returned reference stays
    // valid for callers that hold on to it.
    static mdlM_Tape::WindowsTapeHost host;
    return host;
}
