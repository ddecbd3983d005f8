#pragma once
// The one-time hint shown when the frame first comes on screen: how the corners move and resize
// it and how the sides resize it. For now a plain notice with the hint's texts; shown at most once
// per store ("FrameHintShown").
namespace orvessa {

class DefaultsStore;

class FrameHintDialog {
public:
    static constexpr const char* kShownKey = "FrameHintShown";

    // Whether the hint was not shown yet.
    static bool needsToShow(DefaultsStore& store);
    // Sets "FrameHintShown" and shows the hint without waiting for it, unless it was shown before.
    static void showIfNeeded(DefaultsStore& store);
};

} // namespace orvessa
