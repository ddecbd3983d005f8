#include "Cursors.h"

#include "platform/foundation/Log.h"

#include <QGuiApplication>

#include <xcb/xcb.h>
#include <xcb/xfixes.h>

#include <cstdlib>

namespace orvessa {
namespace {

class X11CursorBackend final : public Cursors::Backend {
public:
    bool hideCursor() override { return send(true); }
    bool showCursor() override { return send(false); }

private:
    // Qt's connection and its root once XFixes 4 is known to be there; nullptr otherwise.
    xcb_connection_t* connection() {
        if (checked_) return usable_ ? connection_ : nullptr;
        checked_ = true;
        auto* x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
        connection_ = x11 ? x11->connection() : nullptr;
        if (!connection_) return nullptr;
        const xcb_query_extension_reply_t* extension = xcb_get_extension_data(connection_, &xcb_xfixes_id);
        if (!extension || !extension->present) {
            defaultLog().error("cursors: the X server has no XFixes; the pointer stays visible");
            return nullptr;
        }
        // The server answers other XFixes requests only after the client said which version it speaks.
        auto* version = xcb_xfixes_query_version_reply(connection_, xcb_xfixes_query_version(connection_, 4, 0), nullptr);
        usable_ = version && version->major_version >= 4;
        std::free(version);
        if (!usable_) {
            defaultLog().error("cursors: the X server has no XFixes 4; the pointer stays visible");
            return nullptr;
        }
        root_ = xcb_setup_roots_iterator(xcb_get_setup(connection_)).data->root;
        return connection_;
    }

    bool send(bool hide) {
        xcb_connection_t* c = connection();
        if (!c) return false;
        const xcb_void_cookie_t cookie = hide ? xcb_xfixes_hide_cursor_checked(c, root_) : xcb_xfixes_show_cursor_checked(c, root_);
        if (xcb_generic_error_t* error = xcb_request_check(c, cookie)) {
            defaultLog().error("cursors: the X server refused to %s the pointer (error %d)", std::string(hide ? "hide" : "show"),
                               int(error->error_code));
            std::free(error);
            return false;
        }
        return true;
    }

    bool checked_ = false;
    bool usable_ = false;
    xcb_connection_t* connection_ = nullptr;
    xcb_window_t root_ = 0;
};

Cursors::Backend* backendOverride = nullptr;
int hideCount = 0;

Cursors::Backend& backend() { return backendOverride ? *backendOverride : Cursors::x11Backend(); }

} // namespace

Cursors::Backend& Cursors::x11Backend() {
    static X11CursorBackend instance;
    return instance;
}

void Cursors::hide() {
    if (hideCount++ == 0) backend().hideCursor();
}

void Cursors::show() {
    if (hideCount == 0) return;
    if (--hideCount == 0) backend().showCursor();
}

bool Cursors::isHidden() { return hideCount > 0; }

void Cursors::setBackendForTesting(Backend* replacement) {
    backendOverride = replacement;
    hideCount = 0;
}

} // namespace orvessa
