#pragma once
// The one-time hint shown on the first press of the toolbar's drawing button: how to select, move
// and delete, lock a shape's ratio, undo and redo, in fixed English texts. Shown at most once per
// store ("ToolboxHintShown"). Main thread.
namespace orvessa {

class DefaultsStore;
class ModernDialogWindow;

class ToolboxHintDialog {
public:
    static constexpr const char* kShownKey = "ToolboxHintShown";

    // Whether the hint was not shown yet.
    static bool needsToShow(DefaultsStore& store);
    // Sets "ToolboxHintShown" and shows the hint without waiting for it, unless it was shown before.
    static void showIfNeeded(DefaultsStore& store);
    // The hint's window while it is held (open, or closed by the window manager).
    static ModernDialogWindow* window();
};

} // namespace orvessa
