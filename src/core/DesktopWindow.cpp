// SPDX-License-Identifier: MIT
#include "core/DesktopWindow.h"

#include <QEvent>
#include <QGuiApplication>
#include <QHash>
#include <QPointer>
#include <QScreen>
#include <QTimer>
#include <QWidget>
#include <QWindow>
#include <QtGui/qguiapplication_platform.h>

#include <xcb/xcb.h>

#include <algorithm>
#include <optional>
#include <vector>

#include "base/Twips.h"

namespace DesktopWindow {

namespace {

// Positions top-level windows and tells X11 window managers what a fixed window offers. Calls that
// take a window go through its Tracker, a child object made on first use, which holds the pending
// placement, the stored twips, the waiting callbacks and the hints. A placement is applied at once
// and, under xcb, again at the first Expose after a Show, when the frame is known; then the
// callbacks run. Show and Hide end the framed state there, so each showing goes through this
// again. reachablePosition is plain geometry without state, fed with the work areas as they are at
// the moment of the call.
QList<QRect> workAreas()
{
    QList<QRect> areas;
    for (const QScreen *screen : QGuiApplication::screens())
        areas.append(screen->availableGeometry());
    return areas;
}

// --- X11: the few hints Qt's window flags cannot give -------------------------------------------

xcb_connection_t *x11Connection()
{
    // Null on other platforms, which callers take as nothing to do.
    if (QGuiApplication::platformName() != QLatin1String("xcb"))
        return nullptr;
    auto *x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    return x11 ? x11->connection() : nullptr;
}

xcb_atom_t atom(xcb_connection_t *c, const char *name)
{
    // Asking the server costs a round trip, so known atoms are kept. A failed request is not
    // stored and is therefore tried again next time. The reply belongs to the caller and is
    // released with free.
    static QHash<QByteArray, xcb_atom_t> known;
    const QByteArray key(name);
    if (auto it = known.constFind(key); it != known.constEnd())
        return *it;
    xcb_intern_atom_reply_t *reply =
        xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, uint16_t(key.size()), key.constData()), nullptr);
    const xcb_atom_t a = reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
    free(reply);
    if (a != XCB_ATOM_NONE)
        known.insert(key, a);
    return a;
}

// The Motif hints: the functions and decorations the window offers.
enum : uint32_t {
    MwmHintsFunctions = 1u << 0,
    MwmHintsDecorations = 1u << 1,
    MwmFuncMove = 1u << 2,
    MwmFuncClose = 1u << 5,
    MwmDecorBorder = 1u << 1,
    MwmDecorTitle = 1u << 3,
    MwmDecorMenu = 1u << 4,
};

// Written after Qt's own (it writes them when the native window is made) and before the window is
// mapped, where window managers read them.
void writeFixedDialogHints(QWidget *widget, CloseBox closeBox)
{
    xcb_connection_t *c = x11Connection();
    if (!c)
        return;
    const xcb_window_t w = xcb_window_t(widget->winId());
    const bool close = closeBox == CloseBox::With;
    // The fields are flags, functions, decorations, input mode and status. With a close box the
    // first three are 3, 36 and 26; without one they are 3, 4 and 10.
    const uint32_t motif[5] = {MwmHintsFunctions | MwmHintsDecorations, MwmFuncMove | (close ? MwmFuncClose : 0u),
                               MwmDecorBorder | MwmDecorTitle | (close ? MwmDecorMenu : 0u), 0, 0};
    const xcb_atom_t motifAtom = atom(c, "_MOTIF_WM_HINTS");
    xcb_change_property(c, XCB_PROP_MODE_REPLACE, w, motifAtom, motifAtom, 32, 5, motif);

    // Qt keeps what _NET_WM_STATE already holds when it adds its own states at mapping.
    const xcb_atom_t state = atom(c, "_NET_WM_STATE");
    const xcb_atom_t skipTaskbar = atom(c, "_NET_WM_STATE_SKIP_TASKBAR");
    // The property is replaced as a whole, so the states already there are read first and written
    // back with the new one. A missing property has another type and leaves the list empty.
    std::vector<xcb_atom_t> states;
    if (xcb_get_property_reply_t *reply =
            xcb_get_property_reply(c, xcb_get_property(c, 0, w, state, XCB_ATOM_ATOM, 0, 64), nullptr)) {
        if (reply->format == 32 && reply->type == XCB_ATOM_ATOM) {
            const auto *data = static_cast<const xcb_atom_t *>(xcb_get_property_value(reply));
            // The length is in bytes and an atom takes four: 8 bytes are two atoms.
            states.assign(data, data + xcb_get_property_value_length(reply) / 4);
        }
        free(reply);
    }
    // The hints are written at every showing, so this test keeps the atom from piling up in the
    // list.
    if (std::find(states.begin(), states.end(), skipTaskbar) == states.end()) {
        states.push_back(skipTaskbar);
        xcb_change_property(c, XCB_PROP_MODE_REPLACE, w, state, XCB_ATOM_ATOM, 32, uint32_t(states.size()),
                            states.data());
    }
    // xcb only queues requests; this sends them now.
    xcb_flush(c);
}

// --- the state kept with each window ----------------------------------------------------------

// Only X11 has window managers that frame a window after it is mapped; elsewhere (offscreen) a
// window is where it is moved at once.
bool framesExist()
{
    return QGuiApplication::platformName() == QLatin1String("xcb");
}

// Follows one widget through its showings. It is the widget's child and dies with it, so the bare
// m_widget pointer stays good. A placement stays in m_pending until it has been applied with the
// frame known.
class Tracker : public QObject
{
public:
    explicit Tracker(QWidget *widget) : QObject(widget), m_widget(widget)
    {
        widget->installEventFilter(this);
        watchWindow();
        // A window already on screen may get no further first Expose to wait for, so it counts as
        // framed from the start.
        m_framed =
            !framesExist() || (widget->isVisible() && widget->windowHandle() && widget->windowHandle()->isExposed());
    }

    static Tracker *of(QWidget *widget)
    {
        // Looking among the children keeps it to one tracker per widget. The class has no
        // Q_OBJECT, hence dynamic_cast.
        for (QObject *child : widget->children())
            if (auto *t = dynamic_cast<Tracker *>(child))
                return t;
        return new Tracker(widget);
    }
    // Even a query can create the tracker, which adds a child and an event filter to the widget.
    static const Tracker *find(const QWidget *widget) { return of(const_cast<QWidget *>(widget)); }

    void place(std::function<QPoint(const QRect &frame, int titleHeight)> where, std::optional<QPoint> twips)
    {
        // A new placement replaces one still waiting. m_storedAt is cleared because the window
        // does not stand at the new point until apply has put it there.
        m_pending = std::move(where);
        m_storedTwips = twips;
        m_storedAt.reset();
        apply();
    }

    QPoint framePositionTwips() const
    {
        if (m_pending) {
            const QPoint target = m_pending(frame(), titleHeight());
            // Twips are finer than pixels, so converting back could change the stored figure; it
            // is returned as given while it still means the same pixel.
            if (m_storedTwips && target == pixelsOf(*m_storedTwips))
                return *m_storedTwips;
            return twipsOf(target);
        }
        const QPoint at = frame().topLeft();
        // Once the window has been moved the corner differs from m_storedAt, and the real position
        // is converted instead.
        if (m_storedTwips && m_storedAt == at)
            return *m_storedTwips;
        return twipsOf(at);
    }

    void whenFramed(std::function<void()> then)
    {
        if (m_framed)
            then();
        else
            m_onFramed.push_back(std::move(then));
    }

    void keepHints(CloseBox closeBox)
    {
        m_hints = closeBox;
        // A hidden window gets its hints at the next Show.
        if (m_widget->isVisible())
            writeFixedDialogHints(m_widget, closeBox);
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (watched == m_widget) {
            switch (event->type()) {
            case QEvent::Show:
                // The native window exists now and is not mapped yet.
                m_framed = !framesExist();
                // The native window may be new since the last showing, so the filter has to move
                // to it.
                watchWindow();
                if (m_hints)
                    writeFixedDialogHints(m_widget, *m_hints);
                break;
            case QEvent::Hide:
                m_framed = !framesExist();
                break;
            case QEvent::WindowStateChange:
                // Restoring waits for the event loop, so the state change is fully delivered
                // first. With the widget as context the call is dropped if the widget is destroyed
                // meanwhile.
                if (m_hints && m_widget->isMinimized())
                    QTimer::singleShot(0, m_widget, [w = m_widget] {
                        // Checked again, since the window may have been restored or hidden in
                        // between.
                        if (w->isMinimized() && w->isVisible()) {
                            w->showNormal();
                            w->raise();
                            w->activateWindow();
                        }
                    });
                break;
            default:
                break;
            }
        } else if (watched == m_window && event->type() == QEvent::Expose && !m_framed && m_window->isExposed()) {
            // Only the first exposure of a showing gets here; later ones find m_framed set.
            framed();
        }
        return QObject::eventFilter(watched, event);
    }

private:
    static QPoint twipsOf(QPoint pixels) { return {Twips::fromPixels(pixels.x()), Twips::fromPixels(pixels.y())}; }
    static QPoint pixelsOf(QPoint twips) { return {Twips::toPixels(twips.x()), Twips::toPixels(twips.y())}; }

    QRect frame() const { return m_widget->frameGeometry(); }
    // With the client area's top at 130 and the frame's at 100 this is 30; without a frame it is
    // 0.
    int titleHeight() const { return m_widget->geometry().top() - m_widget->frameGeometry().top(); }

    void watchWindow()
    {
        QWindow *window = m_widget->windowHandle();
        if (window == m_window)
            return;
        // m_window is a QPointer and turns null when the window is destroyed, so no filter is
        // removed from a dead object.
        if (m_window)
            m_window->removeEventFilter(this);
        m_window = window;
        if (m_window)
            m_window->installEventFilter(this);
    }

    // Before the frame is known this places the client area; applied again once it is.
    void apply()
    {
        if (!m_pending)
            return;
        const QPoint target = m_pending(frame(), titleHeight());
        m_widget->move(target);
        // Keeps the placement waiting, because the frame's size and title height can still change
        // the target.
        if (!m_framed)
            return;
        // Dropped once applied, so a later showing does not undo a move by the user.
        m_pending = nullptr;
        if (m_storedTwips) {
            if (target == pixelsOf(*m_storedTwips))
                m_storedAt = target;
            else
                m_storedTwips.reset(); // brought onto a screen: the window no longer stands at the stored point
        }
    }

    // The placement goes first, so callbacks run after the window has been sent to its final
    // place. Swapping the list out lets a callback register another without disturbing the loop,
    // and each runs once.
    void framed()
    {
        m_framed = true;
        apply();
        std::vector<std::function<void()>> callbacks;
        callbacks.swap(m_onFramed);
        for (const std::function<void()> &f : callbacks)
            f();
    }

    QWidget *m_widget;
    QPointer<QWindow> m_window;
    bool m_framed = false;
    std::function<QPoint(const QRect &, int)> m_pending;
    std::optional<QPoint> m_storedTwips;
    // The corner in pixels where the stored twips put the window; unset until that has happened
    // with the frame known.
    std::optional<QPoint> m_storedAt;
    std::vector<std::function<void()>> m_onFramed;
    std::optional<CloseBox> m_hints;
};

} // namespace

QPoint reachablePosition(const QRect &frame, int titleHeight, const QList<QRect> &screens)
{
    if (screens.isEmpty())
        return frame.topLeft();
    // A framed window is dragged by its title bar, one without a frame anywhere.
    const QRect grip =
        titleHeight > 0
            ? QRect(frame.topLeft(),
                    QSize(frame.width(), std::min(frame.height(), std::max(titleHeight, kReachable.height()))))
            : frame;
    // A window smaller than kReachable only has to show its whole grip.
    const int wantWidth = std::min(kReachable.width(), grip.width());
    const int wantHeight = std::min(kReachable.height(), grip.height());
    // One screen alone must hold enough of the grip. On a screen 1920 wide, a frame 400 wide at x
    // = 1870 shows 50 pixels and stays; at 1900 it shows 20 and is moved to 1520.
    for (const QRect &screen : screens) {
        const QRect part = grip & screen;
        if (part.width() >= wantWidth && part.height() >= wantHeight)
            return frame.topLeft();
    }

    // Squared distance between the two rectangles, 0 along an axis where they overlap. The 64-bit
    // type keeps the squares from overflowing. Of equally near screens the first in the list wins.
    auto distance = [&frame](const QRect &s) {
        const qint64 dx = std::max({0, s.left() - frame.right(), frame.left() - s.right()});
        const qint64 dy = std::max({0, s.top() - frame.bottom(), frame.top() - s.bottom()});
        return dx * dx + dy * dy;
    };
    const QRect nearest = *std::min_element(screens.begin(), screens.end(),
                                            [&](const QRect &a, const QRect &b) { return distance(a) < distance(b); });
    // The size test also protects std::clamp, whose upper bound must not lie below the lower one.
    auto into = [](int at, int size, int from, int length) {
        return size >= length ? from : std::clamp(at, from, from + length - size);
    };
    return {into(frame.left(), frame.width(), nearest.left(), nearest.width()),
            into(frame.top(), frame.height(), nearest.top(), nearest.height())};
}

void restoreFramePosition(QWidget *window, QPoint twips)
{
    const QPoint stored(Twips::toPixels(twips.x()), Twips::toPixels(twips.y()));
    // Only the corner is fixed; frame size and work areas are taken anew at each call, so the
    // second placement judges the real frame.
    Tracker::of(window)->place(
        [stored](const QRect &frame, int titleHeight) {
            return reachablePosition(QRect(stored, frame.size()), titleHeight, workAreas());
        },
        twips);
}

void placeFrame(QWidget *window, std::function<QPoint(QSize frameSize)> where)
{
    // Without stored twips, framePositionTwips converts from pixels.
    Tracker::of(window)->place([where = std::move(where)](const QRect &frame, int) { return where(frame.size()); },
                               std::nullopt);
}

QPoint framePositionTwips(const QWidget *window)
{
    return Tracker::find(window)->framePositionTwips();
}

void whenFramed(QWidget *window, std::function<void()> then)
{
    Tracker::of(window)->whenFramed(std::move(then));
}

void keepFixedDialogHints(QWidget *window, CloseBox closeBox)
{
    Tracker::of(window)->keepHints(closeBox);
}

} // namespace DesktopWindow
