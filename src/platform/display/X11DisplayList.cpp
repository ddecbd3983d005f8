#include "X11DisplayList.h"

#include "CoordinateSpaces.h"
#include "XConnection.h"

#include "platform/foundation/Scheduler.h"
#include "platform/foundation/ThreadNames.h"

#include <xcb/randr.h>
#include <xcb/xcb.h>

#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <cstdlib>
#include <vector>

namespace orvessa {
namespace {
constexpr double coalesceSeconds = 0.15;

std::string atomName(xcb_connection_t* c, xcb_atom_t atom) {
    auto reply = own(xcb_get_atom_name_reply(c, xcb_get_atom_name(c, atom), nullptr));
    if (!reply) return {};
    return std::string(xcb_get_atom_name_name(reply.get()), static_cast<std::size_t>(xcb_get_atom_name_name_length(reply.get())));
}
} // namespace

std::optional<DisplaySnapshot> X11DisplayList::query(xcb_connection_t* c, std::uint32_t root, std::string* error) {
    auto fail = [&](std::string text) -> std::optional<DisplaySnapshot> {
        if (error) *error = std::move(text);
        return std::nullopt;
    };
    const xcb_query_extension_reply_t* ext = xcb_get_extension_data(c, &xcb_randr_id);
    if (!ext || !ext->present) return fail("the X server has no RandR extension");
    auto version = own(xcb_randr_query_version_reply(c, xcb_randr_query_version(c, 1, 6), nullptr));
    if (!version || version->major_version < 1 || (version->major_version == 1 && version->minor_version < 5))
        return fail("the X server's RandR is older than 1.5");

    auto primaryCookie = xcb_randr_get_output_primary(c, root);
    xcb_generic_error_t* err = nullptr;
    auto monitors = own(xcb_randr_get_monitors_reply(c, xcb_randr_get_monitors(c, root, 1), &err));
    auto primary = own(xcb_randr_get_output_primary_reply(c, primaryCookie, nullptr));
    if (!monitors) {
        const std::string text = xErrorText(err);
        std::free(err);
        return fail(text);
    }

    DisplaySnapshot snapshot;
    snapshot.scale = 1.0;
    const xcb_randr_output_t primaryOutput = primary ? primary->output : 0;
    std::vector<std::vector<xcb_randr_output_t>> outputsPerMonitor;
    for (auto it = xcb_randr_get_monitors_monitors_iterator(monitors.get()); it.rem; xcb_randr_monitor_info_next(&it)) {
        const xcb_randr_monitor_info_t* info = it.data;
        const xcb_randr_output_t* outputs = xcb_randr_monitor_info_outputs(info);
        std::vector<xcb_randr_output_t> list(outputs, outputs + xcb_randr_monitor_info_outputs_length(info));
        Display display;
        display.id = list.empty() ? info->name : list.front();
        display.name = atomName(c, info->name);
        display.rootBounds = RectR(info->x, info->y, info->width, info->height);
        display.modeSize = {static_cast<double>(info->width), static_cast<double>(info->height)};
        for (auto output : list)
            if (output == primaryOutput && primaryOutput != 0 && snapshot.mainDisplayID == 0) snapshot.mainDisplayID = display.id;
        snapshot.displays.push_back(std::move(display));
        outputsPerMonitor.push_back(std::move(list));
    }
    // A monitor whose outputs all lack a CRTC has no current mode.
    for (std::size_t i = 0; i < snapshot.displays.size(); ++i) {
        if (outputsPerMonitor[i].empty()) continue;
        bool hasCrtc = false;
        for (auto output : outputsPerMonitor[i]) {
            auto info = own(xcb_randr_get_output_info_reply(c, xcb_randr_get_output_info(c, output, XCB_CURRENT_TIME), nullptr));
            if (info && info->crtc != 0) hasCrtc = true;
        }
        if (!hasCrtc) snapshot.displays[i].modeSize = {};
    }
    if (snapshot.mainDisplayID == 0 && !snapshot.displays.empty()) snapshot.mainDisplayID = snapshot.displays.front().id;

    const CoordinateSpaces spaces(snapshot);
    for (auto& display : snapshot.displays) {
        display.bounds = spaces.toG(display.rootBounds);
        display.modeSize = {display.modeSize.width / snapshot.scale, display.modeSize.height / snapshot.scale};
    }
    return snapshot;
}

std::unique_ptr<X11DisplayList> X11DisplayList::open(std::string* error) {
    auto connection = XConnection::open(error);
    if (!connection) return nullptr;
    if (!query(connection->get(), connection->root(), error)) return nullptr;
    return std::unique_ptr<X11DisplayList>(new X11DisplayList(std::move(connection)));
}

X11DisplayList::X11DisplayList(std::unique_ptr<XConnection> connection) : connection_(std::move(connection)) {
    xcb_connection_t* c = connection_->get();
    xcb_randr_select_input(c, connection_->root(),
                           XCB_RANDR_NOTIFY_MASK_SCREEN_CHANGE | XCB_RANDR_NOTIFY_MASK_OUTPUT_CHANGE |
                               XCB_RANDR_NOTIFY_MASK_CRTC_CHANGE | XCB_RANDR_NOTIFY_MASK_OUTPUT_PROPERTY |
                               XCB_RANDR_NOTIFY_MASK_RESOURCE_CHANGE);
    xcb_flush(c);
    if (auto snapshot = query(c, connection_->root(), nullptr)) snapshot_ = std::move(*snapshot);
    stopFd_ = eventfd(0, EFD_CLOEXEC);
    watcher_ = std::thread([this] { watch(); });
}

X11DisplayList::~X11DisplayList() {
    const std::uint64_t one = 1;
    [[maybe_unused]] auto written = ::write(stopFd_, &one, sizeof one);
    watcher_.join();
    ::close(stopFd_);
    std::lock_guard lock(mutex_);
    if (pendingRefresh_ && Scheduler::hasMain()) MainQueue::cancel(pendingRefresh_);
}

DisplaySnapshot X11DisplayList::snapshot() const {
    std::lock_guard lock(mutex_);
    return snapshot_;
}

// Waits for RandR events on its own thread; each one moves the coalesced refresh further out.
void X11DisplayList::watch() {
    ThreadNames::nameCurrentThread("orvessa.display");
    xcb_connection_t* c = connection_->get();
    pollfd fds[2] = {{xcb_get_file_descriptor(c), POLLIN, 0}, {stopFd_, POLLIN, 0}};
    for (;;) {
        bool changed = false;
        while (xcb_generic_event_t* event = xcb_poll_for_event(c)) {
            changed = true;
            std::free(event);
        }
        if (changed) {
            std::lock_guard lock(mutex_);
            if (pendingRefresh_) MainQueue::cancel(pendingRefresh_);
            const std::uint64_t generation = ++refreshGeneration_;
            pendingRefresh_ = MainQueue::after(coalesceSeconds, [this, generation] { refresh(generation); });
        }
        if (xcb_connection_has_error(c)) return;
        if (::poll(fds, 2, -1) < 0) continue;
        if (fds[1].revents) return;
    }
}

void X11DisplayList::refresh(std::uint64_t generation) {
    auto snapshot = query(connection_->get(), connection_->root(), nullptr);
    {
        std::lock_guard lock(mutex_);
        if (generation == refreshGeneration_) pendingRefresh_ = 0;
        // Every client hears of a keyboard mapping change, and RandR speaks of changes that leave
        // the monitors as they were (a property, the primary output set again): no display change.
        if (!snapshot || *snapshot == snapshot_) return;
        snapshot_ = std::move(*snapshot);
    }
    notifyChanged();
}

} // namespace orvessa
