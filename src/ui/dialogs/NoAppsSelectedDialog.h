#pragma once
// The one-time notice that no applications are chosen for blurring or exclusion.
#include "platform/foundation/DefaultsStore.h"

namespace orvessa {

class NoAppsSelectedDialog {
public:
    static constexpr const char* kShownKey = "NoAppsSelectedDialogShown";
    // Stores the flag in `store` and shows the notice (not modal) unless it was shown before.
    static void showIfNeeded(DefaultsStore& store = DefaultsStore::shared());
};

} // namespace orvessa
