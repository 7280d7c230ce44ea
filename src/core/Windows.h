// SPDX-License-Identifier: MIT
#pragma once

class Form1;
class frmCtl;
class OptionsView;

// The three windows live from start-up to the end of the run and call each other by design. This
// is what core and the folders above it see of the window registry, which the wiring keeps
// (app/Windows.h); each accessor returns nullptr before its window is created (and in tests that
// build only part of the program).
namespace Windows {

Form1 *form1();
frmCtl *ctl();
// The options dialog as core reads it.
OptionsView *options();

} // namespace Windows
