// The frame fitted to the active window: once, and while auto-follow runs with the overlay.
#include "AppStateHarness.h"

#include "services/windows/WindowSnapManager.h"
#include "support/FakeDesktopWindows.h"

#include <gtest/gtest.h>

using namespace orvessa;
using namespace orvessa::test;

namespace {
class FollowHarness : public AppStateHarness {
public:
    FollowHarness() {
        make = [this](DefaultsStore& store, DisplayList& list, NotificationCenter& notifications) {
            AppStateServices services = startupServices();
            services.desktop = &desktop;
            return std::make_unique<AppState>(store, list, notifications, std::move(services));
        };
    }
    void showWindow(RectG bounds) {
        WindowInfo window = desktopWindow(5, bounds, "editor", 4242, "Document");
        window.ownerName = "Editor";
        desktop.windows = std::vector<WindowInfo>{window};
    }
    FakeDesktopWindows desktop;
};
} // namespace

TEST(Follow, AFitWithAPresetRatioSwitchesToTheTruncatedCustomSize) {
    FollowHarness h;
    AppState& s = h.launch();
    s.showFrame = true;
    s.selectedAspectRatio = *AspectRatio::preset("16:9");
    h.showWindow(RectG(200, 100, 812.6, 500.4));
    s.snapFrameToActiveWindow();
    ASSERT_TRUE(s.frameRect.get());
    EXPECT_EQ(*s.frameRect.get(), RectL(200, 900 - 100 - 500.4, 812.6, 500.4));
    EXPECT_EQ(s.selectedAspectRatio.get().id, "Custom");
    EXPECT_TRUE(s.useCustomSize.get());
    EXPECT_EQ(s.customWidth.get(), "812");
    EXPECT_EQ(s.customHeight.get(), "500");
}

TEST(Follow, AFitWithASavedRatioKeepsTheRatioAndReplacesItsFrame) {
    FollowHarness h;
    AppState& s = h.launch();
    s.showFrame = true;
    const SavedRatio wide{"wide-id", "Wide", 5, 2};
    s.savedRatios = {wide};
    s.selectedAspectRatio = wide.toAspectRatio();
    s.frameRectByRatio = {{"wide-id", RectD{0, 0, 0.5, 0.5}}};
    h.showWindow(RectG(144, 90, 720, 450));
    s.snapFrameToActiveWindow();
    EXPECT_EQ(s.selectedAspectRatio.get().id, "wide-id");
    EXPECT_FALSE(s.useCustomSize.get());
    EXPECT_EQ(s.frameRectByRatio.get().at("wide-id"), (RectD{0.1, 0.4, 0.5, 0.5}));
}

TEST(Follow, WithoutAFrameOrOnAnotherDisplayNothingChanges) {
    FollowHarness h;
    AppState& s = h.launch();
    h.showWindow(RectG(200, 100, 1000, 600));
    s.snapFrameToActiveWindow();
    EXPECT_FALSE(s.frameRect.get());
    s.showFrame = true;
    h.showWindow(RectG(1600, 100, 1000, 600)); // its centre on the right display
    s.snapFrameToActiveWindow();
    EXPECT_FALSE(s.frameRect.get());
    EXPECT_NE(s.selectedAspectRatio.get().id, "Custom");
}

TEST(Follow, AutoFollowWaitsForTheOverlayAndStopsWithIt) {
    FollowHarness h;
    AppState& s = h.launch();
    h.showWindow(RectG(200, 100, 1000, 600));
    s.toggleAutoFollowActiveWindow();
    EXPECT_TRUE(s.autoFollowActiveWindow.get());
    h.scheduler.advance(2.0);
    EXPECT_EQ(h.desktop.reads, 0) << "no polling while no frame shows";
    EXPECT_EQ(h.store->boolForKey(AppState::kAutoFollowActiveWindowKey), true) << "the toggle saves";

    s.showFrame = true;
    s.createFrameOverlay();
    h.scheduler.advance(0.5);
    ASSERT_TRUE(s.frameRect.get());
    EXPECT_EQ(*s.frameRect.get(), RectL(200, 200, 1000, 600));

    s.removeFrameOverlay();
    const int reads = h.desktop.reads;
    h.scheduler.advance(2.0);
    EXPECT_EQ(h.desktop.reads, reads);

    s.createFrameOverlay();
    s.toggleAutoFollowActiveWindow();
    EXPECT_FALSE(s.windowSnapManager->isAutoFollowEnabled());
    EXPECT_FALSE(s.autoFollowActiveWindow.get());
}
