/*
 * Answers two questions by asking the X server and waiting for its replies: whether a tray owns
 * the screen's selection, and whether a window can really be seen. The second looks at the window
 * itself first and then climbs through its parents for one declared transparent. A missing reply,
 * as for a window already destroyed, never counts as proof that a tray runs or a window shows.
 */
#include "X11SystemTray.h"

#include <QByteArray>

#include <cstdlib>
#include <memory>
#include <xcb/xcb.h>

namespace quellmoor::platform {

namespace {
// A null name makes xcb read $DISPLAY: ":0.1" gives screen 1, ":0" gives 0. A name that can't be
// parsed also gives 0.
int screenOfDisplay() {
    int display = 0;
    int screen = 0;
    char* host = nullptr;
    if (!xcb_parse_display(nullptr, &host, &display, &screen))
        screen = 0;
    std::free(host);
    return screen;
}

// xcb allocates replies with malloc, so they must go back through free and not delete.
template <typename Reply> using ReplyPointer = std::unique_ptr<Reply, decltype(&std::free)>;

// An existing atom only: a name nobody ever used is on no window either.
xcb_atom_t existingAtom(xcb_connection_t* connection, const QByteArray& name) {
    const ReplyPointer<xcb_intern_atom_reply_t> atom(
        xcb_intern_atom_reply(
            connection, xcb_intern_atom(connection, 1, uint16_t(name.size()), name.constData()),
            nullptr),
        &std::free);
    return atom ? atom->atom : xcb_atom_t(XCB_ATOM_NONE);
}

bool declaredTransparent(xcb_connection_t* connection, xcb_window_t window, xcb_atom_t opacity) {
    const ReplyPointer<xcb_get_property_reply_t> property(
        xcb_get_property_reply(
            connection, xcb_get_property(connection, 0, window, opacity, XCB_ATOM_CARDINAL, 0, 1),
            nullptr),
        &std::free);
    // A property that is absent or of another type has no value to read, and such a window counts
    // as opaque. Only an opacity of exactly 0 is transparent; 1 is not.
    if (!property || property->format != 32 || xcb_get_property_value_length(property.get()) < 4)
        return false;
    return *static_cast<const uint32_t*>(xcb_get_property_value(property.get())) == 0;
}

// A tray that paints a copy of its icons keeps their windows inside one of its own that is
// declared fully transparent: the window itself is not what is seen.
bool underATransparentWindow(xcb_connection_t* connection, xcb_window_t window) {
    // Looked up once for the whole climb; if the atom doesn't exist, no window can carry the
    // property.
    const xcb_atom_t opacity = existingAtom(connection, "_NET_WM_WINDOW_OPACITY");
    if (opacity == XCB_ATOM_NONE)
        return false;
    // Bounded, as windows nest only so deep.
    for (int depth = 0; depth < 64 && window != XCB_WINDOW_NONE; ++depth) {
        if (declaredTransparent(connection, window, opacity))
            return true;
        const ReplyPointer<xcb_query_tree_reply_t> tree(
            xcb_query_tree_reply(connection, xcb_query_tree(connection, window), nullptr),
            &std::free);
        // Ends at the top-level window, which has just been tested; the root itself is not.
        if (!tree || tree->parent == tree->root)
            return false;
        window = tree->parent;
    }
    return false;
}
} // namespace

bool x11SystemTrayRunning(xcb_connection_t* connection) {
    if (!connection)
        return false;
    // A name no tray ever took has no owner either.
    const xcb_atom_t selection =
        existingAtom(connection, "_NET_SYSTEM_TRAY_S" + QByteArray::number(screenOfDisplay()));
    if (selection == XCB_ATOM_NONE)
        return false;
    const ReplyPointer<xcb_get_selection_owner_reply_t> owner(
        xcb_get_selection_owner_reply(connection, xcb_get_selection_owner(connection, selection),
                                      nullptr),
        &std::free);
    return owner && owner->owner != XCB_WINDOW_NONE;
}

bool x11WindowShown(xcb_connection_t* connection, std::uint32_t window) {
    if (!connection || window == XCB_WINDOW_NONE)
        return false;
    // Both requests go out before either reply is awaited, which saves a round trip.
    const xcb_get_window_attributes_cookie_t attributesAsked =
        xcb_get_window_attributes(connection, window);
    const xcb_get_geometry_cookie_t geometryAsked = xcb_get_geometry(connection, window);
    const ReplyPointer<xcb_get_window_attributes_reply_t> attributes(
        xcb_get_window_attributes_reply(connection, attributesAsked, nullptr), &std::free);
    const ReplyPointer<xcb_get_geometry_reply_t> geometry(
        xcb_get_geometry_reply(connection, geometryAsked, nullptr), &std::free);
    // Viewable already implies that all ancestors are mapped. Both sides must exceed one pixel, so
    // 1 by 20 fails too. The climb comes last, as it waits on the server at each level.
    return attributes && geometry && attributes->map_state == XCB_MAP_STATE_VIEWABLE &&
           geometry->width > 1 && geometry->height > 1 &&
           !underATransparentWindow(connection, window);
}

} // namespace quellmoor::platform
