#pragma once
// A desktop whose windows and applications the test sets, and whose events the test sends; it
// records what its listeners follow and how often the window list is read.
#include "platform/windows/DesktopWindows.h"

#include <algorithm>
#include <map>
#include <memory>
#include <set>
#include <vector>

namespace orvessa::test {

class FakeDesktopWindows final : public DesktopWindows {
public:
    // Windows front to back; nothing: the list cannot be read.
    std::optional<std::vector<WindowInfo>> windows = std::vector<WindowInfo>{};
    std::vector<RunningApplication> applications;
    int reads = 0;

    std::optional<std::vector<WindowInfo>> onScreenWindows() override {
        ++reads;
        return windows;
    }
    std::vector<RunningApplication> runningApplications() override { return applications; }

    Cancellable subscribe(Listener& listener) override {
        auto entry = std::make_shared<Entry>(Entry{&listener, {}});
        listeners_.push_back(entry);
        std::weak_ptr<Entry> weak = entry;
        return Cancellable([this, weak] {
            if (auto gone = weak.lock()) std::erase(listeners_, gone);
        });
    }
    bool followProcess(Listener& listener, pid_t pid) override {
        if (refused.contains(pid)) return false;
        for (auto& entry : listeners_)
            if (entry->listener == &listener) {
                entry->followed.insert(pid);
                return true;
            }
        return false;
    }
    void unfollowProcess(Listener& listener, pid_t pid) override {
        for (auto& entry : listeners_)
            if (entry->listener == &listener) entry->followed.erase(pid);
    }

    // The processes that cannot be followed.
    std::set<pid_t> refused;

    std::size_t subscribers() const { return listeners_.size(); }
    // The processes followed by any subscriber.
    std::set<pid_t> followed() const {
        std::set<pid_t> all;
        for (const auto& entry : listeners_) all.insert(entry->followed.begin(), entry->followed.end());
        return all;
    }

    // Sends an event to every subscriber; window events only to the followers of the process.
    template <class Call>
    void send(Call call) {
        const auto snapshot = listeners_;
        for (const auto& entry : snapshot) call(*entry->listener);
    }
    void sendWindowEvent(pid_t pid, WindowEvent event = WindowEvent::configured) {
        const auto snapshot = listeners_;
        for (const auto& entry : snapshot)
            if (entry->followed.contains(pid)) entry->listener->windowEvent(pid, event);
    }

private:
    struct Entry {
        Listener* listener;
        std::set<pid_t> followed;
    };
    std::vector<std::shared_ptr<Entry>> listeners_;
};

// A window of another application at global bounds (y down), with a title.
inline WindowInfo desktopWindow(WindowID id, RectG bounds, std::string app, pid_t pid, std::optional<std::string> title = {},
                                int layer = 0) {
    WindowInfo window;
    window.windowID = id;
    window.frameID = id;
    window.bounds = bounds;
    window.layer = layer;
    window.ownerPID = pid;
    window.ownerApplicationID = std::move(app);
    window.ownerName = window.ownerApplicationID;
    window.hasTitle = title.has_value();
    window.title = title.value_or(std::string());
    window.isOnScreen = true;
    return window;
}

} // namespace orvessa::test
