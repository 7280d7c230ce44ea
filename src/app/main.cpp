// SPDX-License-Identifier: MIT
#include <QApplication>

#include "base/AppInfo.h"
#include "core/Form1.h"
#include "core/startup.h"

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    // Closing the last window must not quit behind the control panel's back: the system ends
    // only through the confirmed close.
    QApplication::setQuitOnLastWindowClosed(false);
    AppInfo::nameAfterProgramFile();
    AppInfo::installFontSubstitutions();
    AppInfo::installTranslations();
    Form1 *form = startUp();
    form->show();
    return QApplication::exec();
}
