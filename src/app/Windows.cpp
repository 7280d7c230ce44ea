// SPDX-License-Identifier: MIT
#include "app/Windows.h"

#include "app/IniFileWindows.h"
#include "panel/PanelHost.h"
#include "settings/frmOption.h"
#include "settings/mdlIniIoEx.h"

namespace Windows {

namespace {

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
    return g_option;
}

void setOption(frmOption *w)
{
    g_option = w;
    setOptions(w);
}

void connectModules()
{
    static IniSettingsLink settings;
    setSettingsLink(&settings);
    setRouteEditorLink(&routeEditor());
    mdlModel::setWindowsHost(&panelHost());
}

} // namespace Windows
