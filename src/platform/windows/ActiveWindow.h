#pragma once
// The frontmost application and its windows, and moving and sizing a window of another
// application. Other programs' windows are only asked of the window manager (EWMH requests): no
// property of theirs is written and no client is ever killed. X11 is the backend; tests give their
// own. Main thread.
#include "WindowList.h"

#include "platform/display/DisplayList.h"
#include "platform/display/Rects.h"

#include <sys/types.h>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace orvessa {

struct FrontmostApplication {
    WindowID window = 0;            // the active window
    pid_t processID = 0;            // 0: unknown
    std::string bundleIdentifier;   // the desktop-file id; empty: none
    std::string localizedName;      // empty: none
    bool isOwn = false;
};

class ActiveWindow {
public:
    virtual ~ActiveWindow() = default;

    // The displays the geometry below is measured on.
    virtual DisplaySnapshot displays() = 0;
    // The application of the active window; nothing when no window is active.
    virtual std::optional<FrontmostApplication> frontmostApplication() = 0;
    // The windows on screen, front to back; nothing when the list cannot be read.
    virtual std::optional<std::vector<WindowInfo>> onScreenWindows() = 0;
    // The client windows of `pid` in the stacking list, front to back; for pid 0 the active window
    // alone. Nothing when they cannot be read.
    virtual std::optional<std::vector<WindowID>> applicationWindows(pid_t pid) = 0;

    // The outer frame of `window` (with the window manager's decoration), global points, y down.
    virtual std::optional<RectG> frame(WindowID window) = 0;
    // Takes `window` out of the maximized and full-screen states and asks for an outer frame of
    // `size` at `topLeft` (kept where it is without one). `done` runs on the main queue with the frame
    // read back once it matches, or after 200 ms (see x11()) with what the window manager gave (nothing when
    // the window is gone); the event loop runs meanwhile.
    virtual void setFrame(WindowID window, std::optional<PointD> topLeft, SizeD size,
                          std::function<void(std::optional<RectG> frame)> done) = 0;

    // On this X server (DISPLAY); nothing, with `error` set, when it cannot be reached. Tests on a
    // loaded machine may give the window manager longer than 200 ms to answer.
    static std::unique_ptr<ActiveWindow> x11(std::string* error, double readBackTimeout = 0.2);
};

} // namespace orvessa
