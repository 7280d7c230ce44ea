// SPDX-License-Identifier: MIT
#include "startup.h"

#include "core/Form1.h"
#include "core/Windows.h"
#include "core/frmCtl.h"

// Creates and registers Form1 before frmCtl, whose handlers fetch it through Windows::form1()
// without null checks.
Form1 *startUp()
{
    auto *form = new Form1;
    Windows::setForm1(form);
    auto *ctl = new frmCtl;
    Windows::setCtl(ctl);
    ctl->show();
    return form;
}
