// SPDX-License-Identifier: MIT
#pragma once

// The start-up's groundwork that needs no window, begun on other threads before the windows are
// made, so that it is done when the start-up comes to it: the speech engine's dictionary,
// synthesiser and GStreamer (unless a speech engine factory replaces the engine) and the dot
// faces the view menu asks about. It changes nothing in what the start-up does or in its order;
// it only takes the waiting out of it. startUp() calls begin() first, once the application object
// stands (what is read here may ask it for the program's name); a second call does nothing.
namespace WarmUp {

void begin();

} // namespace WarmUp
