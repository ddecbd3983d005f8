#pragma once
// Fits the frame to the active window of another application: once on request, or continuously
// while auto-follow runs, polling the window list twice a second and reporting every change of the
// active window's rectangle of more than 10 points on the followed display. Main thread.
#include "platform/display/DisplayList.h"
#include "platform/display/Rects.h"
#include "platform/windows/WindowList.h"

#include <functional>
#include <memory>
#include <optional>

namespace orvessa {

class DesktopWindows;
class Timer;

class WindowSnapManager {
public:
    struct SnapResult {
        enum class Kind { success, noFrame, noActiveWindow, notOnDisplay };
        Kind kind = Kind::noActiveWindow;
        RectL rect; // in the display's frame coordinates; only with success

        bool isSuccess() const { return kind == Kind::success; }
    };

    // Reads the windows of `desktop` (none: no window ever qualifies) on the displays of `displays`.
    WindowSnapManager(DesktopWindows* desktop, DisplayList& displays);
    ~WindowSnapManager();
    WindowSnapManager(const WindowSnapManager&) = delete;
    WindowSnapManager& operator=(const WindowSnapManager&) = delete;

    SnapResult snapToActiveWindow(DisplayID displayID, bool hasFrame);

    // `selectedDisplay` names the display whose windows count at each tick; `onWindowChanged`
    // receives each reported rectangle in that display's frame coordinates. Replaces earlier ones.
    void setupAutoFollow(std::function<DisplayID()> selectedDisplay, std::function<void(const RectL&)> onWindowChanged);
    // Starting twice keeps the running timer; both clear the last reported rectangle.
    void startAutoFollow();
    void stopAutoFollow();
    bool isAutoFollowEnabled() const { return isAutoFollowEnabled_; }

    // The rules, open for tests.
    // Whether a window of the list may be the active window: a normal-layer window of another
    // application with an owner name, a title and at least 100 x 100 points.
    static bool qualifies(const WindowInfo& window);
    // True for the first report, then only when x, y, width or height moved by more than 10 points.
    static bool hasWindowChangedSignificantly(const std::optional<RectG>& old, const RectG& now);
    // A window rectangle (global, y down) in the frame coordinates of the display at `display`.
    static RectL adjustWindowRectForDisplay(const RectG& window, const RectG& display);

private:
    void checkActiveWindowChange();
    std::optional<RectG> getActiveWindowRect();
    // The display that holds the window's centre (the first in the list) is `displayID`.
    bool isWindowOnDisplay(const RectG& window, DisplayID displayID) const;

    DesktopWindows* desktop_;
    DisplayList& displays_;

    bool isAutoFollowEnabled_ = false;
    std::shared_ptr<Timer> autoFollowTimer_;
    std::optional<RectG> lastActiveWindowRect_;
    std::function<DisplayID()> selectedDisplay_;
    std::function<void(const RectL&)> onActiveWindowChanged_;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true); // for queued reports and ticks
};

} // namespace orvessa
