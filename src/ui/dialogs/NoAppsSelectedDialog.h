#pragma once
// The one-time notice that no applications are chosen for blurring (one flag and one text for
// blurring and for exclusion alike). Shown at most once per store ("NoAppsSelectedDialogShown").
// Main thread.
namespace orvessa {

class DefaultsStore;
class ModernDialogWindow;

class NoAppsSelectedDialog {
public:
    static constexpr const char* kShownKey = "NoAppsSelectedDialogShown";
    // Stores the flag in `store` and shows the notice (not modal) unless it was shown before.
    static void showIfNeeded(DefaultsStore& store);
    // The notice's window while it is held (open, or closed by the window manager).
    static ModernDialogWindow* window();
};

} // namespace orvessa
