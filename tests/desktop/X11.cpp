// SPDX-License-Identifier: MIT
#include "X11.h"

#include <QByteArray>
#include <QHash>

#include <cstdlib>
#include <memory>

namespace Desktop {

namespace {

// Observes an X server over a connection of its own: finds windows by title, measures them, reads
// their properties and asks for them to be closed or minimised. Each query waits at once for its
// reply, which xcb allocates with malloc, so Free lets the Reply pointer release it. A null reply,
// as for a window that has just vanished, turns into an empty or zero result. Searches and screen
// coordinates start from the root window found by the constructor.
struct Free
{
    void operator()(void *p) const { free(p); }
};
template <typename T> using Reply = std::unique_ptr<T, Free>;

} // namespace

X11::X11(const QString &display)
{
    int screen = 0;
    m_c = xcb_connect(display.toLatin1().constData(), &screen);
    // A failed connection is still an object to be released, so m_c is kept for the destructor.
    if (xcb_connection_has_error(m_c))
        return;
    xcb_screen_iterator_t it = xcb_setup_roots_iterator(xcb_get_setup(m_c));
    // Steps to the screen the display string names; rem stops the walk at the last one.
    for (int i = 0; i < screen && it.rem; ++i)
        xcb_screen_next(&it);
    m_root = it.data->root;
    m_screen = QSize(it.data->width_in_pixels, it.data->height_in_pixels);
}

X11::~X11()
{
    if (m_c)
        xcb_disconnect(m_c);
}

// The 0 asks the server to create an atom it does not know yet, so NONE means that the request
// itself failed.
xcb_atom_t X11::atom(const char *name)
{
    Reply<xcb_intern_atom_reply_t> r(
        xcb_intern_atom_reply(m_c, xcb_intern_atom(m_c, 0, uint16_t(qstrlen(name)), name), nullptr));
    return r ? r->atom : xcb_atom_t(XCB_ATOM_NONE);
}

QString X11::atomName(xcb_atom_t a)
{
    Reply<xcb_get_atom_name_reply_t> r(xcb_get_atom_name_reply(m_c, xcb_get_atom_name(m_c, a), nullptr));
    if (!r)
        return {};
    return QString::fromLatin1(xcb_get_atom_name_name(r.get()), xcb_get_atom_name_name_length(r.get()));
}

// Takes any property type with 32-bit values, which lets atoms(), wmState() and stacking() read
// atoms, states and window ids through it. A missing property has format 0 and gives an empty
// list; at most 256 values are read.
QList<quint32> X11::cardinals(xcb_window_t w, const char *property)
{
    QList<quint32> values;
    Reply<xcb_get_property_reply_t> r(xcb_get_property_reply(
        m_c, xcb_get_property(m_c, 0, w, atom(property), XCB_GET_PROPERTY_TYPE_ANY, 0, 256), nullptr));
    if (r && r->format == 32) {
        const auto *data = static_cast<const quint32 *>(xcb_get_property_value(r.get()));
        // The length is in bytes, and xcb packs these values into 4 bytes each.
        for (int i = 0; i < xcb_get_property_value_length(r.get()) / 4; ++i)
            values.append(data[i]);
    }
    return values;
}

QStringList X11::atoms(xcb_window_t w, const char *property)
{
    QStringList names;
    for (quint32 a : cardinals(w, property))
        names.append(atomName(a));
    return names;
}

QString X11::name(xcb_window_t w)
{
    // The first title that is present and not empty wins, with the UTF-8 property of the newer
    // convention tried before the old one. The limit of 1024 counts 4-byte units, so 4096 bytes.
    for (const char *property : {"_NET_WM_NAME", "WM_NAME"}) {
        Reply<xcb_get_property_reply_t> r(xcb_get_property_reply(
            m_c, xcb_get_property(m_c, 0, w, atom(property), XCB_GET_PROPERTY_TYPE_ANY, 0, 1024), nullptr));
        if (r && r->format == 8 && xcb_get_property_value_length(r.get()) > 0)
            return QString::fromUtf8(static_cast<const char *>(xcb_get_property_value(r.get())),
                                     xcb_get_property_value_length(r.get()));
    }
    return {};
}

// The server lists children from bottom to top, an order stacking() makes use of.
QList<xcb_window_t> X11::children(xcb_window_t w)
{
    QList<xcb_window_t> kids;
    Reply<xcb_query_tree_reply_t> r(xcb_query_tree_reply(m_c, xcb_query_tree(m_c, w), nullptr));
    if (!r)
        return kids;
    const xcb_window_t *data = xcb_query_tree_children(r.get());
    for (int i = 0; i < xcb_query_tree_children_length(r.get()); ++i)
        kids.append(data[i]);
    return kids;
}

// A window that matches is not searched any further, so a child with the same title adds no second
// hit. The depth limit reaches four levels below the root. Unmapped windows are found too;
// viewable() tells them apart.
QList<xcb_window_t> X11::windowsNamed(const QString &title)
{
    QList<xcb_window_t> found;
    // Clients sit on the root window, or one or two levels down in the window manager's frames.
    std::function<void(xcb_window_t, int)> walk = [&](xcb_window_t w, int depth) {
        for (xcb_window_t child : children(w)) {
            if (name(child) == title)
                found.append(child);
            else if (depth < 3)
                walk(child, depth + 1);
        }
    };
    walk(m_root, 0);
    return found;
}

// Climbs until the parent is the root, which gives the window manager's frame, or w itself when it
// sits directly on the root. If a query fails, the window reached so far is returned.
xcb_window_t X11::topLevelOf(xcb_window_t w)
{
    while (true) {
        Reply<xcb_query_tree_reply_t> r(xcb_query_tree_reply(m_c, xcb_query_tree(m_c, w), nullptr));
        if (!r || r->parent == m_root || r->parent == XCB_WINDOW_NONE)
            return w;
        w = r->parent;
    }
}

// Geometry is relative to the parent, which may be a frame, so the window's own origin is
// translated to the root. The result leaves out the border and the frame.
QRect X11::areaOf(xcb_window_t w)
{
    Reply<xcb_get_geometry_reply_t> g(xcb_get_geometry_reply(m_c, xcb_get_geometry(m_c, w), nullptr));
    Reply<xcb_translate_coordinates_reply_t> t(
        xcb_translate_coordinates_reply(m_c, xcb_translate_coordinates(m_c, w, m_root, 0, 0), nullptr));
    if (!g || !t)
        return {};
    return QRect(t->dst_x, t->dst_y, g->width, g->height);
}

QRect X11::frameOf(xcb_window_t w)
{
    const xcb_window_t top = topLevelOf(w);
    Reply<xcb_get_geometry_reply_t> g(xcb_get_geometry_reply(m_c, xcb_get_geometry(m_c, top), nullptr));
    if (!g)
        return {};
    // X counts width and height without the border, while x and y are its outer corner: 300 wide
    // with a border of 1 takes up 302.
    return QRect(g->x, g->y, g->width + 2 * g->border_width, g->height + 2 * g->border_width);
}

bool X11::viewable(xcb_window_t w)
{
    Reply<xcb_get_window_attributes_reply_t> a(
        xcb_get_window_attributes_reply(m_c, xcb_get_window_attributes(m_c, w), nullptr));
    // Viewable means that the window and all its ancestors are mapped; one hidden behind others
    // still counts.
    return a && a->map_state == XCB_MAP_STATE_VIEWABLE;
}

// By the X convention 0 is withdrawn, 1 normal and 3 iconic. A window without the property also
// gives 0.
int X11::wmState(xcb_window_t w)
{
    const QList<quint32> state = cardinals(w, "WM_STATE");
    return state.isEmpty() ? 0 : int(state.first());
}

// Bottom window first. Without a list from a window manager, the children of the root stand in, in
// the same order.
QList<xcb_window_t> X11::stacking()
{
    QList<xcb_window_t> order;
    for (quint32 w : cardinals(m_root, "_NET_CLIENT_LIST_STACKING"))
        order.append(w);
    if (order.isEmpty())
        for (xcb_window_t w : children(m_root))
            order.append(w);
    return order;
}

// With a window manager the request goes to the root window for it to act on; without one the
// client gets the message a window manager would have sent it. Neither way waits for the window to
// close.
void X11::requestClose(xcb_window_t w, bool windowManager)
{
    xcb_client_message_event_t e{};
    e.response_type = XCB_CLIENT_MESSAGE;
    e.format = 32;
    e.window = w;
    if (windowManager) {
        e.type = atom("_NET_CLOSE_WINDOW");
        e.data.data32[0] = XCB_CURRENT_TIME;
        e.data.data32[1] = 2; // a pager or task bar asks
        xcb_send_event(m_c, 0, m_root, XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY,
                       reinterpret_cast<const char *>(&e));
    } else {
        e.type = atom("WM_PROTOCOLS");
        e.data.data32[0] = atom("WM_DELETE_WINDOW");
        e.data.data32[1] = XCB_CURRENT_TIME;
        // With an empty event mask the server delivers the event to the client that created the
        // window.
        xcb_send_event(m_c, 0, w, XCB_EVENT_MASK_NO_EVENT, reinterpret_cast<const char *>(&e));
    }
    xcb_flush(m_c);
}

// The message goes to the root window, where a window manager picks it up; with none running,
// nothing happens.
void X11::requestMinimise(xcb_window_t w)
{
    xcb_client_message_event_t e{};
    e.response_type = XCB_CLIENT_MESSAGE;
    e.format = 32;
    e.window = w;
    e.type = atom("WM_CHANGE_STATE");
    e.data.data32[0] = 3; // IconicState
    xcb_send_event(m_c, 0, m_root, XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY,
                   reinterpret_cast<const char *>(&e));
    xcb_flush(m_c);
}

// Call this before the action to be observed, because the server reports only what happens after
// the selection. It replaces any event mask this connection had set on the window.
void X11::watchMapping(xcb_window_t w)
{
    const uint32_t mask = XCB_EVENT_MASK_STRUCTURE_NOTIFY;
    xcb_change_window_attributes(m_c, w, XCB_CW_EVENT_MASK, &mask);
    xcb_flush(m_c);
}

// Returns the total since watching began, not since the last call, as the counts add up in
// m_unmaps for each window.
int X11::unmaps(xcb_window_t w)
{
    // A round trip first: every event the server sent before it has arrived.
    Reply<xcb_get_input_focus_reply_t> sync(xcb_get_input_focus_reply(m_c, xcb_get_input_focus(m_c), nullptr));
    while (xcb_generic_event_t *e = xcb_poll_for_event(m_c)) {
        // The top bit marks events sent by another client; masking it off counts those as well.
        if ((e->response_type & ~0x80) == XCB_UNMAP_NOTIFY)
            ++m_unmaps[reinterpret_cast<xcb_unmap_notify_event_t *>(e)->window];
        free(e);
    }
    return m_unmaps.value(w);
}

} // namespace Desktop
