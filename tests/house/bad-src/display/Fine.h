// SPDX-License-Identifier: MIT
#pragma once
// A fixture for the include check: an include the arrows allow.
#include "base/BgrColor.h"
