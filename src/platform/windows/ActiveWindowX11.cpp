// The active window on X11: _NET_ACTIVE_WINDOW, the stacking list, and EWMH requests to the window
// manager for moving and sizing, read on a connection of its own.
#include "ActiveWindow.h"

#include "AppIdentity.h"
#include "XProperties.h"

#include "platform/display/CoordinateSpaces.h"
#include "platform/display/X11DisplayList.h"
#include "platform/display/XConnection.h"
#include "platform/foundation/Clock.h"
#include "platform/foundation/Scheduler.h"

#include <xcb/xcb.h>

#include <array>
#include <cmath>
#include <cstdlib>
#include <memory>

namespace orvessa {
namespace {
constexpr double kReadBackInterval = 0.02;
// A frame read back within this many points counts as the one asked for (rounding to pixels).
constexpr double kTolerance = 1.0;
// EWMH: the request comes from a pager or a similar tool acting for the user.
constexpr std::uint32_t kSourcePager = 2;
constexpr std::uint32_t kGravityNorthWest = 1;

bool matches(const RectG& frame, std::optional<PointD> topLeft, SizeD size) {
    if (topLeft && (std::fabs(frame.x - topLeft->x) > kTolerance || std::fabs(frame.y - topLeft->y) > kTolerance))
        return false;
    return std::fabs(frame.width - size.width) <= kTolerance && std::fabs(frame.height - size.height) <= kTolerance;
}

class X11ActiveWindow final : public ActiveWindow {
public:
    X11ActiveWindow(std::unique_ptr<XConnection> connection, double readBackTimeout)
        : connection_(std::move(connection)), atoms_(std::make_unique<XAtoms>(connection_->get())),
          readBackTimeout_(readBackTimeout) {}
    ~X11ActiveWindow() override { *alive_ = false; }

    DisplaySnapshot displays() override {
        return X11DisplayList::query(c(), root(), nullptr).value_or(DisplaySnapshot{});
    }

    std::optional<FrontmostApplication> frontmostApplication() override {
        const WindowID active = activeWindow();
        if (!active) return std::nullopt;
        const auto resolved = AppIdentity::shared().resolve(c(), *atoms_, {active});
        if (resolved.empty()) return std::nullopt;
        FrontmostApplication application;
        application.window = active;
        application.processID = resolved.front().pid;
        application.bundleIdentifier = resolved.front().id;
        application.localizedName = resolved.front().ownerName;
        application.isOwn = resolved.front().isOwn;
        return application;
    }

    std::optional<std::vector<WindowInfo>> onScreenWindows() override {
        if (xcb_connection_has_error(c())) return std::nullopt;
        return WindowList::current(c(), root(), *atoms_, AppIdentity::shared(), CoordinateSpaces(displays()), true);
    }

    std::optional<std::vector<WindowID>> applicationWindows(pid_t pid) override {
        if (xcb_connection_has_error(c())) return std::nullopt;
        if (pid == 0) {
            const WindowID active = activeWindow();
            if (!active) return std::nullopt;
            return std::vector<WindowID>{active};
        }
        auto stacking = PropertyRequest(c(), root(), (*atoms_)["_NET_CLIENT_LIST_STACKING"], XCB_ATOM_WINDOW).cardinals();
        if (!stacking) return std::nullopt;
        const std::vector<std::uint32_t> frontToBack(stacking->rbegin(), stacking->rend());
        const auto applications = AppIdentity::shared().resolve(c(), *atoms_, frontToBack);
        std::vector<WindowID> windows;
        for (std::size_t i = 0; i < frontToBack.size() && i < applications.size(); ++i)
            if (applications[i].pid == pid) windows.push_back(frontToBack[i]);
        return windows;
    }

    std::optional<RectG> frame(WindowID window) override {
        auto geometry = own(xcb_get_geometry_reply(c(), xcb_get_geometry(c(), window), nullptr));
        auto origin = own(xcb_translate_coordinates_reply(c(), xcb_translate_coordinates(c(), window, root(), 0, 0), nullptr));
        if (!geometry || !origin) return std::nullopt;
        const auto extents = frameExtents(window);
        const RectR outer(origin->dst_x - extents[0], origin->dst_y - extents[2], geometry->width + extents[0] + extents[1],
                          geometry->height + extents[2] + extents[3]);
        return CoordinateSpaces(displays()).toG(outer);
    }

    void setFrame(WindowID window, std::optional<PointD> topLeft, SizeD size,
                  std::function<void(std::optional<RectG>)> done) override {
        const std::uint32_t state = (*atoms_)["_NET_WM_STATE"];
        sendToWindowManager(window, state, {0, (*atoms_)["_NET_WM_STATE_MAXIMIZED_VERT"], (*atoms_)["_NET_WM_STATE_MAXIMIZED_HORZ"],
                                            kSourcePager, 0});
        sendToWindowManager(window, state, {0, (*atoms_)["_NET_WM_STATE_FULLSCREEN"], 0, kSourcePager, 0});
        const auto extents = requestFrame(window, topLeft, size);
        readBack(window, topLeft, size, extents, Clock::now() + seconds(readBackTimeout_), std::move(done));
    }

private:
    xcb_connection_t* c() const { return connection_->get(); }
    std::uint32_t root() const { return connection_->root(); }

    WindowID activeWindow() {
        const auto active = PropertyRequest(c(), root(), (*atoms_)["_NET_ACTIVE_WINDOW"], XCB_ATOM_WINDOW).cardinals();
        return active && !active->empty() ? (*active)[0] : 0;
    }

    // Left, right, top, bottom; zeros without a decoration.
    std::array<long, 4> frameExtents(WindowID window) {
        const auto values = PropertyRequest(c(), window, (*atoms_)["_NET_FRAME_EXTENTS"], XCB_ATOM_CARDINAL).cardinals();
        if (!values || values->size() != 4) return {0, 0, 0, 0};
        return {long((*values)[0]), long((*values)[1]), long((*values)[2]), long((*values)[3])};
    }

    void sendToWindowManager(WindowID window, std::uint32_t type, std::array<std::uint32_t, 5> data) {
        xcb_client_message_event_t message{};
        message.response_type = XCB_CLIENT_MESSAGE;
        message.format = 32;
        message.window = window;
        message.type = type;
        for (std::size_t i = 0; i < data.size(); ++i) message.data.data32[i] = data[i];
        xcb_send_event(c(), 0, root(), XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY,
                       reinterpret_cast<const char*>(&message));
    }

    // One _NET_MOVERESIZE_WINDOW for the outer frame; the client's size is the frame's without the
    // decoration as it is now. Returns that decoration.
    std::array<long, 4> requestFrame(WindowID window, std::optional<PointD> topLeft, SizeD size) {
        const CoordinateSpaces spaces(displays());
        const auto extents = frameExtents(window);
        const PointD corner = topLeft.value_or(PointD{});
        const PixelRect target = toPixels(spaces.toR(RectG(corner.x, corner.y, size.width, size.height)));
        const auto width = static_cast<std::uint32_t>(std::max<long>(1, long(target.width) - extents[0] - extents[1]));
        const auto height = static_cast<std::uint32_t>(std::max<long>(1, long(target.height) - extents[2] - extents[3]));
        std::uint32_t flags = kGravityNorthWest | (1u << 10) | (1u << 11) | (kSourcePager << 12);
        if (topLeft) flags |= (1u << 8) | (1u << 9);
        sendToWindowManager(window, (*atoms_)["_NET_MOVERESIZE_WINDOW"],
                            {flags, static_cast<std::uint32_t>(target.x), static_cast<std::uint32_t>(target.y), width, height});
        xcb_flush(c());
        return extents;
    }

    // Until the frame matches or the time is up. A window that leaves the maximized state gets its
    // decoration back only then: the request is made again with it.
    void readBack(WindowID window, std::optional<PointD> topLeft, SizeD size, std::array<long, 4> extents,
                  Clock::time_point deadline, std::function<void(std::optional<RectG>)> done) {
        const auto now = frame(window);
        if (!now || matches(*now, topLeft, size) || Clock::now() >= deadline) {
            MainQueue::async([done = std::move(done), now] { done(now); });
            return;
        }
        if (frameExtents(window) != extents) extents = requestFrame(window, topLeft, size);
        std::weak_ptr<bool> alive = alive_;
        MainQueue::after(kReadBackInterval,
                         [this, alive, window, topLeft, size, extents, deadline, done = std::move(done)]() mutable {
                             if (auto living = alive.lock(); living && *living)
                                 readBack(window, topLeft, size, extents, deadline, std::move(done));
                             else
                                 done(std::nullopt);
                         });
    }

    std::unique_ptr<XConnection> connection_;
    std::unique_ptr<XAtoms> atoms_;
    double readBackTimeout_;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};
} // namespace

std::unique_ptr<ActiveWindow> ActiveWindow::x11(std::string* error, double readBackTimeout) {
    auto connection = XConnection::open(error);
    if (!connection) return nullptr;
    return std::make_unique<X11ActiveWindow>(std::move(connection), readBackTimeout);
}

} // namespace orvessa
