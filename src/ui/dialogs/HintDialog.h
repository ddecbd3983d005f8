#pragma once
// The one-time hints, in fixed English texts, each shown at most once per store. Main thread.
namespace orvessa {

class DefaultsStore;
class ModernDialogWindow;

enum class Hint {
    frame,   // when the frame first comes on screen: how the corners move and resize it and the sides
             // resize it ("FrameHintShown")
    toolbox, // on the first press of the toolbar's drawing button: how to select, move and delete, lock
             // a shape's ratio, undo and redo ("ToolboxHintShown")
};

class HintDialog {
public:
    static constexpr const char* kFrameShownKey = "FrameHintShown";
    static constexpr const char* kToolboxShownKey = "ToolboxHintShown";

    // Whether `hint` was not shown yet.
    static bool needsToShow(Hint hint, DefaultsStore& store);
    // Sets the hint's flag and shows it without waiting for it, unless it was shown before.
    static void showIfNeeded(Hint hint, DefaultsStore& store);
    // The hint's window while it is held (open, or closed by the window manager).
    static ModernDialogWindow* window(Hint hint);
};

} // namespace orvessa
