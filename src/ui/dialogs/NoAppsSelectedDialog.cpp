#include "NoAppsSelectedDialog.h"

#include "OneTimeNotice.h"
#include "models/Localization.h"
#include "ui/components/ModernDialogManager.h"

namespace orvessa {
namespace {

ModernDialogManager& dialogManager() {
    static ModernDialogManager manager;
    return manager;
}

QString text(const char* key, const char* defaultValue) { return QString::fromStdString(localizedString(key, defaultValue)); }

} // namespace

void NoAppsSelectedDialog::showIfNeeded(DefaultsStore& store) {
    if (!oneTimeNoticeNeedsToShow(store, kShownKey)) return;
    showOneTimeNotice(dialogManager(), store,
                      {"NoAppsSelectedDialog",
                       kShownKey,
                       "exclamationmark.circle",
                       text("no_apps_to_blur_title", "No Apps Selected"),
                       {},
                       text("no_apps_to_blur_message", "No apps selected for blurring. You can add apps in General Settings."),
                       text("got_it", "Got it!")});
}

ModernDialogWindow* NoAppsSelectedDialog::window() { return dialogManager().window(); }

} // namespace orvessa
