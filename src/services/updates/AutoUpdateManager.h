#pragma once
// The update manager as the popup and the settings window see it: its state, whether its panel is
// asked for, and the checks. There is no update service to ask yet, so a check finds nothing,
// leaves the state as it is and never asks for the panel. Main thread.
#include "platform/foundation/Published.h"

#include <string>

namespace orvessa {

struct UpdateState {
    enum class Kind { idle, checking, updateAvailable, noUpdateAvailable, downloading, installing, error, failedAfterRetry,
                      readyToInstall };
    Kind kind = Kind::idle;
    std::string detail; // the version, the error text or the download address, as the kind has one
    double progress = 0; // while downloading, 0 to 1

    bool operator==(const UpdateState&) const = default;
};

class AutoUpdateManager : public ObservableObject {
public:
    static AutoUpdateManager& shared();

    Published<UpdateState> updateState{UpdateState{}, this};
    // Whether the update panel is to be shown.
    Published<bool> showUpdateDialog{false, this};
    // The argument of the latest check: the popup shows the panel only for automatic checks.
    bool isManualCheck = false;

    void checkForUpdates(bool showDialog, bool forceShow, bool isManualCheck);
    void startPeriodicChecks();
    // Harmless when no daily check is scheduled.
    void stopPeriodicChecks();
};

} // namespace orvessa
