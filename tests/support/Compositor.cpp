#include "Compositor.h"

#include "support/WaitUntil.h"

#include <xcb/xcb.h>

#include <csignal>
#include <cstdlib>
#include <stdexcept>
#include <string>

namespace orvessa::test {

bool Compositor::active() {
    int screen = 0;
    xcb_connection_t* c = xcb_connect(nullptr, &screen);
    const std::string name = "_NET_WM_CM_S" + std::to_string(screen);
    auto* atom = xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, std::uint16_t(name.size()), name.c_str()), nullptr);
    auto* owner = atom ? xcb_get_selection_owner_reply(c, xcb_get_selection_owner(c, atom->atom), nullptr) : nullptr;
    const bool held = owner && owner->owner != XCB_NONE;
    std::free(owner);
    std::free(atom);
    xcb_disconnect(c);
    return held;
}

Compositor::Compositor() {
    if (!waitUntil([] { return !active(); })) throw std::runtime_error("another compositing manager runs");
    process_ = std::make_unique<Process>(std::vector<std::string>{"xcompmgr"});
    if (!waitUntil([] { return active(); })) throw std::runtime_error("xcompmgr did not start: " + process_->err());
}

Compositor::~Compositor() {
    process_->signal(SIGTERM);
    process_->wait(std::chrono::seconds(10));
    process_.reset();
    waitUntil([] { return !active(); });
}

} // namespace orvessa::test
