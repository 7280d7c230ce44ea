// SPDX-License-Identifier: MIT
#include "app/Windows.h"

#include "app/IniFileWindows.h"
#include "panel/PanelHost.h"
#include "settings/frmOption.h"
#include "settings/mdlIniIoEx.h"

namespace Windows {

namespace {

// The dialog under its own type, because core's registry knows it only as an OptionsView. Set by
// wire() and checked against core's pointer in option().
frmOption *g_option = nullptr;

class IniSettingsLink final : public SettingsLink
{
public:
    void GetCtrlDataInfo(frmCtl &ctl) override { mdlIniIoEx::GetCtrlDataInfo(ctl); }
    void SetCtrlDataInfo(frmCtl &ctl) override { mdlIniIoEx::SetCtrlDataInfo(ctl); }
    void writeSettingsFile() override { mdlIniIoEx::WriteIniFile(); }
};

} // namespace

frmOption *option()
{
    // Core's accessor refuses before the wiring and after unwire.
    if (options() != g_option)
        qFatal("Windows::option(): the options wired are not the dialog");
    return g_option;
}

void wire(Form1 &form, frmCtl &ctl, frmOption &option)
{
    g_option = &option;
    // The cast picks core's overload. Passing the frmOption unchanged would match this function
    // again and recurse without end.
    wire(form, ctl, static_cast<OptionsView &>(option));
}

void connectModules()
{
    // Static because its address is handed over and must stay valid after this function returns.
    static IniSettingsLink settings;
    setSettingsLink(&settings);
    setRouteEditorLink(&routeEditor());
    mdlModel::setWindowsHost(&panelHost());
}

} // namespace Windows
