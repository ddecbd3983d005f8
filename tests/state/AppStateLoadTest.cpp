// Loading the stored settings: each check and fallback, one fixture store per row.
#include "AppStateHarness.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>

using namespace orvessa;
using orvessa::test::AppStateHarness;

namespace {
struct LoadCase {
    const char* fixture;
    std::function<void(const AppState&, const DefaultsStore&)> check;
    DisplaySnapshot displays = orvessa::test::twoDisplays();
};

const std::string kSlidesID = "5F0E2C1A-0B9D-4C3E-8A7F-6D5E4C3B2A19";

bool allFinite(const RectD& r) {
    return std::isfinite(r.x) && std::isfinite(r.y) && std::isfinite(r.width) && std::isfinite(r.height);
}
} // namespace

TEST(AppStateLoad, EachCheckAndFallback) {
    const LoadCase cases[] = {
        // The frame rate is the stored number itself, one of the five rates.
        {"load/capture-fps-25.json", [](auto& s, auto&) { EXPECT_EQ(s.captureFPS.get(), CaptureFPS::fps30); }},
        {"load/capture-fps-text.json", [](auto& s, auto&) { EXPECT_EQ(s.captureFPS.get(), CaptureFPS::fps30); }},
        {"load/capture-fps-60.json", [](auto& s, auto&) { EXPECT_EQ(s.captureFPS.get(), CaptureFPS::fps60); }},
        {"load/pip-width-zero.json", [](auto& s, auto&) { EXPECT_EQ(s.pipWindowWidth.get(), 320.0); }},
        {"load/timer-interval-zero.json", [](auto& s, auto&) { EXPECT_EQ(s.lastUsedTimerInterval.get(), 60.0); }},
        {"load/timer-interval-negative.json", [](auto& s, auto&) { EXPECT_EQ(s.lastUsedTimerInterval.get(), 60.0); }},
        {"load/frame-opacity-zero.json", [](auto& s, auto&) { EXPECT_EQ(s.frameOpacity.get(), 1.0); }},
        {"load/toolbar-position-unknown.json",
         [](auto& s, auto&) { EXPECT_EQ(s.toolbarPosition.get(), ToolbarPosition::bottom); }},
        {"load/toolbar-position-empty.json",
         [](auto& s, auto&) { EXPECT_EQ(s.toolbarPosition.get(), ToolbarPosition::bottom); }},
        {"load/dark-mode-unknown.json",
         [](auto& s, auto&) { EXPECT_EQ(s.darkModePreference.get(), DarkModePreference::system); }},
        {"load/camera-quality-unknown.json",
         [](auto& s, auto&) { EXPECT_EQ(s.cameraOutputQuality.get(), CameraOutputQuality::balanced); }},
        {"load/toolbar-size-unknown.json", [](auto& s, auto&) { EXPECT_EQ(s.toolbarSize.get(), ToolbarSize::medium); }},
        // The store's own conversions: a text "YES" is true, a number 0 false.
        {"load/flags-converted.json",
         [](auto& s, auto&) {
             EXPECT_TRUE(s.showFrame.get());
             EXPECT_FALSE(s.captureCursor.get());
             EXPECT_TRUE(s.excludeAppsFromMirroring.get());
         }},
        // One entry that is not a text drops only itself.
        {"load/hotkey-table-one-number.json",
         [](auto& s, auto&) {
             EXPECT_EQ(s.getHotkeyLetter("mirroring_shortcut"), "M");
             EXPECT_EQ(s.getHotkeyLetter("ratio_16:9"), "9");
             EXPECT_EQ(s.getHotkeyLetter("open_menu"), ""); // completed by construction
         }},
        // One bad element of a stored list drops only itself.
        {"load/lists-one-bad-element.json",
         [](auto& s, auto&) {
             ASSERT_EQ(s.blurredApps.get().size(), 2u);
             EXPECT_EQ(s.blurredApps.get()[0].identifier, "org.gnome.Calculator");
             EXPECT_FALSE(s.blurredApps.get()[1].enabled);
             ASSERT_EQ(s.customExcludeRules.get().size(), 1u);
             EXPECT_EQ(s.customExcludeRules.get()[0].titlePattern, "Mail");
             EXPECT_EQ(s.savedRatios.get(), (std::vector<SavedRatio>{{kSlidesID, "Slides", 4, 3}}));
         }},
        {"load/lists-not-json.json",
         [](auto& s, auto&) {
             EXPECT_TRUE(s.blurredApps.get().empty());
             EXPECT_TRUE(s.savedRatios.get().empty());
         }},
        {"load/selected-display-connected.json", [](auto& s, auto&) { EXPECT_EQ(s.selectedDisplay.get(), 3u); }},
        {"load/selected-display-disconnected.json", [](auto& s, auto&) { EXPECT_EQ(s.selectedDisplay.get(), 1u); }},
        // 2^32 + 3 is no display id (it must not wrap to the connected display 3).
        {"load/selected-display-out-of-range.json", [](auto& s, auto&) { EXPECT_EQ(s.selectedDisplay.get(), 1u); }},
        {"load/setup-preference-wins.json", [](auto& s, auto&) { EXPECT_EQ(s.selectedDisplay.get(), 1u); }},
        {"load/setup-preference-bad-entries.json",
         [](auto& s, auto&) {
             EXPECT_EQ(s.displaySetupPreferences, (std::map<std::string, DisplayID>{{"1,3", 3}}));
             EXPECT_EQ(s.selectedDisplay.get(), 3u);
         }},
        {"load/last-selected-display-out-of-range.json",
         [](auto& s, auto&) { EXPECT_FALSE(s.lastSelectedDisplayID); }},
        // A saved ratio is selected by its id; the stored flag decides the custom size.
        {"load/saved-ratio-selected.json",
         [](auto& s, auto&) {
             EXPECT_EQ(s.selectedAspectRatio.get(), (AspectRatio{kSlidesID, "Slides", 4, 3, false}));
             EXPECT_TRUE(s.useCustomSize.get());
         }},
        {"load/saved-ratio-deleted.json",
         [](auto& s, auto&) {
             EXPECT_EQ(s.selectedAspectRatio.get().id, "21:9");
             EXPECT_FALSE(s.useCustomSize.get());
         }},
        {"load/custom-ratio.json",
         [](auto& s, auto&) {
             EXPECT_EQ(s.selectedAspectRatio.get().id, "Custom");
             EXPECT_TRUE(s.useCustomSize.get());
             EXPECT_EQ(s.customWidth.get(), "640");
             EXPECT_EQ(s.customHeight.get(), "0");
         }},
        // An older store: the single rectangle gives the selected ratio its entry in fractions.
        {"load/old-frame-rect.json",
         [](auto& s, auto& store) {
             EXPECT_EQ(s.frameRect.get(), RectL(144, 90, 720, 450));
             EXPECT_EQ(s.frameRectByRatio.get(), (std::map<std::string, RectD>{{"16:9", {0.1, 0.1, 0.5, 0.5}}}));
             EXPECT_FALSE(store.hasPersistentValue("frameRectByRatio")); // the next save writes it
         }},
        // Entries in points are converted and written back at once.
        {"load/rects-in-points.json",
         [](auto& s, auto& store) {
             const std::map<std::string, RectD> fractions{{"16:9", {0.1, 0.1, 0.5, 0.5}}, {"4:3", {0.1, 0.2, 0.3, 0.4}}};
             EXPECT_EQ(s.frameRectByRatio.get(), fractions);
             EXPECT_EQ(s.frameRect.get(), RectL(144, 90, 720, 450));
             EXPECT_EQ(store.rectMapForKey("frameRectByRatio"),
                       (ArchivedRectMap{{"16:9", {0.1, 0.1, 0.5, 0.5}}, {"4:3", {0.1, 0.2, 0.3, 0.4}}}));
         }},
        // The selected ratio's fractions win over the old rectangle.
        {"load/rects-in-fractions.json",
         [](auto& s, auto&) { EXPECT_EQ(s.frameRect.get(), RectL(480, 540, 960, 270)); }},
        // A display without a size converts nothing and stores no fraction.
        {"load/rects-zero-display.json",
         [](auto& s, auto& store) {
             EXPECT_EQ(s.frameRect.get(), RectL(10, 20, 300, 200));
             EXPECT_EQ(s.frameRectByRatio.get(), (std::map<std::string, RectD>{{"4:3", {144, 90, 720, 450}}}));
             for (const auto& [id, rect] : s.frameRectByRatio.get()) EXPECT_TRUE(allFinite(rect)) << id;
             EXPECT_EQ(store.rectMapForKey("frameRectByRatio"), (ArchivedRectMap{{"4:3", {144, 90, 720, 450}}}));
         },
         orvessa::test::modelessDisplay()},
        {"load/pip-origins.json",
         [](auto& s, auto&) {
             EXPECT_EQ(s.pipWindowOriginByDisplay,
                       (std::map<DisplayID, PointD>{{1, {100, 200}}, {3, {-50.5, 7.25}}}));
         }},
        {"load/inset-negative.json", [](auto& s, auto&) { EXPECT_EQ(s.insetInPixels.get(), 0.0); }},
        // Indices load unchecked; the lookups clamp them on use.
        {"load/indices-unchecked.json",
         [](auto& s, auto&) {
             EXPECT_EQ(s.strokeWidth.get(), 9);
             EXPECT_EQ(s.textFontSize.get(), -1);
             EXPECT_EQ(s.lastDrawModeIndex.get(), 4);
         }},
        // ... but a number that fits no integer, or a text, is no index.
        {"load/indices-unusable.json",
         [](auto& s, auto&) {
             EXPECT_EQ(s.strokeWidth.get(), 1);
             EXPECT_EQ(s.textFontSize.get(), 2);
             EXPECT_FALSE(s.lastDrawModeIndex.get());
         }},
        {"load/lock-ratios.json",
         [](auto& s, auto&) {
             EXPECT_EQ(s.lockRatioByRatio.get(), (std::map<std::string, bool>{{"16:9", true}, {"1:1", false}}));
         }},
        {"load/colours.json",
         [](auto& s, auto&) {
             EXPECT_EQ(s.drawingColor.get(), (Color{0, 0.5, 1, 1}));
             EXPECT_EQ(s.frameColor.get(), (Color{1, 0, 0, 1}));
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.fixture);
        AppStateHarness h(c.displays);
        const AppState& s = h.launch(c.fixture);
        c.check(s, *h.store);
    }
}
