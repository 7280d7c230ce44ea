// SPDX-License-Identifier: MIT
// A fixture for the include check: core reaching up into settings must be refused.
#include "display/Fine.h"
#include "settings/frmOption.h"
