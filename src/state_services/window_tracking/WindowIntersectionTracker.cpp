#include "WindowIntersectionTracker.h"

#include "services/permissions/PermissionManager.h"

#include "platform/capture/ContentFilter.h"
#include "platform/display/CoordinateSpaces.h"
#include "platform/foundation/Scheduler.h"
#include "services/capture/PartialScreenCaptureController.h"
#include "state/AppState.h"

#include <algorithm>

namespace orvessa {

namespace {
constexpr double normalMinimumSpacing = 0.04;
constexpr double fastMinimumSpacing = 0.05;

// Whether the two overlap with a positive area.
bool intersects(const RectD& a, const RectD& b) {
    return !a.isEmpty() && !b.isEmpty() && std::max(a.minX(), b.minX()) < std::min(a.maxX(), b.maxX()) &&
           std::max(a.minY(), b.minY()) < std::min(a.maxY(), b.maxY());
}

RectL intersection(const RectL& a, const RectL& b) {
    const double x0 = std::max(a.minX(), b.minX()), y0 = std::max(a.minY(), b.minY());
    const double x1 = std::min(a.maxX(), b.maxX()), y1 = std::min(a.maxY(), b.maxY());
    if (!(x1 > x0) || !(y1 > y0)) return {};
    return RectL(x0, y0, x1 - x0, y1 - y0);
}

bool contains(const std::vector<std::string>& list, const std::string& value) {
    return std::find(list.begin(), list.end(), value) != list.end();
}

std::vector<std::string> enabledIdentifiers(const auto& apps) {
    std::vector<std::string> identifiers;
    for (const auto& app : apps)
        if (app.enabled) identifiers.push_back(app.identifier);
    return identifiers;
}
} // namespace

WindowIntersectionTracker::WindowIntersectionTracker(DesktopWindows& desktop, DisplayList& displays,
                                                     NotificationCenter& center, Permission permission)
    : desktop_(desktop), displays_(displays), center_(center), permission_(std::move(permission)),
      displayID_(displays.snapshot().mainDisplayID) {
    if (!permission_.granted)
        permission_.granted = [] { return PermissionManager::shared().hasAccessibilityPermission.get(); };
    if (!permission_.request) permission_.request = [] { PermissionManager::shared().requestAccessibilityPermission(); };
}

WindowIntersectionTracker::~WindowIntersectionTracker() {
    stopTracking();
    cancellables_.clear();
}

// MARK: - Binding

void WindowIntersectionTracker::bind(AppState& state) {
    cancellables_.clear();
    appState_ = &state;
    // Every handler holds this token: it goes with the state's subscriptions, and so with the state.
    auto alive = std::make_shared<const int>(0);
    appStateAlive_ = alive;
    auto bound = [this]() -> AppState* { return appStateAlive_.expired() ? nullptr : appState_; };

    state.frameRect.subscribe([this, alive, bound](const std::optional<RectL>& rect) {
        auto* state = bound();
        if (!rect || !state) return;
        setFrameRect(*rect);
        setDisplayID(state->selectedDisplay.get());
    }).store(cancellables_);

    state.blurSpecificApps.subscribe([this, alive, bound](bool value) {
        auto* state = bound();
        if (!state) return;
        blurSpecificApps = value;
        const bool anyEnabled = !enabledIdentifiers(state->blurredApps.get()).empty();
        if (state->isMirroring.get()) {
            if (value && anyEnabled) {
                if (state->frameRect.get()) setFrameRect(*state->frameRect.get());
                setDisplayID(state->selectedDisplay.get());
                startTracking();
            } else if (!value) {
                stopTracking();
            }
        } else if (!value) {
            stopTracking();
        }
        if (state->captureController) state->captureController->updateBlurSpecificApps();
    }).store(cancellables_);

    state.blurredApps.subscribe([this, alive, bound](const std::vector<BlurredApp>& apps) {
        auto* state = bound();
        if (!state) return;
        blurredAppBundleIdentifiers = enabledIdentifiers(apps);
        if (state->isMirroring.get() && state->blurSpecificApps.get() && !blurredAppBundleIdentifiers.empty()) {
            if (state->frameRect.get()) setFrameRect(*state->frameRect.get());
            setDisplayID(state->selectedDisplay.get());
            startTracking();
        } else if (blurredAppBundleIdentifiers.empty()) {
            stopTracking();
        }
        if (state->captureController) state->captureController->updateBlurMode();
    }).store(cancellables_);

    state.selectedDisplay.subscribe([this, alive](DisplayID display) { setDisplayID(display); }).store(cancellables_);

    state.blurContent.subscribe([alive, bound](bool value) {
        auto* state = bound();
        if (state && state->captureController) state->captureController->updateBlur(value);
    }).store(cancellables_);

    state.customBlurRules.subscribe([this, alive](const std::vector<CustomBlurRule>& rules) {
        customBlurRules = rules;
        refreshVisibleRects(true);
    }).store(cancellables_);

    state.excludeAppsFromMirroring.subscribe([this, alive](bool value) {
        excludeAppsFromMirroring = value;
        refreshVisibleRects(true);
    }).store(cancellables_);

    state.excludedApps.subscribe([this, alive](const std::vector<ExcludedApp>& apps) {
        excludedAppBundleIdentifiers = enabledIdentifiers(apps);
        refreshVisibleRects(true);
    }).store(cancellables_);
}

void WindowIntersectionTracker::setFrameRect(const RectL& rect) {
    frameRect_ = rect;
    refreshVisibleRects(false);
}

void WindowIntersectionTracker::setDisplayID(DisplayID display) {
    displayID_ = display;
    refreshVisibleRects(false);
}

// MARK: - Tracking

void WindowIntersectionTracker::startTracking() {
    if (isTracking_) return;
    if (!permission_.granted()) {
        permission_.request();
        return;
    }
    refreshRunningAppsCache();
    workspaceSubscription_ = desktop_.subscribe(*this);
    highFrequencyEnableObserver_ =
        center_.addObserver(highFrequencyEnableNotification, nullptr, [this](const Notification&) { enableHighFrequency(); });
    highFrequencyDisableObserver_ = center_.addObserver(highFrequencyDisableNotification, nullptr,
                                                        [this](const Notification&) { disableHighFrequency(); });
    framePositionObserver_ =
        center_.addObserver("FramePositionChanged", nullptr, [this](const Notification&) { refreshVisibleRects(true); });
    setupAXObservers();
    isTracking_ = true;
    schedulePollingTimer(normalInterval);
    refreshVisibleRects(true);
}

void WindowIntersectionTracker::stopTracking() {
    if (!isTracking_) return;
    if (trackingTimer_) std::exchange(trackingTimer_, nullptr)->invalidate();
    isTracking_ = false;
    isHighFrequencyActive_ = false;
    workspaceSubscription_.cancel();
    highFrequencyEnableObserver_.remove();
    highFrequencyDisableObserver_.remove();
    framePositionObserver_.remove();
    teardownAXObservers();
    runningAppPIDToBundle_.clear();
}

double WindowIntersectionTracker::pollingInterval() const {
    return trackingTimer_ && trackingTimer_->isValid() ? trackingTimer_->interval() : 0.0;
}

void WindowIntersectionTracker::schedulePollingTimer(double interval) {
    if (trackingTimer_) trackingTimer_->invalidate();
    std::weak_ptr<bool> alive = alive_;
    trackingTimer_ = Timer::scheduled(interval, true, [this, alive](Timer&) {
        if (alive.lock()) refreshVisibleRects(false);
    });
}

void WindowIntersectionTracker::enableHighFrequency() {
    if (!isTracking_ || isHighFrequencyActive_) return;
    isHighFrequencyActive_ = true;
    schedulePollingTimer(fastInterval);
    refreshVisibleRects(true);
}

void WindowIntersectionTracker::disableHighFrequency() {
    if (!isTracking_ || !isHighFrequencyActive_) return;
    isHighFrequencyActive_ = false;
    schedulePollingTimer(normalInterval);
    refreshVisibleRects(true);
}

void WindowIntersectionTracker::queueForcedRefresh() {
    if (forcedRefreshQueued_) return;
    forcedRefreshQueued_ = true;
    std::weak_ptr<bool> alive = alive_;
    MainQueue::async([this, alive] {
        if (!alive.lock()) return;
        forcedRefreshQueued_ = false;
        refreshVisibleRects(true);
    });
}

// MARK: - Refreshing and publishing

void WindowIntersectionTracker::refreshVisibleRects(bool force) {
    const Clock::time_point now = Clock::now();
    const double spacing = isHighFrequencyActive_ ? fastMinimumSpacing : normalMinimumSpacing;
    if (!force && now - lastRefreshTimestamp_ < seconds(spacing)) return;
    lastRefreshTimestamp_ = now;
    if (frameRect_ == RectL()) updateVisibleRects(std::nullopt);
    else updateVisibleRects(getVisibleWindowIntersection(frameRect_));
}

void WindowIntersectionTracker::updateVisibleRects(std::optional<std::vector<RectL>> rects) {
    if (lastVisibleRects_ == rects) return;
    lastVisibleRects_ = rects;
    UserInfo info;
    if (rects) info.emplace("visibleRects", *rects);
    center_.post(visibleRectsDidUpdateNotification, this, std::move(info));
}

std::optional<std::vector<RectL>> WindowIntersectionTracker::getVisibleIntersection() {
    if (frameRect_ == RectL()) return std::nullopt;
    return getVisibleWindowIntersection(frameRect_);
}

// MARK: - The computation

std::optional<std::vector<RectL>> WindowIntersectionTracker::getVisibleWindowIntersection(const RectL& frameRect) {
    const auto snapshot = displays_.snapshot();
    const Display* display = snapshot.find(displayID_);
    const RectG displayBounds = display ? display->bounds : RectG();
    const auto windows = desktop_.onScreenWindows();
    if (!windows) return std::nullopt;

    std::vector<WindowRecord> kept;
    for (std::size_t i = 0; i < windows->size(); ++i) {
        const WindowInfo& window = (*windows)[i];
        if (window.layer != 0 || !intersects(window.bounds, displayBounds)) continue;
        // Our own windows are never blurred and never hide anything.
        if (window.isOwn) continue;
        WindowRecord record{static_cast<int>(i), CoordinateSpaces::toL(window.bounds, displayBounds),
                            window.hasTitle ? window.title : "Untitled", std::nullopt, window.windowID,
                            window.ownerApplicationID, window.title};
        if (!window.ownerApplicationID.empty()) record.bundleID = window.ownerApplicationID;
        else if (window.ownerPID != 0) record.bundleID = bundleIdentifierOfProcess(window.ownerPID);
        kept.push_back(std::move(record));
    }

    std::vector<RectL> result;
    for (const auto& target : kept) {
        if (!isToBeBlurred(target)) continue;
        std::vector<RectL> parts{frameRect};
        for (const auto& front : kept) {
            if (front.zOrder >= target.zOrder) break;
            std::vector<RectL> next;
            for (const auto& part : parts) {
                if (!intersects(part, front.localRect)) {
                    next.push_back(part);
                    continue;
                }
                const auto pieces = subtractRect(part, front.localRect);
                next.insert(next.end(), pieces.begin(), pieces.end());
            }
            parts = std::move(next);
            if (parts.empty()) break;
        }
        for (const auto& part : parts) {
            if (!intersects(part, target.localRect)) continue;
            const RectL piece = intersection(part, target.localRect);
            if (!piece.isEmpty()) result.push_back(piece);
        }
    }
    if (result.empty()) return std::nullopt;
    return result;
}

std::vector<RectL> WindowIntersectionTracker::subtractRect(const RectL& a, const RectL& b) {
    if (!intersects(a, b)) return {a};
    std::vector<RectL> bands;
    if (a.maxY() > b.maxY()) bands.emplace_back(a.minX(), b.maxY(), a.width, a.maxY() - b.maxY());
    if (a.minY() < b.minY()) bands.emplace_back(a.minX(), a.minY(), a.width, b.minY() - a.minY());
    const double top = std::min(a.maxY(), b.maxY()), bottom = std::max(a.minY(), b.minY()), h = top - bottom;
    if (a.minX() < b.minX() && h > 0) bands.emplace_back(a.minX(), bottom, b.minX() - a.minX(), h);
    if (a.maxX() > b.maxX() && h > 0) bands.emplace_back(b.maxX(), bottom, a.maxX() - b.maxX(), h);
    std::erase_if(bands, [](const RectL& band) { return band.isEmpty(); });
    return bands;
}

std::optional<bool> WindowIntersectionTracker::leftOutByRunningCapture(const WindowRecord& record) const {
    if (appStateAlive_.expired() || !appState_ || !appState_->captureController) return std::nullopt;
    const auto filter = appState_->captureController->contentFilter();
    if (!filter) return std::nullopt;
    return filter->leavesOut(FilteredWindow{record.windowID, record.applicationID, false, record.windowTitle});
}

bool WindowIntersectionTracker::isToBeBlurred(const WindowRecord& record) const {
    // A window the picture leaves out is not blurred; without a running capture, a window of an
    // excluded application counts as left out.
    if (const auto leftOut = leftOutByRunningCapture(record)) {
        if (*leftOut) return false;
    } else if (excludeAppsFromMirroring && record.bundleID && contains(excludedAppBundleIdentifiers, *record.bundleID)) {
        return false;
    }
    if (!blurSpecificApps || !record.bundleID) return false;
    bool hasRules = false;
    for (const auto& rule : customBlurRules) {
        if (!rule.enabled || rule.appBundleIdentifier != *record.bundleID) continue;
        hasRules = true;
        if (rule.matches(record.title)) return true;
    }
    return !hasRules && contains(blurredAppBundleIdentifiers, *record.bundleID);
}

// MARK: - Applications

void WindowIntersectionTracker::refreshRunningAppsCache() {
    std::map<pid_t, std::optional<std::string>> cache;
    for (const auto& app : desktop_.runningApplications())
        cache[app.processID] = app.bundleIdentifier.empty() ? std::nullopt : std::optional(app.bundleIdentifier);
    runningAppPIDToBundle_ = std::move(cache);
}

std::optional<std::string> WindowIntersectionTracker::bundleIdentifierOfProcess(pid_t pid) {
    if (auto it = runningAppPIDToBundle_.find(pid); it != runningAppPIDToBundle_.end()) return it->second;
    std::optional<std::string> found;
    for (const auto& app : desktop_.runningApplications())
        if (app.processID == pid) {
            if (!app.bundleIdentifier.empty()) found = app.bundleIdentifier;
            break;
        }
    runningAppPIDToBundle_[pid] = found;
    return found;
}

void WindowIntersectionTracker::setupAXObservers() {
    for (const auto& app : desktop_.runningApplications()) {
        if (app.bundleIdentifier.empty() || !contains(blurredAppBundleIdentifiers, app.bundleIdentifier)) continue;
        if (observedApplications_.contains(app.processID)) continue;
        if (!desktop_.followProcess(*this, app.processID)) continue;
        observedApplications_.insert(app.processID);
    }
}

void WindowIntersectionTracker::teardownAXObservers() {
    for (pid_t pid : observedApplications_) desktop_.unfollowProcess(*this, pid);
    observedApplications_.clear();
}

void WindowIntersectionTracker::applicationLaunched(const RunningApplication&) {
    refreshRunningAppsCache();
    setupAXObservers();
    refreshVisibleRects(true);
}

void WindowIntersectionTracker::applicationTerminated(const RunningApplication& app) {
    if (observedApplications_.erase(app.processID)) desktop_.unfollowProcess(*this, app.processID);
    refreshRunningAppsCache();
    refreshVisibleRects(true);
}

} // namespace orvessa
