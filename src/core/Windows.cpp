// SPDX-License-Identifier: MIT
#include "core/Windows.h"

#include "core/frmCtl.h"

namespace Windows {

namespace {
Form1 *g_form1 = nullptr;
frmCtl *g_ctl = nullptr;
OptionsView *g_options = nullptr;
SettingsLink *g_settings = nullptr;
RouteEditorLink *g_routeEditor = nullptr;
} // namespace

Form1 *form1()
{
    return g_form1;
}

frmCtl *ctl()
{
    return g_ctl;
}

OptionsView *options()
{
    return g_options;
}

void setForm1(Form1 *w)
{
    g_form1 = w;
}

void setCtl(frmCtl *w)
{
    g_ctl = w;
}

void setOptions(OptionsView *view)
{
    g_options = view;
}

void setSettingsLink(SettingsLink *link)
{
    g_settings = link;
}

SettingsLink *settingsLink()
{
    return g_settings;
}

void setRouteEditorLink(RouteEditorLink *link)
{
    g_routeEditor = link;
}

RouteEditorLink *routeEditorLink()
{
    return g_routeEditor;
}

void writeSettingsFile()
{
    if (g_settings)
        g_settings->writeSettingsFile();
}

} // namespace Windows

// Section 7 belongs to the settings record above core; the panel's operations keep their names.
void frmCtl::GetCtrlDataInfo()
{
    if (Windows::SettingsLink *link = Windows::settingsLink())
        link->GetCtrlDataInfo(*this);
}

void frmCtl::SetCtrlDataInfo()
{
    if (Windows::SettingsLink *link = Windows::settingsLink())
        link->SetCtrlDataInfo(*this);
}
