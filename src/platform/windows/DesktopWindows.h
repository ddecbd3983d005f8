#pragma once
// The desktop as the window tracker and the window observer see it: the windows on screen, the
// running applications, and what happens to them (launches, quits, activation, hiding, and the
// windows of the processes a listener follows closely). XEventHub is the X11 backend. Main thread.
#include "WindowList.h"

#include "platform/foundation/Cancellable.h"

#include <optional>
#include <vector>

namespace orvessa {

class DesktopWindows {
public:
    // What a window of a followed process did.
    enum class WindowEvent { created, destroyed, configured, mapped, unmapped, titleChanged, focused };

    // A subscriber. Every call comes from the event loop, never from inside a call to the desktop.
    class Listener {
    public:
        virtual void applicationLaunched(const RunningApplication&) {}
        virtual void applicationTerminated(const RunningApplication&) {}
        virtual void applicationActivated(const RunningApplication&) {}
        virtual void applicationDeactivated(const RunningApplication&) {}
        virtual void applicationHidden(const RunningApplication&) {}
        virtual void applicationUnhidden(const RunningApplication&) {}
        // A window of a process this listener follows (followProcess).
        virtual void windowEvent(pid_t, WindowEvent) {}
        // Some other top-level window moved, resized or changed its place in the stacking order
        // (`rootChild` the root's child and `aboveSibling` the one it now lies directly above; both 0
        // when only the stacking list changed).
        virtual void windowsRearranged(std::uint32_t /*rootChild*/, std::uint32_t /*aboveSibling*/) {}

    protected:
        ~Listener() = default;
    };

    virtual ~DesktopWindows() = default;

    // The windows on screen, front to back; nothing when the list cannot be read.
    virtual std::optional<std::vector<WindowInfo>> onScreenWindows() = 0;
    // The distinct (id, process) pairs of the managed windows, ours included.
    virtual std::vector<RunningApplication> runningApplications() = 0;

    // Tells `listener` about the desktop until the handle is dropped (which also ends every process
    // it follows).
    [[nodiscard]] virtual Cancellable subscribe(Listener& listener) = 0;
    // Also tells the subscribed `listener` what the windows of `pid` do; false when they cannot be
    // followed. Following twice counts once.
    virtual bool followProcess(Listener& listener, pid_t pid) = 0;
    virtual void unfollowProcess(Listener& listener, pid_t pid) = 0;
};

} // namespace orvessa
