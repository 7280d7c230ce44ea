// SPDX-License-Identifier: MIT
// Section 7 of the settings record between the control panel and the record:
// frmCtl::GetCtrlDataInfo and frmCtl::SetCtrlDataInfo, kept with the settings file.
#include "core/frmCtl.h"

#include "core/DesktopWindow.h"
#include "settings/mdlIniIoEx.h"
#include "settings/mdlIniIoExControls.h"

using namespace mdlIniIoEx::Controls;

void frmCtl::GetCtrlDataInfo()
{
    CtrlDataInfo &c = mdlIniIoEx::Record().CtrlData;
    const QPoint frame = DesktopWindow::framePositionTwips(this);
    c.CtlLeft = frame.x();
    c.CtlTop = frame.y();
    c.ScrollSpeed = HScroll1(0)->value();
    c.ScrollInterval = HScroll1(1)->value();
    c.InputPanel = InputPanel;
    c.PreviewOpen = checkState(Check4);
    c.LateNight = checkState(Check2);
}

void frmCtl::SetCtrlDataInfo()
{
    const CtrlDataInfo &c = mdlIniIoEx::Record().CtrlData;

    // Each field is noted before it is applied: a read that stops keeps what it never reached.
    using mdlIniIoEx::NoteApplying;

    // The frame where it was, unless no usable part of it would show on any screen.
    NoteApplying("CtlLeft");
    NoteApplying("CtlTop");
    DesktopWindow::restoreFramePosition(this, QPoint(c.CtlLeft, c.CtlTop));
    NoteApplying("ScrollSpeed");
    if (!setScroll(HScroll1(0), c.ScrollSpeed))
        return;
    NoteApplying("ScrollInterval");
    if (!setScroll(HScroll1(1), c.ScrollInterval))
        return;
    // As a change does, also for values the bars already had.
    HScroll1_Change(0);
    HScroll1_Change(1);
    NoteApplying("InputPanel");
    InputPanel = c.InputPanel;

    // ">>" reacts to a click only; a changed value runs its handler as a click does.
    const bool wasOpen = Check4->isChecked();
    NoteApplying("PreviewOpen");
    if (!setCheck(Check4, c.PreviewOpen))
        return;
    if (Check4->isChecked() != wasOpen)
        Check4_Click();
    NoteApplying("LateNight");
    if (!setCheck(Check2, c.LateNight))
        return;

    if (InputPanel != 0 && InputPanel != 1) {
        mdlIniIoEx::RaiseError(
            ErrorNumber::ControlArrayElementMissing,
            QStringLiteral("コントロール配列の要素 '%1' は存在しません。（Frame1）").arg(InputPanel));
        return;
    }
    Frame1_DblClick(InputPanel);
}
