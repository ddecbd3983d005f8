#include "WindowObserver.h"

#include "platform/foundation/Log.h"

#include <algorithm>

namespace orvessa {

WindowObserver::WindowObserver(DesktopWindows& desktop, NotificationCenter& center) : desktop_(desktop), center_(center) {}

WindowObserver::~WindowObserver() {
    stopPollingTimer();
    if (notificationWorkItem_) MainQueue::cancel(notificationWorkItem_);
    if (debouncedScan_) MainQueue::cancel(debouncedScan_);
    workspaceSubscription_.cancel();
}

void WindowObserver::startObserving(const std::vector<CustomExcludeRule>& rules) {
    if (isObserving_) {
        updateRules(rules);
        return;
    }
    printLine("#### start observing windows");
    updateRules(rules);
    workspaceSubscription_ = desktop_.subscribe(*this);
    setupAXObservers();
    setupPollingTimer();
    scanExistingWindows();
    isObserving_ = true;
}

void WindowObserver::stopObserving() {
    if (!isObserving_) return;
    printLine("#### stop observing windows");
    stopPollingTimer();
    teardownAXObservers();
    workspaceSubscription_.cancel();
    matchingWindows_.clear();
    appsWithRules_.clear();
    customExcludeRules_.clear();
    pidToBundleIDCache_.clear();
    isObserving_ = false;
}

void WindowObserver::updateRules(const std::vector<CustomExcludeRule>& rules) {
    adoptRules(rules);
    if (isObserving_) scanExistingWindows();
}

void WindowObserver::adoptRules(const std::vector<CustomExcludeRule>& rules) {
    customExcludeRules_.clear();
    std::set<std::string> apps;
    for (const auto& rule : rules)
        if (rule.enabled) {
            customExcludeRules_.push_back(rule);
            apps.insert(rule.appBundleIdentifier);
        }
    if (apps == appsWithRules_) return;
    appsWithRules_ = std::move(apps);
    if (isObserving_) {
        teardownAXObservers();
        setupAXObservers();
    }
}

std::set<WindowID> WindowObserver::getMatchingWindowIDs() const {
    std::set<WindowID> windows;
    for (const auto& [window, info] : matchingWindows_) windows.insert(window);
    return windows;
}

// MARK: - Scanning

void WindowObserver::scanExistingWindows() {
    // Rules changed anywhere take effect at the next scan, not only those handed over.
    if (isObserving_ && currentRules_) adoptRules(currentRules_());
    if (appsWithRules_.empty()) {
        matchingWindows_.clear();
        notifyMatchingWindowsChanged();
        return;
    }
    refreshPIDCache();
    if (pidToBundleIDCache_.empty()) {
        if (!matchingWindows_.empty()) {
            matchingWindows_.clear();
            notifyMatchingWindowsChanged();
        }
        return;
    }
    // One read of the window list; a window belongs to an application by its own id.
    std::map<WindowID, WindowInfo> found;
    if (const auto windows = desktop_.onScreenWindows())
        for (const auto& window : *windows) {
            if (window.isOwn || window.layer != 0 || !appsWithRules_.contains(window.ownerApplicationID)) continue;
            if (matchesAnyRule(window.ownerApplicationID, window.title))
                found.emplace(window.windowID, WindowInfo{window.ownerApplicationID, window.title});
        }
    if (found == matchingWindows_) return;
    matchingWindows_ = std::move(found);
    notifyMatchingWindowsChanged();
}

bool WindowObserver::matchesAnyRule(const std::string& bundleID, const std::string& title) const {
    return std::any_of(customExcludeRules_.begin(), customExcludeRules_.end(), [&](const CustomExcludeRule& rule) {
        return rule.enabled && rule.appBundleIdentifier == bundleID && rule.matches(title);
    });
}

void WindowObserver::refreshPIDCache() {
    pidToBundleIDCache_.clear();
    for (const auto& app : desktop_.runningApplications())
        if (!app.bundleIdentifier.empty() && appsWithRules_.contains(app.bundleIdentifier))
            pidToBundleIDCache_.emplace(app.processID, app.bundleIdentifier);
}

// MARK: - Following the applications with rules

void WindowObserver::setupAXObservers() {
    for (const auto& app : desktop_.runningApplications()) {
        if (app.bundleIdentifier.empty() || !appsWithRules_.contains(app.bundleIdentifier)) continue;
        if (observedApplications_.contains(app.processID)) continue;
        if (desktop_.followProcess(*this, app.processID)) observedApplications_.insert(app.processID);
    }
}

void WindowObserver::teardownAXObservers() {
    for (pid_t pid : observedApplications_) desktop_.unfollowProcess(*this, pid);
    observedApplications_.clear();
}

void WindowObserver::windowEvent(pid_t, DesktopWindows::WindowEvent) {
    std::weak_ptr<bool> alive = alive_;
    MainQueue::async([this, alive] {
        if (alive.lock()) handleWindowEvent();
    });
}

void WindowObserver::handleWindowEvent() {
    // A burst of events makes one scan, after the last of them.
    if (debouncedScan_) MainQueue::cancel(debouncedScan_);
    std::weak_ptr<bool> alive = alive_;
    debouncedScan_ = MainQueue::after(scanDebounce, [this, alive] {
        if (!alive.lock()) return;
        debouncedScan_ = 0;
        scanExistingWindows();
    });
}

void WindowObserver::applicationLaunched(const RunningApplication& app) {
    if (app.bundleIdentifier.empty() || !appsWithRules_.contains(app.bundleIdentifier)) return;
    setupAXObservers();
    std::weak_ptr<bool> alive = alive_;
    MainQueue::after(launchScanDelay, [this, alive] {
        if (alive.lock()) scanExistingWindows();
    });
}

void WindowObserver::applicationTerminated(const RunningApplication& app) {
    if (observedApplications_.erase(app.processID)) desktop_.unfollowProcess(*this, app.processID);
    if (app.bundleIdentifier.empty()) return;
    const auto removed = std::erase_if(matchingWindows_, [&](const auto& entry) { return entry.second.bundleID == app.bundleIdentifier; });
    if (removed > 0) notifyMatchingWindowsChanged();
}

// MARK: - Announcing and polling

void WindowObserver::notifyMatchingWindowsChanged() {
    if (notificationWorkItem_) MainQueue::cancel(notificationWorkItem_);
    std::weak_ptr<bool> alive = alive_;
    notificationWorkItem_ = MainQueue::after(notificationDelay, [this, alive] {
        if (!alive.lock()) return;
        notificationWorkItem_ = 0;
        std::vector<WindowID> windows;
        for (const auto& [window, info] : matchingWindows_) windows.push_back(window);
        center_.post(matchingWindowsDidChangeNotification, this, {{"windowIDs", windows}});
    });
}

void WindowObserver::setupPollingTimer() {
    std::weak_ptr<bool> alive = alive_;
    pollingTimer_ = Timer::scheduled(pollingInterval, true, [this, alive](Timer&) {
        if (alive.lock()) scanExistingWindows();
    });
}

void WindowObserver::stopPollingTimer() {
    if (pollingTimer_) std::exchange(pollingTimer_, nullptr)->invalidate();
}

} // namespace orvessa
