#pragma once
// The one-time hint shown on the first press of the toolbar's drawing button: how to draw, undo and
// redo. A plain notice with the hint's texts; shown at most once per store ("ToolboxHintShown").
namespace orvessa {

class DefaultsStore;

class ToolboxHintDialog {
public:
    static constexpr const char* kShownKey = "ToolboxHintShown";

    // Whether the hint was not shown yet.
    static bool needsToShow(DefaultsStore& store);
    // Sets "ToolboxHintShown" and shows the hint without waiting for it, unless it was shown before.
    static void showIfNeeded(DefaultsStore& store);
};

} // namespace orvessa
