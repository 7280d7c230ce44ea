// SPDX-License-Identifier: MIT
#pragma once

// What the panel module (mdlModel) needs of the windows, which sit above it. The wiring hands it
// the real host (app/PanelHostWindows.cpp), which reaches Form1, frmCtl and frmOption through the
// window registry, wired before the module's first call; setHost installs another (a test's
// fake), which may answer nullptr for a window or label it lacks.

class QCheckBox;
class QImage;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QWidget;

namespace mdlModel {

class PanelHost
{
public:
    virtual ~PanelHost() = default;

    // --- Form1, the main window -------------------------------------------------------------
    // The window itself (owner of the labels' error box); nullptr while there is none.
    virtual QWidget *form() = 0;
    // Ticket-number labels 0..40 (0 is hidden and never written here); the text colour of a
    // label is its palette's QPalette::WindowText. nullptr for a label that is missing.
    virtual QLabel *lblSeiriNum(int index) = 0;
    // Hidden picture holders 0..2 outside the visible area; their pixmap() is the picture.
    virtual QLabel *imgRes(int index) = 0;
    // Draws the picture into the window's persistent back buffer from the top-left corner at its
    // own size over the window's grey (cut off at the right and bottom when larger).
    virtual void setPanelPicture(const QImage &picture) = 0;

    // --- frmCtl, the control panel ----------------------------------------------------------
    // Owner of the backlight's error box; nullptr while there is none.
    virtual QWidget *ctl() = 0;

    // --- frmOption, the options dialog --------------------------------------------------------
    virtual bool hasOption() = 0;
    // Brings the dialog into being, hidden, and registers it (the first touch at start-up).
    virtual void createOption() = 0;
    virtual QCheckBox *Check1() = 0;                      // ticket-number labels shown
    virtual QPushButton *Command5(int index) = 0;         // 0 OFF, 1 ON1, 2 ON2 ticket-number colours
    virtual QRadioButton *Option3(int index) = 0;         // 0..7 panel options
    virtual QLineEdit *txtSelectPanel(int index) = 0;     // 0..2 picture files
    virtual int backColor(const QPushButton *button) = 0; // a colour button's back colour, 0x00BBGGRR
    virtual void setBackColor(QPushButton *button, int color) = 0;
};

// The wiring's host over the real windows (app/, at start-up). The caller keeps ownership.
void setWindowsHost(PanelHost *host);
// Installs another host in place of the windows' (nullptr = the windows' again). The caller keeps
// ownership.
void setHost(PanelHost *host);
// The host installed, else the windows', else one that sees no window (nothing wired).
PanelHost &host();

} // namespace mdlModel
