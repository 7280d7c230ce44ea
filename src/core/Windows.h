// SPDX-License-Identifier: MIT
#pragma once

class Form1;
class frmCtl;
class frmOption;
class OptionsView;

// The three windows live from start-up to the end of the run and call each other by design
// (the options dialog is the live store of every option). Modules reach them here; each accessor
// returns nullptr before its window is created (and in tests that build only part of the program).
namespace Windows {

Form1 *form1();
frmCtl *ctl();
frmOption *option();
// The options dialog as core reads it.
OptionsView *options();

void setForm1(Form1 *w);
void setCtl(frmCtl *w);
void setOption(frmOption *w);

} // namespace Windows
