// SPDX-License-Identifier: MIT
#pragma once

// The window registry: start-up registers the three windows here, the hosts behind the lower
// folders' interfaces reach them here. Core sees its part through core/Windows.h.

#include "core/Windows.h"

class frmOption;

namespace Windows {

frmOption *option();

void setForm1(Form1 *w);
void setCtl(frmCtl *w);
void setOption(frmOption *w);

} // namespace Windows
