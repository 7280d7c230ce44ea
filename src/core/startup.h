// SPDX-License-Identifier: MIT
#pragma once

class Form1;

// Runs the whole start-up sequence with a QApplication running: blank cells, panel defaults,
// hidden options dialog, control panel shown and placed, main window at the top left with rounded
// corners, then the settings file read and applied. Returns the main window (not yet shown);
// frmCtl and the hidden frmOption exist as top-level widgets and are wired in the window
// registry (core/Windows.h). The whole program's entry: defined by the wiring, app/startup.cpp,
// and called only from above core (main, tools, tests).
Form1 *startUp();
