/* XKB's detectable auto-repeat for one connection: a held key then sends presses without the
 * releases in between. In C: xcb/xkb.h cannot be compiled as C++. */
#include "DetectableAutoRepeat.h"

#include <stdlib.h>
#include <xcb/xkb.h>

int orvessa_enable_detectable_auto_repeat(xcb_connection_t* connection) {
    xcb_xkb_per_client_flags_cookie_t cookie = xcb_xkb_per_client_flags(
        connection, XCB_XKB_ID_USE_CORE_KBD, XCB_XKB_PER_CLIENT_FLAG_DETECTABLE_AUTO_REPEAT,
        XCB_XKB_PER_CLIENT_FLAG_DETECTABLE_AUTO_REPEAT, 0, 0, 0);
    xcb_xkb_per_client_flags_reply_t* reply = xcb_xkb_per_client_flags_reply(connection, cookie, NULL);
    const int enabled = reply && (reply->value & XCB_XKB_PER_CLIENT_FLAG_DETECTABLE_AUTO_REPEAT);
    free(reply);
    return enabled;
}
