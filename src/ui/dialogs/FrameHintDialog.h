#pragma once
// The one-time hint shown when the frame first comes on screen: how the corners move and resize
// it and how the sides resize it, in fixed English texts. Shown at most once per store
// ("FrameHintShown"). Main thread.
namespace orvessa {

class DefaultsStore;
class ModernDialogWindow;

class FrameHintDialog {
public:
    static constexpr const char* kShownKey = "FrameHintShown";

    // Whether the hint was not shown yet.
    static bool needsToShow(DefaultsStore& store);
    // Sets "FrameHintShown" and shows the hint without waiting for it, unless it was shown before.
    static void showIfNeeded(DefaultsStore& store);
    // The hint's window while it is held (open, or closed by the window manager).
    static ModernDialogWindow* window();
};

} // namespace orvessa
