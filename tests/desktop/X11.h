// SPDX-License-Identifier: MIT
#pragma once

// The desktop as another client sees it (a pager, a task bar, the user): a connection of its own
// to the X server that reads what the window manager and the program published, and sends the
// requests a task bar sends. Coordinates are the server's (device) pixels.

#include <QHash>
#include <QList>
#include <QRect>
#include <QString>
#include <QStringList>

#include <functional>

#include <xcb/xcb.h>

namespace Desktop {

class X11
{
public:
    explicit X11(const QString &display);
    ~X11();
    X11(const X11 &) = delete;
    X11 &operator=(const X11 &) = delete;

    bool ok() const { return m_c && !xcb_connection_has_error(m_c); }
    xcb_window_t root() const { return m_root; }
    QSize screenSize() const { return m_screen; }

    xcb_atom_t atom(const char *name);
    QString atomName(xcb_atom_t a);

    // The atoms of an ATOM[] property, by name ("_NET_WM_STATE_SKIP_TASKBAR", …).
    QStringList atoms(xcb_window_t w, const char *property);
    // The 32-bit values of a property of any type (the five Motif hints, WM_STATE, …).
    QList<quint32> cardinals(xcb_window_t w, const char *property);
    QString name(xcb_window_t w); // _NET_WM_NAME, else WM_NAME
    // Top-level client windows whose name is exactly that (searched below the window manager's frames).
    QList<xcb_window_t> windowsNamed(const QString &title);

    // Where the window stands on the screen: its frame (the window manager's window around it,
    // or the window itself without one) and its own area.
    QRect frameOf(xcb_window_t w);
    QRect areaOf(xcb_window_t w);
    bool viewable(xcb_window_t w);
    // ICCCM WM_STATE: 1 normal, 3 iconic, 0 none.
    int wmState(xcb_window_t w);
    // Root-window stacking order, bottom first (_NET_CLIENT_LIST_STACKING, else the tree's order of
    // the frames).
    QList<xcb_window_t> stacking();

    // What a task bar sends: close (_NET_CLOSE_WINDOW), minimise (WM_CHANGE_STATE, IconicState).
    // Without a window manager a close is WM_DELETE_WINDOW sent to the client itself.
    void requestClose(xcb_window_t w, bool windowManager);
    void requestMinimise(xcb_window_t w);

    // How often the window has been unmapped (minimised, hidden) since this connection began to
    // watch it: an iconified window may be mapped again before its state could be read.
    void watchMapping(xcb_window_t w);
    int unmaps(xcb_window_t w);

private:
    xcb_window_t topLevelOf(xcb_window_t w);
    QList<xcb_window_t> children(xcb_window_t w);

    xcb_connection_t *m_c = nullptr;
    QHash<xcb_window_t, int> m_unmaps;
    xcb_window_t m_root = XCB_WINDOW_NONE;
    QSize m_screen;
};

} // namespace Desktop
