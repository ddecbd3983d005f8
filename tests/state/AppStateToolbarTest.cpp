// The toolbar model the application state makes with the first frame overlay and keeps.
#include "AppStateHarness.h"
#include "services/toolbar/Toolbar.h"
#include "services/toolbar/ToolbarAppState.h"

#include <gtest/gtest.h>

using namespace orvessa;
using orvessa::test::AppStateHarness;

TEST(AppStateToolbar, MadeOnceReadingTheStateAndResizedOnEveryBuild) {
    AppStateHarness h;
    AppState& s = h.launch();
    EXPECT_FALSE(s.toolbar);

    s.drawingColor = Color::fromHex("#123456");
    s.strokeWidth = 4;
    s.textFontSize = 0;
    s.toolbarSize = ToolbarSize::small;
    s.toolbarPosition = ToolbarPosition::right;
    s.createFrameOverlay();
    const auto toolbar = s.toolbar;
    ASSERT_TRUE(toolbar);
    EXPECT_EQ(toolbar->currentColor(), Color::fromHex("#123456"));
    EXPECT_EQ(toolbar->currentStrokeWidthIndex, 4);
    EXPECT_EQ(toolbar->currentTextFontSizeIndex, 0);
    EXPECT_EQ(toolbar->toolbarSize, 24);
    // On the state's side: 20 points right of the frame.
    EXPECT_EQ(toolbar->calculateButtonRects(RectL(100, 200, 800, 400), RectL(0, 0, 1440, 900))[0].rect.x, 920);

    // The appearance the application shows, also when it follows a dark desktop.
    EXPECT_FALSE(toolbar->appState()->isDarkAppearance());
    h.colorScheme->set(true);
    EXPECT_TRUE(toolbar->appState()->isDarkAppearance());
    s.darkModePreference = DarkModePreference::light;
    s.applyDarkModePreference();
    EXPECT_FALSE(toolbar->appState()->isDarkAppearance());

    // A rebuild keeps the model and what the user chose in it, and takes the new button size.
    toolbar->currentStrokeWidthIndex = 0;
    toolbar->toggleExpansion({});
    s.toolbarSize = ToolbarSize::large;
    s.createFrameOverlay();
    EXPECT_EQ(s.toolbar, toolbar);
    EXPECT_EQ(toolbar->toolbarSize, 40);
    EXPECT_EQ(toolbar->currentStrokeWidthIndex, 0);
    EXPECT_TRUE(toolbar->isExpanded());
}
