// SPDX-License-Identifier: MIT
#pragma once

// The wiring's side of the window registry (core/Windows.h): the options dialog as itself, and
// the hosts the folders below the windows reach them through.

#include "core/Windows.h"

class frmOption;

namespace mdlModel {
class PanelHost;
}

namespace Windows {

// The options dialog as itself; never nullptr once wired.
frmOption *option();
// Wires the three windows, the dialog both as itself and as core's OptionsView.
void wire(Form1 &form, frmCtl &ctl, frmOption &option);

// Hands the folders below the windows what they need from above: the panel's host over this
// registry and the control panel's settings link. startUp does it first; a test
// or tool that wires windows by hand does it too. Doing it again changes nothing.
void connectModules();

// The route editor the unit's menu opens (app/RouteEditorWindows.cpp).
RouteEditorLink &routeEditor();

// The host connectModules hands over (app/PanelHostWindows.cpp).
mdlModel::PanelHost &panelHost();

} // namespace Windows
