// SPDX-License-Identifier: MIT
#include "core/DesktopWindow.h"

#include <QEvent>
#include <QGuiApplication>
#include <QHash>
#include <QPointer>
#include <QRegion>
#include <QScreen>
#include <QTimer>
#include <QWidget>
#include <QWindow>
#include <QtGui/qguiapplication_platform.h>

#include <xcb/xcb.h>

#include <algorithm>
#include <array>
#include <cstdlib>
#include <optional>
#include <vector>

#include "base/Twips.h"

namespace DesktopWindow {

namespace {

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

// Whether the window manager has told the window its frame: it put the frame's extents on the
// window (EWMH). A window manager that never tells (or none at all) leaves this to the exposure.
enum class FrameNews { NotYet, Told, NeverTold };

bool rootSupports(xcb_connection_t *c, xcb_window_t root, xcb_atom_t wanted)
{
    bool found = false;
    if (xcb_get_property_reply_t *reply = xcb_get_property_reply(
            c, xcb_get_property(c, 0, root, atom(c, "_NET_SUPPORTED"), XCB_ATOM_ATOM, 0, 1024), nullptr)) {
        if (reply->format == 32 && reply->type == XCB_ATOM_ATOM) {
            const auto *data = static_cast<const xcb_atom_t *>(xcb_get_property_value(reply));
            found = std::find(data, data + xcb_get_property_value_length(reply) / 4, wanted) !=
                    data + xcb_get_property_value_length(reply) / 4;
        }
        free(reply);
    }
    return found;
}

// The extents (left, right, top, bottom, device pixels) when the window manager has set them.
FrameNews frameExtents(QWidget *widget, std::array<uint32_t, 4> *extents)
{
    xcb_connection_t *c = x11Connection();
    if (!c)
        return FrameNews::NeverTold;
    const xcb_atom_t extentsAtom = atom(c, "_NET_FRAME_EXTENTS");
    const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(c)).data->root;
    if (!rootSupports(c, root, extentsAtom))
        return FrameNews::NeverTold;
    FrameNews news = FrameNews::NotYet;
    if (xcb_get_property_reply_t *reply = xcb_get_property_reply(
            c, xcb_get_property(c, 0, xcb_window_t(widget->winId()), extentsAtom, XCB_ATOM_CARDINAL, 0, 4), nullptr)) {
        if (reply->format == 32 && xcb_get_property_value_length(reply) == 16) {
            const auto *data = static_cast<const uint32_t *>(xcb_get_property_value(reply));
            std::copy(data, data + 4, extents->begin());
            news = FrameNews::Told;
        }
        free(reply);
    }
    return news;
}

// --- the state kept with each window ----------------------------------------------------------

// Only X11 has window managers that frame a window after it is mapped; elsewhere (offscreen) a
// window is where it is moved at once.
bool framesExist()
{
    return QGuiApplication::platformName() == QLatin1String("xcb");
}

class Tracker : public QObject
{
public:
    explicit Tracker(QWidget *widget) : QObject(widget), m_widget(widget)
    {
        widget->installEventFilter(this);
        // Also asked now and then: a window manager may tell the extents without a new geometry.
        m_frameWait.setInterval(20);
        connect(&m_frameWait, &QTimer::timeout, this, [this] {
            ++m_frameWaits;
            settle();
        });
        watchWindow();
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

    bool settled() const { return m_framed && !m_pending; }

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
                m_exposed = false;
                watchWindow();
                if (m_hints)
                    writeFixedDialogHints(m_widget, *m_hints);
                break;
            case QEvent::Hide:
                m_framed = !framesExist();
                m_exposed = false;
                m_checkAt.reset();
                m_frameWait.stop();
                break;
            case QEvent::Move:
            case QEvent::Resize:
                // The geometry the window manager reports with the frame brings Qt's idea of it.
                if (m_exposed && (!m_framed || m_checkAt))
                    settle();
                break;
            case QEvent::WindowStateChange:
                if (m_hints && m_widget->isMinimized())
                    QTimer::singleShot(0, m_widget, [w = m_widget] {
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
            m_exposed = true;
            settle();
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
        if (!m_framed)
            return;
        m_pending = nullptr;
        m_checkAt = target;
        if (!m_frameWait.isActive()) {
            m_frameWaits = 0;
            m_frameWait.start();
        }
        if (m_storedTwips) {
            if (target == pixelsOf(*m_storedTwips))
                m_storedAt = target;
            else
                m_storedTwips.reset(); // brought onto a screen: the window no longer stands at the stored point
        }
    }

    // A window is mapped before its frame is known: a slow window manager tells the frame's
    // extents, and Qt learns them from the geometry it reports, some time after the exposure.
    // Placed before that, a frame position would place the client area there.
    bool frameKnown() const
    {
        std::array<uint32_t, 4> extents{};
        switch (frameExtents(m_widget, &extents)) {
        case FrameNews::NeverTold:
            return true;
        case FrameNews::NotYet:
            return false;
        case FrameNews::Told:
            break;
        }
        // Qt's own idea of the frame agrees with them (it may have walked a frame still being made).
        const qreal ratio = m_widget->devicePixelRatioF();
        const QRect f = m_widget->frameGeometry(), g = m_widget->geometry();
        const int margins[4] = {g.left() - f.left(), f.right() - g.right(), g.top() - f.top(), f.bottom() - g.bottom()};
        for (int i = 0; i < 4; ++i)
            if (std::abs(margins[i] * ratio - qreal(extents[std::size_t(i)])) > ratio)
                return false;
        return true;
    }

    // Where the X server has the frame's top left, in logical pixels; none when it cannot say.
    std::optional<QPoint> serverFramePosition() const
    {
        xcb_connection_t *c = x11Connection();
        std::array<uint32_t, 4> extents{};
        if (!c || frameExtents(m_widget, &extents) != FrameNews::Told)
            return std::nullopt;
        const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(c)).data->root;
        xcb_translate_coordinates_reply_t *at = xcb_translate_coordinates_reply(
            c, xcb_translate_coordinates(c, xcb_window_t(m_widget->winId()), root, 0, 0), nullptr);
        if (!at)
            return std::nullopt;
        const QPointF device(at->dst_x - qreal(extents[0]), at->dst_y - qreal(extents[2]));
        free(at);
        return (device / m_widget->devicePixelRatioF()).toPoint();
    }

    // Until the frame is known, and then until the X server has it where it was put: Qt may learn
    // the window manager's geometry after it has taken a move for done, and a move it took for
    // one to where the window already stood was never sent.
    void settle()
    {
        if (!m_framed) {
            if (frameKnown() || m_frameWaits >= kFrameWaits)
                framed();
        } else if (m_checkAt) {
            const std::optional<QPoint> server = serverFramePosition();
            const QPoint d = server ? *server - *m_checkAt : QPoint();
            if (!server || m_frameWaits >= kFrameWaits || (std::abs(d.x()) <= 1 && std::abs(d.y()) <= 1))
                m_checkAt.reset();
            else if (frame().topLeft() != *m_checkAt)
                m_widget->move(*m_checkAt);
        }
        if (m_framed && !m_checkAt) {
            m_frameWait.stop();
        } else if (!m_frameWait.isActive()) {
            m_frameWaits = 0;
            m_frameWait.start();
        }
    }

    void framed()
    {
        m_framed = true;
        // First what waited for the frame (a width of the frame), then the place, by that size.
        std::vector<std::function<void()>> callbacks;
        callbacks.swap(m_onFramed);
        for (const std::function<void()> &f : callbacks)
            f();
        apply();
    }

    QWidget *m_widget;
    QPointer<QWindow> m_window;
    bool m_framed = false;
    bool m_exposed = false;
    // A window manager that sets extents but never tells the frame is taken at its word after a while.
    static constexpr int kFrameWaits = 250;
    QTimer m_frameWait;
    int m_frameWaits = 0;
    std::optional<QPoint> m_checkAt; // where the frame was put once known, until the server agrees
    std::function<QPoint(const QRect &, int)> m_pending;
    std::optional<QPoint> m_storedTwips;
    // The corner in pixels where the stored twips put the window; unset until that has happened
    // with the frame known.
    std::optional<QPoint> m_storedAt;
    std::vector<std::function<void()>> m_onFramed;
    std::optional<CloseBox> m_hints;
};

} // namespace

QList<QRect> screenAreas()
{
    QList<QRect> areas;
    for (const QScreen *screen : QGuiApplication::screens())
        areas.append(screen->availableGeometry());
    return areas;
}

namespace {

qint64 distance(const QRect &frame, const QRect &s)
{
    const qint64 dx = std::max({0, s.left() - frame.right(), frame.left() - s.right()});
    const qint64 dy = std::max({0, s.top() - frame.bottom(), frame.top() - s.bottom()});
    return dx * dx + dy * dy;
}

const QRect &nearestScreen(const QRect &frame, const QList<QRect> &screens)
{
    return *std::min_element(screens.begin(), screens.end(), [&frame](const QRect &a, const QRect &b) {
        return distance(frame, a) < distance(frame, b);
    });
}

// The screen holding most of the frame, else the nearest.
const QRect &homeScreen(const QRect &frame, const QList<QRect> &screens)
{
    auto area = [&frame](const QRect &s) {
        const QRect part = frame & s;
        return part.isEmpty() ? qint64(0) : qint64(part.width()) * part.height();
    };
    const QRect &most = *std::max_element(screens.begin(), screens.end(),
                                          [&](const QRect &a, const QRect &b) { return area(a) < area(b); });
    return area(most) > 0 ? most : nearestScreen(frame, screens);
}

// A start inside [from, from + length) for something `size` long, as near `at` as it can be.
int into(int at, int size, int from, int length)
{
    return size >= length ? from : std::clamp(at, from, from + length - size);
}

} // namespace

QPoint reachablePosition(const QRect &frame, int titleHeight, const QList<QRect> &screens)
{
    if (screens.isEmpty())
        return frame.topLeft();
    QRegion covered;
    for (const QRect &screen : screens)
        covered += screen;
    if ((QRegion(frame) - covered).isEmpty())
        return frame.topLeft();
    // A window the screen can hold is kept wholly on it.
    const QRect &home = homeScreen(frame, screens);
    if (frame.width() <= home.width() && frame.height() <= home.height())
        return {into(frame.left(), frame.width(), home.left(), home.width()),
                into(frame.top(), frame.height(), home.top(), home.height())};
    // A framed window is dragged by its title bar, one without a frame anywhere.
    const QRect grip =
        titleHeight > 0
            ? QRect(frame.topLeft(),
                    QSize(frame.width(), std::min(frame.height(), std::max(titleHeight, kReachable.height()))))
            : frame;
    const int wantWidth = std::min(kReachable.width(), grip.width());
    const int wantHeight = std::min(kReachable.height(), grip.height());
    for (const QRect &screen : screens) {
        const QRect part = grip & screen;
        if (part.width() >= wantWidth && part.height() >= wantHeight)
            return frame.topLeft();
    }

    const QRect &nearest = nearestScreen(frame, screens);
    return {into(frame.left(), frame.width(), nearest.left(), nearest.width()),
            into(frame.top(), frame.height(), nearest.top(), nearest.height())};
}

QPoint widenedPosition(const QRect &frame, int newWidth, const QList<QRect> &screens)
{
    if (screens.isEmpty())
        return frame.topLeft();
    const QRect &home = homeScreen(frame, screens);
    const int pastRight = frame.left() + newWidth - (home.right() + 1);
    if (pastRight <= 0)
        return frame.topLeft();
    return {std::max(home.left(), frame.left() - pastRight), frame.top()};
}

bool placementSettled(const QWidget *window)
{
    return Tracker::find(window)->settled();
}

void restoreFramePosition(QWidget *window, QPoint twips)
{
    const QPoint stored(Twips::toPixels(twips.x()), Twips::toPixels(twips.y()));
    Tracker::of(window)->place(
        [stored](const QRect &frame, int titleHeight) {
            return reachablePosition(QRect(stored, frame.size()), titleHeight, screenAreas());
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

void endSystemMove(QWidget *window, QPoint globalPosition)
{
    xcb_connection_t *c = x11Connection();
    if (!c || !window->windowHandle())
        return;
    // EWMH _NET_WM_MOVERESIZE with the direction _NET_WM_MOVERESIZE_CANCEL, as a normal application.
    const QPoint at = globalPosition * window->devicePixelRatioF();
    xcb_client_message_event_t e{};
    e.response_type = XCB_CLIENT_MESSAGE;
    e.format = 32;
    e.window = xcb_window_t(window->winId());
    e.type = atom(c, "_NET_WM_MOVERESIZE");
    e.data.data32[0] = uint32_t(at.x());
    e.data.data32[1] = uint32_t(at.y());
    e.data.data32[2] = 11; // cancel
    e.data.data32[3] = 1;  // the left button
    e.data.data32[4] = 1;
    const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(c)).data->root;
    xcb_send_event(c, 0, root, XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY,
                   reinterpret_cast<const char *>(&e));
    xcb_flush(c);
}

void keepFixedDialogHints(QWidget *window, CloseBox closeBox)
{
    Tracker::of(window)->keepHints(closeBox);
}

} // namespace DesktopWindow
