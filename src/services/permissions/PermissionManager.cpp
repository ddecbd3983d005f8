#include "PermissionManager.h"

#include "HelpPage.h"
#include "models/Localization.h"
#include "platform/foundation/DefaultsStore.h"
#include "platform/foundation/Scheduler.h"
#include "platform/system/PermissionProbe.h"
#include "platform/ui/PlainMessageBox.h"

#include <QCoreApplication>
#include <QMessageBox>
#include <QPushButton>
#include <QString>

namespace orvessa {
namespace {
constexpr const char* kScreenCaptureAccessRequestedKey = "ScreenCaptureAccessRequested";

bool runQtAlert(const std::string& message, const std::string& informativeText, const std::string& firstButton,
                const std::string& secondButton) {
    QMessageBox alert;
    alert.setIcon(QMessageBox::Warning);
    alert.setText(QString::fromStdString(message));
    alert.setInformativeText(QString::fromStdString(informativeText));
    usePlainText(alert);
    QPushButton* first = alert.addButton(QString::fromStdString(firstButton), QMessageBox::AcceptRole);
    alert.addButton(QString::fromStdString(secondButton), QMessageBox::RejectRole);
    alert.setDefaultButton(first);
    alert.exec();
    return alert.clickedButton() == first;
}
} // namespace

PermissionManager& PermissionManager::shared() {
    // Never released: its checks run on the main scheduler, which is gone once main() returns; they
    // end when the event loop does.
    static PermissionManager* const manager = [] {
        auto* made = new PermissionManager(PermissionProbe::x11(), DefaultsStore::shared(),
                                           NotificationCenter::defaultCenter(), Presenter{&runQtAlert, &openHelpPage});
        if (auto* application = QCoreApplication::instance())
            QObject::connect(application, &QCoreApplication::aboutToQuit, [made] { made->displayLinkTimer->invalidate(); });
        return made;
    }();
    return *manager;
}

PermissionManager::PermissionManager(std::unique_ptr<PermissionProbe> probe, DefaultsStore& store,
                                     NotificationCenter& center, Presenter presenter)
    : probe_(std::move(probe)), store_(store), center_(center), presenter_(std::move(presenter)) {
    checkAccessibilityPermission();
    checkScreenCapturePermission();
    setupPermissionMonitoring();
}

PermissionManager::~PermissionManager() {
    if (displayLinkTimer) displayLinkTimer->invalidate();
}

void PermissionManager::onMainQueue(std::function<void()> block) {
    MainQueue::async([alive = std::weak_ptr<bool>(alive_), block = std::move(block)] {
        if (alive.lock()) block();
    });
}

void PermissionManager::setupPermissionMonitoring() {
    // The destructor invalidates the timer, so its block never outlives the manager.
    displayLinkTimer = Timer::scheduled(1.0, true, [this](Timer&) {
        checkAccessibilityPermission();
        checkScreenCapturePermission();
    });
}

void PermissionManager::assign(Published<bool>& property, bool granted, const char* notification) {
    const bool changed = property.get() != granted;
    property = granted;
    if (changed) center_.post(notification);
}

void PermissionManager::checkAccessibilityPermission() {
    onMainQueue([this] {
        assign(hasAccessibilityPermission, probe_->accessibilityGranted(), accessibilityPermissionChangedNotification);
    });
}

void PermissionManager::checkScreenCapturePermission() {
    onMainQueue([this] {
        assign(hasScreenCapturePermission, probe_->screenCaptureGranted(), screenCapturePermissionChangedNotification);
    });
}

void PermissionManager::requestAccessibilityPermission(std::optional<std::string> description) {
    onMainQueue([this, description = std::move(description)] {
        const bool granted = probe_->accessibilityGranted();
        assign(hasAccessibilityPermission, granted, accessibilityPermissionChangedNotification);
        if (granted) return;
        const std::string text = description
            ? *description
            : localizedString("accessibility_permission_track_windows",
                              "To track window positions, Orvessa needs accessibility permissions. Please enable "
                              "this as described in the setup instructions.");
        const bool openHelp = presenter_.runAlert(
            localizedString("accessibility_permission_required", "Accessibility Permission Required"), text,
            localizedString("open_system_settings", "Show Setup Instructions"), localizedString("cancel", "Cancel"));
        if (openHelp) presenter_.openHelp(accessibilityHelpSection);
    });
}

void PermissionManager::requestScreenCapturePermission() {
    if (store_.boolForKey(kScreenCaptureAccessRequestedKey)) {
        if (!hasScreenCapturePermission.get()) openScreenCaptureSettings();
        return;
    }
    // There is no system prompt to show: probe again, and explain at once when still refused.
    const bool granted = probe_->screenCaptureGranted();
    store_.setBool(kScreenCaptureAccessRequestedKey, true);
    if (!granted) openScreenCaptureSettings();
    MainQueue::after(0.5, [alive = std::weak_ptr<bool>(alive_), this] {
        if (alive.lock()) checkScreenCapturePermission();
    });
}

void PermissionManager::openScreenCaptureSettings() { presenter_.openHelp(screenCaptureHelpSection); }

} // namespace orvessa
