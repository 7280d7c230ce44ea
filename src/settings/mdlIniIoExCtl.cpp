// SPDX-License-Identifier: MIT
// Section 7 of the settings record between the control panel and the record, kept with the
// settings file: the halves of frmCtl::GetCtrlDataInfo and frmCtl::SetCtrlDataInfo, which reach
// them through the settings link (core/Windows.h).
#include "core/DesktopWindow.h"
#include "core/frmCtl.h"
#include "settings/mdlIniIoEx.h"
#include "settings/mdlIniIoExControls.h"

using namespace mdlIniIoEx::Controls;

namespace mdlIniIoEx {

void GetCtrlDataInfo(frmCtl &ctl)
{
    CtrlDataInfo &c = Record().CtrlData;
    const QPoint frame = DesktopWindow::framePositionTwips(&ctl);
    c.CtlLeft = frame.x();
    c.CtlTop = frame.y();
    c.ScrollSpeed = ctl.HScroll1(0)->value();
    c.ScrollInterval = ctl.HScroll1(1)->value();
    c.InputPanel = ctl.InputPanel;
    c.PreviewOpen = checkState(ctl.Check4);
    c.LateNight = checkState(ctl.Check2);
}

void SetCtrlDataInfo(frmCtl &ctl)
{
    const CtrlDataInfo &c = Record().CtrlData;

    // Each field is noted before it is applied: a read that stops keeps what it never reached.

    // The frame where it was, unless no usable part of it would show on any screen.
    NoteApplying("CtlLeft");
    NoteApplying("CtlTop");
    DesktopWindow::restoreFramePosition(&ctl, QPoint(c.CtlLeft, c.CtlTop));
    NoteApplying("ScrollSpeed");
    if (!setScroll(ctl.HScroll1(0), c.ScrollSpeed))
        return;
    NoteApplying("ScrollInterval");
    if (!setScroll(ctl.HScroll1(1), c.ScrollInterval))
        return;
    // As a change does, also for values the bars already had.
    ctl.HScroll1_Change(0);
    ctl.HScroll1_Change(1);
    NoteApplying("InputPanel");
    ctl.InputPanel = c.InputPanel;

    // ">>" reacts to a click only; a changed value runs its handler as a click does.
    const bool wasOpen = ctl.Check4->isChecked();
    NoteApplying("PreviewOpen");
    if (!setCheck(ctl.Check4, c.PreviewOpen))
        return;
    if (ctl.Check4->isChecked() != wasOpen)
        ctl.Check4_Click();
    NoteApplying("LateNight");
    if (!setCheck(ctl.Check2, c.LateNight))
        return;

    if (ctl.InputPanel != 0 && ctl.InputPanel != 1) {
        RaiseError(ErrorNumber::ControlArrayElementMissing,
                   QStringLiteral("コントロール配列の要素 '%1' は存在しません。（Frame1）").arg(ctl.InputPanel));
        return;
    }
    ctl.Frame1_DblClick(ctl.InputPanel);
}

} // namespace mdlIniIoEx
