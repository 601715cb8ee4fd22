// An X11 system tray that takes every icon docked into it and never lets one be seen: it owns
// the screen's _NET_SYSTEM_TRAY_S<n> selection, answers a dock request by reparenting the icon
// into a container window of its own, and then keeps it unmapped (refusing the icon's own map
// requests), or given "tiny" maps it at one pixel square, or given "transparent" maps it at full
// size in a container declared fully transparent, which a compositing manager does not draw
// (a tray that means to paint a copy of the icon elsewhere, and does not).
//
// usage: unshown_tray [tiny | transparent]
// Prints "ready" once it owns the selection and "docked 0x..." for each icon.

#include <xcb/xcb.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

namespace {

constexpr uint32_t RequestDock = 0;
constexpr uint16_t ContainerSize = 24;

xcb_atom_t atom(xcb_connection_t* connection, const std::string& name) {
    const std::unique_ptr<xcb_intern_atom_reply_t, decltype(&std::free)> reply(
        xcb_intern_atom_reply(connection,
                              xcb_intern_atom(connection, 0, uint16_t(name.size()), name.c_str()),
                              nullptr),
        &std::free);
    return reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
}

enum class Mode { Unmapped, Tiny, Transparent };

struct Tray {
    xcb_connection_t* connection;
    xcb_screen_t* screen;
    Mode mode;
    xcb_window_t container = XCB_WINDOW_NONE;

    xcb_window_t makeWindow(int16_t x, uint16_t size, uint32_t eventMask) {
        const xcb_window_t window = xcb_generate_id(connection);
        const uint32_t values[] = {screen->black_pixel, 1, eventMask};
        xcb_create_window(connection, XCB_COPY_FROM_PARENT, window, screen->root, x, 0, size, size,
                          0, XCB_WINDOW_CLASS_INPUT_OUTPUT, screen->root_visual,
                          XCB_CW_BACK_PIXEL | XCB_CW_OVERRIDE_REDIRECT | XCB_CW_EVENT_MASK, values);
        return window;
    }

    // The container is on screen, so the only thing missing is the icon itself.
    void start(int screenNumber) {
        const xcb_window_t owner = makeWindow(-10, 1, XCB_EVENT_MASK_NO_EVENT);
        container = makeWindow(int16_t(screen->width_in_pixels - ContainerSize), ContainerSize,
                               XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT);
        if (mode == Mode::Transparent) {
            const uint32_t opacity = 0;
            xcb_change_property(connection, XCB_PROP_MODE_REPLACE, container,
                                atom(connection, "_NET_WM_WINDOW_OPACITY"), XCB_ATOM_CARDINAL, 32,
                                1, &opacity);
        }
        xcb_map_window(connection, container);
        const xcb_atom_t selection =
            atom(connection, "_NET_SYSTEM_TRAY_S" + std::to_string(screenNumber));
        xcb_set_selection_owner(connection, owner, selection, XCB_CURRENT_TIME);

        xcb_client_message_event_t manager{};
        manager.response_type = XCB_CLIENT_MESSAGE;
        manager.format = 32;
        manager.window = screen->root;
        manager.type = atom(connection, "MANAGER");
        manager.data.data32[0] = XCB_CURRENT_TIME;
        manager.data.data32[1] = selection;
        manager.data.data32[2] = owner;
        xcb_send_event(connection, 0, screen->root, XCB_EVENT_MASK_STRUCTURE_NOTIFY,
                       reinterpret_cast<const char*>(&manager));
        xcb_flush(connection);
        std::puts("ready");
        std::fflush(stdout);
    }

    void dock(xcb_window_t icon) {
        xcb_reparent_window(connection, icon, container, 0, 0);
        if (mode != Mode::Unmapped) {
            const uint16_t side = mode == Mode::Tiny ? 1 : ContainerSize;
            const uint32_t size[] = {side, side};
            xcb_configure_window(connection, icon,
                                 XCB_CONFIG_WINDOW_WIDTH | XCB_CONFIG_WINDOW_HEIGHT, size);
            xcb_map_window(connection, icon);
        } else {
            // A mapped icon is mapped again by the reparent; this tray hides it at once.
            xcb_unmap_window(connection, icon);
        }
        xcb_flush(connection);
        std::printf("docked 0x%x\n", icon);
        std::fflush(stdout);
    }

    void run() {
        const xcb_atom_t opcode = atom(connection, "_NET_SYSTEM_TRAY_OPCODE");
        while (xcb_generic_event_t* event = xcb_wait_for_event(connection)) {
            if ((event->response_type & 0x7f) == XCB_CLIENT_MESSAGE) {
                const auto* message = reinterpret_cast<xcb_client_message_event_t*>(event);
                if (message->type == opcode && message->data.data32[1] == RequestDock)
                    dock(message->data.data32[2]);
            }
            // A map request of the icon is left unanswered: the icon stays unmapped.
            std::free(event);
        }
    }
};

} // namespace

int main(int argc, char** argv) {
    int screenNumber = 0;
    xcb_connection_t* connection = xcb_connect(nullptr, &screenNumber);
    if (xcb_connection_has_error(connection)) {
        std::fputs("unshown_tray: no X server\n", stderr);
        return 1;
    }
    xcb_screen_iterator_t screens = xcb_setup_roots_iterator(xcb_get_setup(connection));
    for (int i = 0; i < screenNumber; ++i)
        xcb_screen_next(&screens);
    Mode mode = Mode::Unmapped;
    if (argc > 1 && std::strcmp(argv[1], "tiny") == 0)
        mode = Mode::Tiny;
    else if (argc > 1 && std::strcmp(argv[1], "transparent") == 0)
        mode = Mode::Transparent;
    Tray tray{connection, screens.data, mode};
    tray.start(screenNumber);
    tray.run();
    xcb_disconnect(connection);
    return 0;
}
