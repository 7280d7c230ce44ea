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

frmOption *option();
// Registers the dialog both as itself and as core's OptionsView.
void setOption(frmOption *w);

// Hands the folders below the windows what they need from above: the panel's host over this
// registry and the control panel's settings link. startUp does it first; a test
// or tool that registers windows by hand does it too. Doing it again changes nothing.
void connectModules();

// The route editor the unit's menu opens (app/RouteEditorWindows.cpp).
RouteEditorLink &routeEditor();

// The host connectModules hands over (app/PanelHostWindows.cpp).
mdlModel::PanelHost &panelHost();

} // namespace Windows
