// SPDX-License-Identifier: MIT
#pragma once

// The announcement tape's view of the unit it belongs to: its control panel (the group grpM_Tape,
// the step, the route that is set), which is always there, and the options, read from the options
// dialog at the moment they are needed (wired with the windows at start-up).

#include "sound/mdlM_Tape.h"

class frmCtl;

class CtlTapeHost final : public mdlM_Tape::TapeHost
{
public:
    explicit CtlTapeHost(frmCtl &ctl) : m_ctl(ctl) {}

    bool isVista() override;
    QString soundFile(int index) override;
    bool alwaysSound() override;
    bool soundSynchronous() override;
    bool routeLoaded() override;
    void stepDisplay(int index) override;
    void setGroupEnabled(bool enabled) override;
    void setGroupCaption(const QString &caption) override;
    void setButtonsEnabled(bool enabled) override;
    QWidget *owner() override;
    QString fareFolder() override;
    QStringList routeStopNames() override;

private:
    frmCtl &m_ctl;
};
