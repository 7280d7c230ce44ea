// SPDX-License-Identifier: MIT
#pragma once

// The three windows made and wired as the start-up does, without the rest of the start-up (no
// panel defaults, no settings file, nothing shown): for a test of one window that reaches the
// others. Unwired before they go.

#include "app/Windows.h"
#include "core/Form1.h"
#include "core/frmCtl.h"
#include "settings/frmOption.h"

namespace TestSupport {

struct WiredWindows
{
    WiredWindows() { Windows::wire(form, ctl, option); }
    ~WiredWindows() { Windows::unwire(); }
    WiredWindows(const WiredWindows &) = delete;
    WiredWindows &operator=(const WiredWindows &) = delete;

    Form1 form;
    frmOption option;
    frmCtl ctl;
};

} // namespace TestSupport
