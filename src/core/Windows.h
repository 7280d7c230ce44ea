// SPDX-License-Identifier: MIT
#pragma once

#include <QString>

class Form1;
class frmCtl;
class OptionsView;

// The three windows live from start-up to the end of the run and call each other by design. This
// is the registry core and the folders above it reach them by. The start-up makes the three
// together and wires them in one step before any of them runs (app/startup.cpp); a test that makes
// its own windows makes all three and wires them too. Once wired, no accessor returns nullptr: one
// called before is a fault of the wiring and ends the program with a message.
namespace Windows {

Form1 *form1();
frmCtl *ctl();
// The options dialog as core reads it (frmOption, which sits above core).
OptionsView *options();

// The wiring's side (app/Windows.h wires frmOption as itself too).
void wire(Form1 &form, frmCtl &ctl, OptionsView &options);
// Before the windows go (a test's end): the accessors refuse again.
void unwire();
// Whether the windows are wired: the settings file's record is read and written without them in a
// test of the file alone (app/IniFileWindows.cpp).
bool wired();

// What the control panel needs of the settings file, which sits above core: section 7 of its
// record from and into the panel, and the write at the confirmed close. The wiring implements it
// over the settings module and hands it over (app/Windows.h, connectModules).
class SettingsLink
{
public:
    virtual ~SettingsLink() = default;
    virtual void GetCtrlDataInfo(frmCtl &ctl) = 0;
    virtual void SetCtrlDataInfo(frmCtl &ctl) = 0;
    // Collects the settings from the windows and writes the file.
    virtual void writeSettingsFile() = 0;
};

// nullptr: none, as in a test without the wiring; the panel's halves and the write then do nothing.
void setSettingsLink(SettingsLink *link);
SettingsLink *settingsLink();

// What the unit's menu item 路線データの編集… opens: the route editor, which sits above the windows.
// The wiring implements it and hands it over (app/RouteEditorWindows.cpp); without one the item is
// not offered.
class RouteEditorLink
{
public:
    virtual ~RouteEditorLink() = default;
    // The editor on routeText (the route that is set), or on a new route when it is empty.
    virtual void openRouteEditor(const QString &routeText) = 0;
};

void setRouteEditorLink(RouteEditorLink *link);
RouteEditorLink *routeEditorLink();

// The settings file written through the link (frmCtl::queryUnload).
void writeSettingsFile();

} // namespace Windows
