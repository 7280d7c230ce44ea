// SPDX-License-Identifier: MIT
// The start-up sequence (declared in core/startup.h, the contract tools and tests start the program
// by): the windows made and registered, the settings file read at the start and written at the
// confirmed close.
#include "core/startup.h"

#include <QGuiApplication>
#include <QScreen>

#include "app/IniFileWindows.h"
#include "app/Windows.h"
#include "core/Form1.h"
#include "core/frmCtl.h"
#include "display/V_Edavo.h"
#include "panel/mdlModel.h"
#include "settings/frmOption.h"

// The load of the main window, in its order.
Form1 *startUp()
{
    auto *form = new Form1;
    Windows::setForm1(form);

    // 1. Every fare cell blank.
    for (int i = 1; i <= kCellCount; ++i)
        form->Degit(i)->ResetDegit(false);

    // 2, 3. The panel defaults touch the options dialog first: it comes into being here, hidden
    //       (its constructor is its load).
    auto *option = new frmOption;
    Windows::setOption(option);
    auto *ctl = new frmCtl;
    Windows::setCtl(ctl);
    mdlModel::InitPanel();

    // 4, 5. The control panel shows (its load runs now) and is placed on top once.
    ctl->show();
    ctl->raise();

    // 6, 7. Main window at the top left, control panel at the bottom right of the screen.
    form->move(0, 0);
    if (QScreen *screen = QGuiApplication::primaryScreen()) {
        const QRect area = screen->geometry();
        const QSize frame = ctl->frameGeometry().size();
        ctl->move(area.right() + 1 - frame.width(), area.bottom() + 1 - frame.height());
    }

    // 8, 9. Rounded corners.
    form->roundCorners();
    form->update();

    // 10. The stored settings, when there are any.
    mdlIniIoEx::ReadIniFile();
    return form;
}

void writeSettingsFile()
{
    mdlIniIoEx::WriteIniFile();
}
