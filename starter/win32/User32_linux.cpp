// The focus on X11, over xcb: xcb hands every error to the request that caused it, where
// Xlib's default handler would end the process for a window that closed between two calls.

#include <xcb/res.h>
#include <xcb/xcb.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <memory>

#include "starter/win32/User32.h"

namespace com::kelto::starter::win32 {
namespace {

struct Free {
    void operator()(void* reply) const { std::free(reply); }
};
// A reply or an error of xcb, which the caller frees.
template <typename T>
using Owned = std::unique_ptr<T, Free>;

// The display as the binding sees it: its own connection, opened at the first call and kept
// while the process lives, since any thread may ask until the very end.
struct Display {
    xcb_connection_t* connection = nullptr;
    xcb_window_t root = 0;
    xcb_atom_t activeWindow = 0;
    xcb_atom_t windowPid = 0;
    // X-Resource 1.2, which knows the process of a client.
    bool clientIds = false;

    bool usable() const {
        return connection != nullptr && xcb_connection_has_error(connection) == 0;
    }
};

xcb_atom_t internAtom(xcb_connection_t* connection, const char* name) {
    const auto cookie =
        xcb_intern_atom(connection, 0, static_cast<std::uint16_t>(std::strlen(name)), name);
    Owned<xcb_intern_atom_reply_t> reply(xcb_intern_atom_reply(connection, cookie, nullptr));
    return reply ? reply->atom : xcb_atom_t{XCB_ATOM_NONE};
}

bool hasClientIds(xcb_connection_t* connection) {
    const xcb_query_extension_reply_t* extension = xcb_get_extension_data(connection, &xcb_res_id);
    if (extension == nullptr || extension->present == 0) {
        return false;
    }
    Owned<xcb_res_query_version_reply_t> version(
        xcb_res_query_version_reply(connection, xcb_res_query_version(connection, 1, 2), nullptr));
    return version && (version->server_major > 1 ||
                       (version->server_major == 1 && version->server_minor >= 2));
}

Display open() {
    Display display;
    int screenNumber = 0;
    display.connection = xcb_connect(nullptr, &screenNumber);
    if (!display.usable()) {
        return display;
    }
    xcb_screen_iterator_t screens = xcb_setup_roots_iterator(xcb_get_setup(display.connection));
    for (int i = 0; i < screenNumber && screens.rem > 0; ++i) {
        xcb_screen_next(&screens);
    }
    if (screens.rem > 0) {
        display.root = screens.data->root;
    }
    display.activeWindow = internAtom(display.connection, "_NET_ACTIVE_WINDOW");
    display.windowPid = internAtom(display.connection, "_NET_WM_PID");
    display.clientIds = hasClientIds(display.connection);
    return display;
}

const Display& display() {
    static const Display opened = open();
    return opened;
}

// The one 32-bit value of a property of `type`, or 0.
std::uint32_t cardinalOf(const xcb_get_property_reply_t* reply, xcb_atom_t type) {
    if (reply == nullptr || reply->type != type || reply->format != 32 ||
        xcb_get_property_value_length(reply) != 4) {
        return 0;
    }
    std::uint32_t value = 0;
    std::memcpy(&value, xcb_get_property_value(reply), sizeof value);
    return value;
}

std::uint32_t processOfClient(const xcb_res_query_client_ids_reply_t* reply) {
    if (reply == nullptr) {
        return 0;
    }
    for (auto ids = xcb_res_query_client_ids_ids_iterator(reply); ids.rem > 0;
         xcb_res_client_id_value_next(&ids)) {
        if ((ids.data->spec.mask & XCB_RES_CLIENT_ID_MASK_LOCAL_CLIENT_PID) != 0 &&
            xcb_res_client_id_value_value_length(ids.data) == 1) {
            const std::uint32_t pid = *xcb_res_client_id_value_value(ids.data);
            // A client whose process the server cannot tell has none.
            return pid == std::numeric_limits<std::uint32_t>::max() ? 0 : pid;
        }
    }
    return 0;
}

}  // namespace

constinit const User32 User32::INSTANCE;

std::uint64_t User32::GetForegroundWindow() const {
    const Display& x = display();
    if (!x.usable()) {
        return 0;
    }
    // Both questions in one round trip.
    const auto active =
        xcb_get_property(x.connection, 0, x.root, x.activeWindow, XCB_ATOM_WINDOW, 0, 1);
    const auto focus = xcb_get_input_focus(x.connection);
    Owned<xcb_get_property_reply_t> named(xcb_get_property_reply(x.connection, active, nullptr));
    Owned<xcb_get_input_focus_reply_t> input(
        xcb_get_input_focus_reply(x.connection, focus, nullptr));
    // A window manager that names no active window says that none is.
    if (named && named->type == XCB_ATOM_WINDOW) {
        return cardinalOf(named.get(), XCB_ATOM_WINDOW);
    }
    if (!input || input->focus == XCB_NONE || input->focus == XCB_INPUT_FOCUS_POINTER_ROOT) {
        return 0;
    }
    return input->focus;
}

std::uint32_t User32::GetWindowThreadProcessId(std::uint64_t window,
                                               std::uint32_t* processId) const {
    const Display& x = display();
    if (window == 0 || window > std::numeric_limits<std::uint32_t>::max() || !x.usable()) {
        return 0;
    }
    const auto id = static_cast<xcb_window_t>(window);
    // The server answers in order: the property's answer, asked second, tells whether the
    // window still existed after the client's process was looked up.
    xcb_res_query_client_ids_cookie_t clientCookie{};
    if (x.clientIds) {
        const xcb_res_client_id_spec_t spec{id, XCB_RES_CLIENT_ID_MASK_LOCAL_CLIENT_PID};
        clientCookie = xcb_res_query_client_ids(x.connection, 1, &spec);
    }
    const auto pidCookie =
        xcb_get_property(x.connection, 0, id, x.windowPid, XCB_ATOM_CARDINAL, 0, 1);

    Owned<xcb_res_query_client_ids_reply_t> client;
    if (x.clientIds) {
        xcb_generic_error_t* failed = nullptr;
        client.reset(xcb_res_query_client_ids_reply(x.connection, clientCookie, &failed));
        std::free(failed);
    }
    xcb_generic_error_t* gone = nullptr;
    Owned<xcb_get_property_reply_t> property(
        xcb_get_property_reply(x.connection, pidCookie, &gone));
    if (gone != nullptr || !property) {
        std::free(gone);
        return 0;
    }
    std::uint32_t pid = processOfClient(client.get());
    if (pid == 0) {
        pid = cardinalOf(property.get(), XCB_ATOM_CARDINAL);
    }
    if (pid == 0) {
        return 0;
    }
    if (processId != nullptr) {
        *processId = pid;
    }
    return pid;
}

}  // namespace com::kelto::starter::win32
