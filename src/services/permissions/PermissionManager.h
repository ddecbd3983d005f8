#pragma once
// Whether screen capture and window access (accessibility) are available, kept current by a check
// every second; every change is announced on the notification centre. The requests probe again
// and lead the user to our help page.
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/Published.h"

#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace orvessa {

class DefaultsStore;
class PermissionProbe;
class Timer;

class PermissionManager : public ObservableObject {
public:
    static constexpr const char* accessibilityPermissionChangedNotification = "AccessibilityPermissionChanged";
    static constexpr const char* screenCapturePermissionChangedNotification = "ScreenCapturePermissionChanged";
    // The help page's sections.
    static constexpr const char* accessibilityHelpSection = "accessibility";
    static constexpr const char* screenCaptureHelpSection = "screen-capture";

    // What the manager shows the user.
    struct Presenter {
        // A modal alert with two buttons; true when the first was chosen.
        std::function<bool(const std::string& message, const std::string& informativeText,
                           const std::string& firstButton, const std::string& secondButton)>
            runAlert;
        // The help page at a section.
        std::function<void(const std::string& section)> openHelp;
    };

    // Over the X11 probe, the user's defaults store, the default notification centre, Qt alerts and
    // the help page. Made on first use (the main scheduler must be set) and never released.
    static PermissionManager& shared();

    // Both values start false; the first checks are queued at once and repeat every second on the
    // main scheduler.
    PermissionManager(std::unique_ptr<PermissionProbe> probe, DefaultsStore& store, NotificationCenter& center,
                      Presenter presenter);
    ~PermissionManager();
    PermissionManager(const PermissionManager&) = delete;
    PermissionManager& operator=(const PermissionManager&) = delete;

    // Assigned by the manager only: each change posts its notification.
    Published<bool> hasAccessibilityPermission{false, this};
    Published<bool> hasScreenCapturePermission{false, this};
    std::shared_ptr<Timer> displayLinkTimer;

    // Queue a probe of one value on the main queue.
    void checkAccessibilityPermission();
    void checkScreenCapturePermission();
    // Probes again and, still without access, explains with an alert whose first button opens the
    // help page. Without a description the alert gives the window-tracking reason.
    void requestAccessibilityPermission(std::optional<std::string> description = std::nullopt);
    // Probes again; still without access it opens the help page.
    void requestScreenCapturePermission();

private:
    void openScreenCaptureSettings();
    void setupPermissionMonitoring();
    void assign(Published<bool>& property, bool granted, const char* notification);
    // Runs `block` on the main queue unless the manager is gone by then.
    void onMainQueue(std::function<void()> block);

    std::unique_ptr<PermissionProbe> probe_;
    DefaultsStore& store_;
    NotificationCenter& center_;
    Presenter presenter_;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

} // namespace orvessa
