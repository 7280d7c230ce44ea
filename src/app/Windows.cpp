// SPDX-License-Identifier: MIT
#include "app/Windows.h"

#include "settings/frmOption.h"

namespace Windows {

namespace {
// Null until start-up registers each window; setting a pointer neither takes ownership nor deletes
// the one before.
Form1 *g_form1 = nullptr;
frmCtl *g_ctl = nullptr;
frmOption *g_option = nullptr;
} // namespace

Form1 *form1()
{
    return g_form1;
}

frmCtl *ctl()
{
    return g_ctl;
}

frmOption *option()
{
    return g_option;
}

OptionsView *options()
{
    // The conversion to the base class needs frmOption's full definition.
    return g_option;
}

void setForm1(Form1 *w)
{
    g_form1 = w;
}

void setCtl(frmCtl *w)
{
    g_ctl = w;
}

void setOption(frmOption *w)
{
    g_option = w;
}

} // namespace Windows
