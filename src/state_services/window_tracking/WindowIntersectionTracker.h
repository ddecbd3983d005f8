#pragma once
// Where, inside the frame, windows to be blurred can be seen: the parts of each such window that
// no window in front of it covers, in the frame's own space (the selected display's points, origin
// at its lower-left corner, y up). While tracking, it recomputes them on a polling timer (faster
// during a drag of the frame), on desktop events and on frame moves, and posts
// "WindowTrackerVisibleRectsDidUpdate" whenever they change. It mirrors the few settings of the
// application state that decide what is blurred. Main thread.
#include "models/AppRules.h"
#include "platform/display/DisplayList.h"
#include "platform/display/Rects.h"
#include "platform/foundation/Cancellable.h"
#include "platform/foundation/Clock.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/windows/DesktopWindows.h"

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace orvessa {

class AppState;
class Timer;

class WindowIntersectionTracker final : private DesktopWindows::Listener {
public:
    static constexpr const char* visibleRectsDidUpdateNotification = "WindowTrackerVisibleRectsDidUpdate";
    static constexpr const char* highFrequencyEnableNotification = "FrameHighFrequencyTrackingEnable";
    static constexpr const char* highFrequencyDisableNotification = "FrameHighFrequencyTrackingDisable";
    static constexpr double normalInterval = 0.22;
    static constexpr double fastInterval = 0.05;

    // The accessibility permission: whether it is granted, and the request that explains it.
    struct Permission {
        std::function<bool()> granted;
        std::function<void()> request;
    };

    // Posts and listens on `center`; an empty permission asks PermissionManager::shared().
    WindowIntersectionTracker(DesktopWindows& desktop, DisplayList& displays,
                              NotificationCenter& center = NotificationCenter::defaultCenter(), Permission permission = {});
    ~WindowIntersectionTracker();
    WindowIntersectionTracker(const WindowIntersectionTracker&) = delete;
    WindowIntersectionTracker& operator=(const WindowIntersectionTracker&) = delete;

    // Follows the eight settings of `state` that decide the blur (each handler runs once at once);
    // a second call drops the first one's subscriptions. The state may go first.
    void bind(AppState& state);
    void startTracking();
    void stopTracking();

    // Nothing when the frame rectangle is all zero, else getVisibleWindowIntersection(frameRect).
    // Neither stores nor posts.
    std::optional<std::vector<RectL>> getVisibleIntersection();
    // The visible parts of the windows to be blurred inside `frameRect`, target by target from front
    // to back; nothing when nothing is to be blurred.
    std::optional<std::vector<RectL>> getVisibleWindowIntersection(const RectL& frameRect);
    // The parts of `a` outside `b` as up to four bands: above, below, left, right (y up).
    static std::vector<RectL> subtractRect(const RectL& a, const RectL& b);

    // Each assignment (also of an equal value) refreshes, not forced.
    void setFrameRect(const RectL& rect);
    void setDisplayID(DisplayID display);
    RectL frameRect() const { return frameRect_; }
    DisplayID displayID() const { return displayID_; }

    bool blurSpecificApps = false;
    // The identifiers of the enabled blurred applications, in list order.
    std::vector<std::string> blurredAppBundleIdentifiers;
    // Disabled rules included.
    std::vector<CustomBlurRule> customBlurRules;
    bool excludeAppsFromMirroring = false;
    // The identifiers of the enabled excluded applications, in list order.
    std::vector<std::string> excludedAppBundleIdentifiers;

    bool isTracking() const { return isTracking_; }
    bool isHighFrequencyActive() const { return isHighFrequencyActive_; }
    // The polling interval in force; 0 while not tracking.
    double pollingInterval() const;
    const std::optional<std::vector<RectL>>& lastVisibleRects() const { return lastVisibleRects_; }
    const std::set<pid_t>& observedApplications() const { return observedApplications_; }

private:
    // One usable on-screen window of a computation.
    struct WindowRecord {
        int zOrder;
        RectL localRect;
        std::string title; // "Untitled" when the window has none
        std::optional<std::string> bundleID;
        // The window as the capture sees it: its own application id, and its title or nothing.
        WindowID windowID;
        std::string applicationID;
        std::string windowTitle;
    };

    void refreshVisibleRects(bool force);
    void updateVisibleRects(std::optional<std::vector<RectL>> rects);
    void schedulePollingTimer(double interval);
    void enableHighFrequency();
    void disableHighFrequency();
    void refreshRunningAppsCache();
    std::optional<std::string> bundleIdentifierOfProcess(pid_t pid);
    bool isToBeBlurred(const WindowRecord& record) const;
    // The capture's own answer, when a capture runs: whether it leaves `record` out of the picture.
    std::optional<bool> leftOutByRunningCapture(const WindowRecord& record) const;
    void setupAXObservers();
    void teardownAXObservers();
    // A forced refresh on the main queue; those queued before it runs make one.
    void queueForcedRefresh();

    // Desktop events while tracking.
    void applicationLaunched(const RunningApplication& app) override;
    void applicationTerminated(const RunningApplication& app) override;
    void applicationActivated(const RunningApplication&) override { refreshVisibleRects(true); }
    void applicationDeactivated(const RunningApplication&) override { refreshVisibleRects(true); }
    void applicationHidden(const RunningApplication&) override { refreshVisibleRects(true); }
    void applicationUnhidden(const RunningApplication&) override { refreshVisibleRects(true); }
    void windowEvent(pid_t, DesktopWindows::WindowEvent) override { queueForcedRefresh(); }
    void windowsRearranged(std::uint32_t, std::uint32_t) override { refreshVisibleRects(false); }

    DesktopWindows& desktop_;
    DisplayList& displays_;
    NotificationCenter& center_;
    Permission permission_;

    bool isTracking_ = false;
    std::shared_ptr<Timer> trackingTimer_;
    std::optional<std::vector<RectL>> lastVisibleRects_;
    Clock::time_point lastRefreshTimestamp_{};
    bool isHighFrequencyActive_ = false;
    std::set<pid_t> observedApplications_;
    RectL frameRect_;
    DisplayID displayID_ = 0;
    std::map<pid_t, std::optional<std::string>> runningAppPIDToBundle_;
    std::vector<Cancellable> cancellables_;

    // The bound state, while it lives: the token dies with the state's subscriptions.
    AppState* appState_ = nullptr;
    std::weak_ptr<const int> appStateAlive_;
    Cancellable workspaceSubscription_;
    ObserverToken highFrequencyEnableObserver_, highFrequencyDisableObserver_, framePositionObserver_;
    bool forcedRefreshQueued_ = false;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

} // namespace orvessa
