#include "support/XServer.h"

#include <xcb/xcb.h>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <stdexcept>
#include <thread>

namespace orvessa::test {
namespace {
XServer* currentServer = nullptr;

bool windowManagerReady(const std::string& display) {
    xcb_connection_t* c = xcb_connect(display.c_str(), nullptr);
    bool ready = false;
    if (!xcb_connection_has_error(c)) {
        const char name[] = "_NET_SUPPORTING_WM_CHECK";
        auto* atom = xcb_intern_atom_reply(c, xcb_intern_atom(c, 1, sizeof name - 1, name), nullptr);
        if (atom && atom->atom != XCB_ATOM_NONE) {
            xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(c)).data->root;
            auto* prop = xcb_get_property_reply(c, xcb_get_property(c, 0, root, atom->atom, XCB_ATOM_WINDOW, 0, 1), nullptr);
            ready = prop && xcb_get_property_value_length(prop) == 4;
            free(prop);
        }
        free(atom);
    }
    xcb_disconnect(c);
    return ready;
}
// openbox publishes its check window before it handles map requests: a window mapped in between
// would never appear. Ready means a probe window really gets mapped (and reparented).
bool windowManagerHandlesMaps(const std::string& display) {
    xcb_connection_t* c = xcb_connect(display.c_str(), nullptr);
    if (xcb_connection_has_error(c)) {
        xcb_disconnect(c);
        return false;
    }
    xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(c)).data;
    const xcb_window_t probe = xcb_generate_id(c);
    const std::uint32_t mask = XCB_EVENT_MASK_STRUCTURE_NOTIFY;
    xcb_create_window(c, XCB_COPY_FROM_PARENT, probe, screen->root, 0, 0, 10, 10, 0, XCB_WINDOW_CLASS_INPUT_OUTPUT,
                      screen->root_visual, XCB_CW_EVENT_MASK, &mask);
    xcb_map_window(c, probe);
    xcb_flush(c);
    bool mapped = false;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(500);
    while (!mapped && std::chrono::steady_clock::now() < deadline) {
        while (xcb_generic_event_t* event = xcb_poll_for_event(c)) {
            if ((event->response_type & 0x7f) == XCB_MAP_NOTIFY) mapped = true;
            free(event);
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    xcb_destroy_window(c, probe);
    xcb_disconnect(c);
    return mapped;
}
} // namespace

XServer::XServer(bool windowManager, const std::string& screen) : runtimeDir_(std::make_unique<TempDir>()) {
    // -displayfd picks a free display number and prints it once the server accepts clients.
    xvfb_ = std::make_unique<Process>(std::vector<std::string>{"Xvfb", "-displayfd", "1", "-screen", "0", screen,
                                                               "-nolisten", "tcp", "-noreset"});
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (xvfb_->out().find('\n') == std::string::npos) {
        if (!xvfb_->running() || std::chrono::steady_clock::now() > deadline)
            throw std::runtime_error("Xvfb did not start: " + xvfb_->err());
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    display_ = xvfb_->out().substr(0, xvfb_->out().find('\n'));
    display_.insert(display_.begin(), ':');
    ::setenv("DISPLAY", display_.c_str(), 1);
    ::setenv("XDG_RUNTIME_DIR", runtimeDir_->path().c_str(), 1);
    if (windowManager) {
        openbox_ = std::make_unique<Process>(std::vector<std::string>{"openbox", "--sm-disable"});
        while (!windowManagerReady(display_) || !windowManagerHandlesMaps(display_)) {
            if (!openbox_->running() || std::chrono::steady_clock::now() > deadline)
                throw std::runtime_error("openbox did not start: " + openbox_->err());
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
    }
    currentServer = this;
}

XServer::~XServer() {
    if (currentServer == this) currentServer = nullptr;
    for (auto* process : {openbox_.get(), xvfb_.get()}) {
        if (!process) continue;
        process->signal(SIGTERM);
        process->wait(std::chrono::seconds(5));
    }
}

int xrandr(std::vector<std::string> args) {
    args.insert(args.begin(), "xrandr");
    Process process(args);
    return process.wait(std::chrono::seconds(10)).value_or(-1);
}

XServer& XServer::current() {
    if (!currentServer) throw std::runtime_error("no X server started");
    return *currentServer;
}

} // namespace orvessa::test
