// SPDX-License-Identifier: MIT
// SetProp: the options that shape the main window, pushed into its display elements.
#include "settings/frmOption.h"

void frmOption::SetProp()
{
    // Needs the main window's elements and the panel module (not linked yet).
}

