// SPDX-License-Identifier: MIT
// The start-up sequence (declared in core/startup.h, the contract tools and tests start the program
// by): the lower folders handed their hosts, the windows made and wired, the settings file read.
#include "core/startup.h"

#include <QGuiApplication>
#include <QPointer>
#include <QScreen>

#include <algorithm>

#include "app/IniFileWindows.h"
#include "app/Windows.h"
#include "core/DesktopWindow.h"
#include "core/Form1.h"
#include "core/frmCtl.h"
#include "display/V_Edavo.h"
#include "panel/mdlModel.h"
#include "settings/frmOption.h"
#include "sound/mdlM_Tape.h"

namespace {

QRect startUpArea()
{
    const QScreen *screen = QGuiApplication::primaryScreen();
    return screen ? screen->availableGeometry() : QRect();
}

} // namespace

// The load of the main window, in its order.
Form1 *startUp()
{
    Windows::connectModules();
    // The speech engine's groundwork goes ahead on a thread of its own while the windows are
    // made; the control panel's load takes it.
    mdlM_Tape::PrepareSpeech();
    // The three windows come into being together, hidden, the options dialog's constructor being
    // its load, and are wired before any of them runs.
    auto *form = new Form1;
    auto *option = new frmOption;
    auto *ctl = new frmCtl;
    Windows::wire(*form, *ctl, *option);

    // 1. Every fare cell blank.
    for (int i = 1; i <= kCellCount; ++i)
        form->Degit(i)->ResetDegit(false);

    // 2, 3. The panel defaults, on the options dialog.
    mdlModel::InitPanel();

    // 4, 5. The control panel shows (its load runs now) and is placed on top once.
    ctl->show();
    ctl->raise();

    // 6, 7. Main window at the top left, control panel at the bottom right of the screen's work
    //       area, by the frame's size once the window manager has framed it. Where the two
    //       cannot both fit without overlapping, the control panel is the one kept whole on the
    //       screen, and it comes in front once the main window shows.
    const QRect area = startUpArea();
    form->move(area.topLeft());
    DesktopWindow::placeFrame(ctl, [area](QSize frame) {
        return QPoint(std::max(area.left(), area.right() + 1 - frame.width()),
                      std::max(area.top(), area.bottom() + 1 - frame.height()));
    });
    // A test may end the program before the window manager frames the main window.
    DesktopWindow::whenFramed(form, [ctl = QPointer<frmCtl>(ctl)] {
        if (ctl)
            ctl->raise();
    });

    // 8, 9. Rounded corners.
    form->roundCorners();
    form->update();

    // 10. The stored settings, when there are any.
    mdlIniIoEx::ReadIniFile();
    return form;
}
