// SPDX-License-Identifier: MIT
#include "core/Windows.h"

#include "core/frmCtl.h"

namespace Windows {

namespace {
// Borrowed pointers: nothing here deletes them, so an object must stay alive until its pointer is
// replaced or cleared.
Form1 *g_form1 = nullptr;
frmCtl *g_ctl = nullptr;
OptionsView *g_options = nullptr;
SettingsLink *g_settings = nullptr;
RouteEditorLink *g_routeEditor = nullptr;
// A null pointer ends the program with the accessor's name, as qFatal does not return; callers
// need not test the result.
template <typename T> T *wired(T *window, const char *name)
{
    if (!window)
        qFatal("Windows::%s() before the windows were wired", name);
    return window;
}

} // namespace

Form1 *form1()
{
    return wired(g_form1, "form1");
}

frmCtl *ctl()
{
    return wired(g_ctl, "ctl");
}

OptionsView *options()
{
    return wired(g_options, "options");
}

void wire(Form1 &form, frmCtl &ctl, OptionsView &options)
{
    g_form1 = &form;
    g_ctl = &ctl;
    g_options = &options;
}

// Testing one pointer is enough, because wire() and unwire() set all three together.
bool wired()
{
    return g_form1 != nullptr;
}

// The two links stay as they are; clearing one takes its own setter with null.
void unwire()
{
    g_form1 = nullptr;
    g_ctl = nullptr;
    g_options = nullptr;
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
    // Without a settings link nothing is written, and the caller is not told.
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
