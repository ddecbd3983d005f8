#include "PermissionProbe.h"

#include "platform/display/XConnection.h"

#include <xcb/xcb.h>

#include <cstdlib>
#include <cstring>

namespace orvessa {

bool isWaylandSession() {
    const char* sessionType = std::getenv("XDG_SESSION_TYPE");
    const char* waylandDisplay = std::getenv("WAYLAND_DISPLAY");
    return (sessionType && std::strcmp(sessionType, "wayland") == 0) || (waylandDisplay && *waylandDisplay);
}

namespace {

class X11PermissionProbe final : public PermissionProbe {
public:
    bool accessibilityGranted() override { return connection() != nullptr; }

    bool screenCaptureGranted() override {
        if (isWaylandSession()) return false;
        XConnection* x = connection();
        if (!x) return false;
        auto cookie = xcb_get_image(x->get(), XCB_IMAGE_FORMAT_Z_PIXMAP, x->root(), 0, 0, 1, 1, ~0u);
        xcb_generic_error_t* error = nullptr;
        xcb_get_image_reply_t* reply = xcb_get_image_reply(x->get(), cookie, &error);
        const bool granted = reply && !error;
        std::free(reply);
        std::free(error);
        return granted;
    }

private:
    XConnection* connection() {
        if (!connection_ || connection_->hasError()) {
            connection_.reset();
            connection_ = XConnection::open(nullptr);
        }
        return connection_.get();
    }

    std::unique_ptr<XConnection> connection_;
};

} // namespace

std::unique_ptr<PermissionProbe> PermissionProbe::x11() { return std::make_unique<X11PermissionProbe>(); }

} // namespace orvessa
