// SPDX-License-Identifier: MIT
// The start-up yardstick: the plainest two-window Qt Widgets program, a window of the main window's
// size and one of the control panel's, shown. bench_startup starts it as a fresh process beside the
// program and reads the same clock, so the program's start-up is given as a multiple of what Qt
// itself needs to bring two windows to the screen on that machine, under that load.
#include <QApplication>
#include <QTimer>
#include <QWidget>

#include <cstdlib>

#include "StartupWatch.h"
#include "base/CtlSize.h"
#include "base/MainGrid.h"

int main(int argc, char **argv)
{
    StartupClock::stamp("main");
    QApplication app(argc, argv);
    StartupClock::stamp("application");
    QWidget main;
    main.setFixedSize(MainGrid::kWidth, MainGrid::kHeight);
    QWidget panel;
    panel.setFixedSize(Twips::toPixels(CtlSize::kClosedWidthTwips), CtlSize::kClientHeight);
    StartupWatch watch(&main, &panel);
    panel.show();
    main.show();
    StartupClock::stamp("shown");
    QTimer::singleShot(20000, [] { std::_Exit(3); });
    return QApplication::exec();
}
