// SPDX-License-Identifier: MIT
#pragma once

#include <QList>
#include <QString>

#include <functional>

#include "Render.h"

namespace Render {

// One thing the renderer does to the program, at a time from the start of the render: a click on
// a control of the control panel, or a check between them. An action runs when the program next
// waits for a frame at or after its time, as a click queued meanwhile would; actions of the same
// time run in their order.
struct Action
{
    qint64 atNs = 0;
    std::function<void()> run;
};

// The actions of a render, over the windows the start-up made: the backlight and late-night fares,
// route setting on the keypad at 0, the steps to the stop asked for, then the steps of --steps.
// fail(reason) ends the render (a route that did not set, a stop past the route's last).
QList<Action> buildTimeline(const Options &options, const std::function<void(const QString &)> &fail);

} // namespace Render
