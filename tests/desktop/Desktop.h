// SPDX-License-Identifier: MIT
#pragma once

// What every desktop test knows of the desktop it runs on: the test program's main starts a
// private X server (with openbox unless told --no-window-manager) of the screen size given by
// --screen=WxH, at the scale QT_SCALE_FACTOR gives, and connects the QApplication to it.

#include <QPoint>
#include <QRect>
#include <QString>
#include <QStringList>

#include <functional>

#include "X11.h"

class QWidget;

namespace Desktop {

struct Setup
{
    QString display;
    bool windowManager = true;
    qreal scale = 1; // device pixels per logical pixel
};
const Setup &setup();
void setSetup(const Setup &s);

// An observer connection of the test's own.
X11 &x11();

// Polls `done` (letting the program's events run in between) until it holds or timeoutMs pass.
bool waitUntil(const std::function<bool()> &done, int timeoutMs = 10000);

// Logical pixels of the program to the server's pixels.
QRect toDevice(const QRect &logical);
QPoint toDevice(const QPoint &logical);
// A server point that is the logical point, as near as logical pixels can say: at scale 2 a frame
// border of one device pixel is half a logical pixel, so a frame may stand one device pixel off.
bool atLogical(QPoint device, QPoint logical);
// A frame whose bottom right corner is that of the screen, as near as logical pixels can say.
bool inBottomRightCorner(const QRect &frame, const QRect &screen);

// Real input through the X server's test extension (xdotool): a click or a key as a user's.
bool xdotool(const QStringList &args);
// Whether the X server gives a click at that point of a widget (its own logical coordinates) to
// the widget's window: no other top-level stands in front of it there.
bool inFrontAt(QWidget *widget, QPoint at);
// Clicks the left button at that point of a widget (its own logical coordinates), once its window
// is in front there: under load the window manager may still be stacking a window just shown.
bool clickAt(QWidget *widget, QPoint at, int button = 1);

} // namespace Desktop
