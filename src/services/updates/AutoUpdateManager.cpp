#include "AutoUpdateManager.h"

namespace orvessa {

AutoUpdateManager& AutoUpdateManager::shared() {
    static AutoUpdateManager manager;
    return manager;
}

void AutoUpdateManager::checkForUpdates(bool, bool, bool manual) { isManualCheck = manual; }

void AutoUpdateManager::startPeriodicChecks() {}
void AutoUpdateManager::stopPeriodicChecks() {}

} // namespace orvessa
