// SPDX-License-Identifier: MIT
#pragma once

// DesktopWindow: where a top-level window's frame stands, and what the window manager is told about
// the window. Stored positions are those of the frame's top-left corner, but under a window manager
// the frame exists only once the window has been mapped and framed: a position given earlier is
// applied at once (it places the client area) and again when the window is first exposed, when
// the frame is known. Without a window manager (and offscreen) the frame is the window itself.

#include <QList>
#include <QPoint>
#include <QRect>
#include <QSize>

#include <functional>

class QWidget;

namespace DesktopWindow {

// The part of a window's grip that must lie on some screen for the window to be reachable: of the
// top of a framed window (its title bar and what lies below it, 24 pixels in all), of any part of
// one without a frame.
inline constexpr QSize kReachable{48, 24};

// Where a frame of that geometry, with a title bar titleHeight pixels high (0: no frame), is put
// on the screens (their work areas): where it is when the screens hold all of it; else a frame
// that fits the screen holding most of it (or the nearest) goes wholly onto that screen; a larger
// one stays where it is when it is reachable there, else goes onto the nearest screen (its
// top-left corner on it).
QPoint reachablePosition(const QRect &frame, int titleHeight, const QList<QRect> &screens);

// Where a frame that is widened to newWidth goes: it grows to the right where the screen has room,
// else towards the left as far as it must (never past the screen's left edge).
QPoint widenedPosition(const QRect &frame, int newWidth, const QList<QRect> &screens);

// Whether the window stands where it was last placed, with no placement waiting for its frame.
bool placementSettled(const QWidget *window);
// The work areas of the screens.
QList<QRect> screenAreas();

// Puts the frame's top-left corner at the stored point (twips), brought onto the nearest screen
// when it would not be reachable there.
void restoreFramePosition(QWidget *window, QPoint twips);
// Puts the frame's top-left corner where `where` says for the frame's size, asked again once the
// frame is known (start-up's corners).
void placeFrame(QWidget *window, std::function<QPoint(QSize frameSize)> where);
// The frame's top-left corner in twips: where a placement not applied yet will put it; the stored
// point given to restoreFramePosition while the window still stands where that put it (so that
// a position survives a run unchanged, to the twip); else where the frame is.
QPoint framePositionTwips(const QWidget *window);

// Runs `then` once, when the window is next framed (at once when it is already), before a
// placement waiting for the frame is applied.
void whenFramed(QWidget *window, std::function<void()> then);

// Ends a move the window manager began for a press (QWindow::startSystemMove) when the release
// reached the window itself: the window manager took the move's start after the button was up, and
// would move the window with the pointer until the next click.
void endSystemMove(QWidget *window, QPoint globalPosition);

// What the window manager is told of a window with a fixed frame: no minimise or maximise box, a
// close box or none, and no task-bar entry (Qt's window flags and the Motif hints, which most X11
// window managers read). Such a window never stays minimised: a window manager that offers
// minimising anyway (openbox ignores the hint) gets it restored at once, since nothing else would
// bring it back. Kept up on every showing.
enum class CloseBox { Without, With };
void keepFixedDialogHints(QWidget *window, CloseBox closeBox);

} // namespace DesktopWindow
