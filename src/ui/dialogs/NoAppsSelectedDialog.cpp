#include "NoAppsSelectedDialog.h"

#include "models/LocalizedText.h"

#include "OneTimeNotice.h"
#include "models/Localization.h"
#include "ui/components/ModernDialogManager.h"

namespace orvessa {
namespace {

ModernDialogManager& noAppsDialogManager() {
    static ModernDialogManager manager;
    return manager;
}


} // namespace

void NoAppsSelectedDialog::showIfNeeded(DefaultsStore& store) {
    if (!oneTimeNoticeNeedsToShow(store, kShownKey)) return;
    showOneTimeNotice(noAppsDialogManager(), store,
                      {"NoAppsSelectedDialog",
                       kShownKey,
                       "exclamationmark.circle",
                       localizedText("no_apps_to_blur_title", "No Apps Selected"),
                       {},
                       localizedText("no_apps_to_blur_message", "No apps selected for blurring. You can add apps in General Settings."),
                       localizedText("got_it", "Got it!")});
}

ModernDialogWindow* NoAppsSelectedDialog::window() { return noAppsDialogManager().window(); }

} // namespace orvessa
