#include "XConnection.h"

#include <xcb/xcb.h>

namespace orvessa {

std::unique_ptr<XConnection> XConnection::open(std::string* error) {
    xcb_connection_t* c = xcb_connect(nullptr, nullptr);
    if (const int code = xcb_connection_has_error(c)) {
        if (error) *error = xConnectionErrorText(code);
        xcb_disconnect(c);
        return nullptr;
    }
    const xcb_setup_t* setup = xcb_get_setup(c);
    const xcb_window_t root = xcb_setup_roots_iterator(setup).data->root;
    return std::unique_ptr<XConnection>(new XConnection(c, root));
}

XConnection::~XConnection() { xcb_disconnect(c_); }

bool XConnection::hasError() const { return xcb_connection_has_error(c_) != 0; }

std::string xErrorText(const xcb_generic_error_t* error) {
    if (!error) return "the connection to the X server was lost";
    return "X error " + std::to_string(error->error_code) + " (request " + std::to_string(error->major_code) + "." +
           std::to_string(error->minor_code) + ")";
}

std::string xConnectionErrorText(int code) {
    switch (code) {
    case XCB_CONN_CLOSED_EXT_NOTSUPPORTED: return "an X extension is not supported";
    case XCB_CONN_CLOSED_MEM_INSUFFICIENT: return "out of memory talking to the X server";
    case XCB_CONN_CLOSED_REQ_LEN_EXCEED: return "an X request was too long";
    case XCB_CONN_CLOSED_PARSE_ERR: return "the X display name could not be parsed";
    case XCB_CONN_CLOSED_INVALID_SCREEN: return "the X display has no such screen";
    default: return "the X server cannot be reached";
    }
}

} // namespace orvessa
