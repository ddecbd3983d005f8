#pragma once
// The parts of a run as the application wires them: the frame overlay, and the window intersection
// tracker and the window observer, both over the desktop's windows and events.
#include "FrameOverlayParts.h"

#include "state_services/window_tracking/WindowIntersectionTracker.h"
#include "state_services/window_tracking/WindowObserver.h"

namespace orvessa {

class AppSessionParts : public FrameOverlayParts {
public:
    // The tracker asks `permission` (PermissionManager::shared() when empty).
    AppSessionParts(DesktopWindows& desktop, DisplayList& displays, WindowIntersectionTracker::Permission permission = {});

    WindowIntersectionTracker& tracker() { return tracker_; }
    WindowObserver& observer() { return observer_; }

    // The tracker follows the state; a running observer reads the state's enabled exclude rules
    // at every scan.
    void bindWindowTracker(AppState& state) override;
    void setTrackerFrameRect(const RectL& rect) override { tracker_.setFrameRect(rect); }
    void setTrackerDisplayID(DisplayID display) override { tracker_.setDisplayID(display); }
    void setTrackerBlurSpecificApps(bool blur) override { tracker_.blurSpecificApps = blur; }
    void setTrackerBlurredAppBundleIdentifiers(const std::vector<std::string>& ids) override {
        tracker_.blurredAppBundleIdentifiers = ids;
    }
    void startTracking() override { tracker_.startTracking(); }
    void stopTracking() override { tracker_.stopTracking(); }
    std::optional<std::vector<RectL>> getVisibleIntersection() override { return tracker_.getVisibleIntersection(); }

    void startObserving(const std::vector<CustomExcludeRule>& rules) override { observer_.startObserving(rules); }
    void stopObserving() override { observer_.stopObserving(); }
    std::set<WindowID> getMatchingWindowIDs() override { return observer_.getMatchingWindowIDs(); }

private:
    WindowIntersectionTracker tracker_;
    WindowObserver observer_;
    Cancellable excludeRulesCancellable_;
    std::vector<CustomExcludeRule> excludeRules_; // the state's enabled exclude rules
};

} // namespace orvessa
