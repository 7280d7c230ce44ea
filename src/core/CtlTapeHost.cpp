// SPDX-License-Identifier: MIT
#include "core/CtlTapeHost.h"

#include "core/DataIo.h"
#include "core/OptionsView.h"
#include "core/Windows.h"
#include "core/frmCtl.h"
#include "supportlib/QVP4Res.h"

bool CtlTapeHost::isVista()
{
    return GetOsInfo() == "Windows Vista";
}

QString CtlTapeHost::soundFile(int index)
{
    return Windows::options()->soundFile(index);
}

bool CtlTapeHost::alwaysSound()
{
    return Windows::options()->announceSoundAlways();
}

bool CtlTapeHost::soundSynchronous()
{
    return Windows::options()->announceSoundSynchronous();
}

bool CtlTapeHost::routeLoaded()
{
    // A load that fails keeps the previous StopCount, so this stays true after a refused route
    // setting.
    return m_ctl.route().StopCount > 0;
}

void CtlTapeHost::stepDisplay(int index)
{
    // Runs the handler directly, not through click(), so the button's enabled state is not
    // consulted here.
    m_ctl.Command2_Click(index);
}

void CtlTapeHost::setGroupEnabled(bool enabled)
{
    m_ctl.grpM_Tape->setEnabled(enabled);
}

void CtlTapeHost::setGroupCaption(const QString &caption)
{
    m_ctl.grpM_Tape->setTitle(caption);
}

void CtlTapeHost::setButtonsEnabled(bool enabled)
{
    // Separate from the group's own state: AutoTrip::tapeUsable wants both the group and
    // cmdTapeNext enabled.
    for (QPushButton *b : {m_ctl.cmdTapeNext, m_ctl.cmdTapeBack, m_ctl.cmdTapeStop, m_ctl.cmdTapeSet})
        b->setEnabled(enabled);
}

QWidget *CtlTapeHost::owner()
{
    return &m_ctl;
}

QString CtlTapeHost::fareFolder()
{
    return DataIo::normaliseFolder(Windows::options()->fareDataFolder());
}

QStringList CtlTapeHost::routeStopNames()
{
    QStringList rows;
    // Table rows count from 1, so list entry 0 is row 1; with no route set the list is empty.
    for (int row = 1; row <= m_ctl.route().StopCount; ++row)
        rows << m_ctl.route().FareTable(row).Chimei;
    return rows;
}
