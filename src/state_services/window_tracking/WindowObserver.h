#pragma once
// The windows that exclude rules match by title: the on-screen windows of the applications that
// have enabled rules, rescanned on window events of those applications, on their launches and
// quits, and every 0.5 s; every change of the set is announced, 0.15 s after the last one, with
// "WindowObserverMatchingWindowsDidChange". Main thread.
#include "models/AppRules.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/Scheduler.h"
#include "platform/windows/DesktopWindows.h"

#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

namespace orvessa {

class WindowObserver final : private DesktopWindows::Listener {
public:
    static constexpr const char* matchingWindowsDidChangeNotification = "WindowObserverMatchingWindowsDidChange";
    static constexpr double pollingInterval = 0.5;
    static constexpr double scanDebounce = 0.1;
    static constexpr double launchScanDelay = 0.25;
    static constexpr double notificationDelay = 0.15;

    // What is kept of a matched window.
    struct WindowInfo {
        std::string bundleID;
        std::string title; // empty when the window has none
        bool operator==(const WindowInfo&) const = default;
    };

    explicit WindowObserver(DesktopWindows& desktop, NotificationCenter& center = NotificationCenter::defaultCenter());
    ~WindowObserver();
    WindowObserver(const WindowObserver&) = delete;
    WindowObserver& operator=(const WindowObserver&) = delete;

    // Starts with `rules`; while observing, takes them in place of the rules it holds.
    void startObserving(const std::vector<CustomExcludeRule>& rules);
    // Ends observation and forgets everything; nothing while not observing.
    void stopObserving();
    // Keeps the enabled rules; while observing, follows the applications they name and rescans.
    void updateRules(const std::vector<CustomExcludeRule>& rules);
    std::set<WindowID> getMatchingWindowIDs() const;

    // Where a running observation reads the current rules at every scan (the application state's
    // enabled exclude rules); without it, the rules last given stay.
    void setCurrentRules(std::function<std::vector<CustomExcludeRule>()> rules) { currentRules_ = std::move(rules); }

    bool isObserving() const { return isObserving_; }
    const std::map<WindowID, WindowInfo>& matchingWindows() const { return matchingWindows_; }
    const std::vector<CustomExcludeRule>& customExcludeRules() const { return customExcludeRules_; }
    const std::set<pid_t>& observedApplications() const { return observedApplications_; }

private:
    void scanExistingWindows();
    bool matchesAnyRule(const std::string& bundleID, const std::string& title) const;
    // The rules without rescanning: kept, and the followed applications adjusted while observing.
    void adoptRules(const std::vector<CustomExcludeRule>& rules);
    void refreshPIDCache();
    void setupAXObservers();
    void teardownAXObservers();
    void notifyMatchingWindowsChanged();
    void setupPollingTimer();
    void stopPollingTimer();
    void handleWindowEvent();

    void applicationLaunched(const RunningApplication& app) override;
    void applicationTerminated(const RunningApplication& app) override;
    void windowEvent(pid_t, DesktopWindows::WindowEvent) override;

    DesktopWindows& desktop_;
    NotificationCenter& center_;
    std::function<std::vector<CustomExcludeRule>()> currentRules_;

    std::vector<CustomExcludeRule> customExcludeRules_;
    std::map<WindowID, WindowInfo> matchingWindows_;
    std::set<pid_t> observedApplications_;
    std::set<std::string> appsWithRules_;
    std::multimap<pid_t, std::string> pidToBundleIDCache_;
    bool isObserving_ = false;
    std::shared_ptr<Timer> pollingTimer_;
    Scheduler::TaskId notificationWorkItem_ = 0;
    Scheduler::TaskId debouncedScan_ = 0;
    Cancellable workspaceSubscription_;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

} // namespace orvessa
