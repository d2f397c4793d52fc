// The keymap an X server's keyboard has, through the XKB protocol.
#include <xcb/xcb.h>
#include <xkbcommon/xkbcommon-x11.h>
#include <xkbcommon/xkbcommon.h>

#include <cstdlib>

#include "platform/xkb/xkb_layout.h"

namespace platform {

// Everything is read from the server during the call. The caller keeps ownership of the
// connection, which stays open on success and on failure.
std::unique_ptr<XkbLayout> XkbLayout::ofX11(xcb_connection_t* connection, std::string* error) {
    // Returns a null pointer constant, which becomes the empty result at each return; a null error
    // drops the message.
    auto fail = [&](const char* why) {
        if (error) *error = why;
        return nullptr;
    };
    // Has to succeed before the other xkb_x11 calls on this connection; the null arguments are
    // results not needed here.
    if (!xkb_x11_setup_xkb_extension(connection, XKB_X11_MIN_MAJOR_XKB_VERSION, XKB_X11_MIN_MINOR_XKB_VERSION,
                                     XKB_X11_SETUP_XKB_EXTENSION_NO_FLAGS, nullptr, nullptr, nullptr, nullptr))
        return fail("the X display has no keyboard extension (XKB)");
    const int32_t device = xkb_x11_get_core_keyboard_device_id(connection);
    if (device < 0) return fail("the X display has no core keyboard");
    xkb_context* context = xkb_context_new(XKB_CONTEXT_NO_FLAGS);
    if (!context) return fail("cannot start the XKB library");
    xkb_keymap* keymap = xkb_x11_keymap_new_from_device(context, connection, device, XKB_KEYMAP_COMPILE_NO_FLAGS);
    std::unique_ptr<XkbLayout> layout;
    if (keymap) {
        // The group the keyboard is in now: a second layout switched to
        // (us,de with a toggle) types its own characters.
        xkb_state* state = xkb_x11_state_new_from_device(keymap, connection, device);
        // With us,de and de switched on this is 1; without a state the first group, 0, is read.
        const xkb_layout_index_t group = state ? xkb_state_serialize_layout(state, XKB_STATE_LAYOUT_EFFECTIVE) : 0;
        xkb_state_unref(state);
        // The constructor copies keycodes and characters into its own tables, so the keymap can be
        // released right after.
        layout = std::make_unique<XkbLayout>(keymap, group);
        xkb_keymap_unref(keymap);
    }
    // Released before the check, so that a failed keymap read frees it too.
    xkb_context_unref(context);
    if (!layout) return fail("cannot read the X display's keyboard map");
    return layout;
}

std::unique_ptr<XkbLayout> XkbLayout::ofDisplay(std::string* error) {
    xcb_connection_t* connection = xcb_connect(nullptr, nullptr);
    // xcb_connect returns an object even when it fails, and that one needs disconnecting as well.
    if (xcb_connection_has_error(connection)) {
        xcb_disconnect(connection);
        const char* name = std::getenv("DISPLAY");
        if (error) *error = std::string("cannot open the X display '") + (name ? name : "") + "'";
        return nullptr;
    }
    std::unique_ptr<XkbLayout> layout = ofX11(connection, error);
    xcb_disconnect(connection);
    return layout;
}

}  // namespace platform
