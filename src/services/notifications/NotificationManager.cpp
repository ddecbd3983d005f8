#include "NotificationManager.h"

namespace orvessa {

NotificationManager& NotificationManager::shared() {
    static NotificationManager manager;
    return manager;
}

NotificationManager::NotificationManager() = default;
NotificationManager::~NotificationManager() = default;

void NotificationManager::showNotification(const std::string& message, Color backgroundColor, Color textColor) {
    toastMessage = message;
    toastBackgroundColor = backgroundColor;
    toastTextColor = textColor;
    showToast = true;
    std::weak_ptr<bool> alive = alive_;
    MainQueue::after(3.0, [this, alive] {
        if (alive.lock()) showToast = false;
    });
}

void NotificationManager::showSuccessNotification(const std::string& message) {
    showNotification(message, successBackgroundColor, successTextColor);
}

void NotificationManager::showErrorNotification(const std::string& message) {
    showNotification(message, errorBackgroundColor, errorTextColor);
}

} // namespace orvessa
