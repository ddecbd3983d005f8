// The toolbar's window offscreen: what its view paints (the translucent container in light and dark,
// the clear margin, a hovered undo that cannot undo), the tooltip's 3-second rules on the manual
// clock, and a press at a point of the view reaching the right button on all four sides.
#include "ui/views/FrameHarness.h"

#include "platform/ui/X11Windows.h"
#include "services/appearance/Theme.h"
#include "services/toolbar/Toolbar.h"
#include "ui/windows/ToolbarWindow.h"

#include <QImage>

#include <gtest/gtest.h>

using namespace orvessa;
using namespace orvessa::test;

namespace {

const RectL kFrame(200, 100, 800, 600);
using ButtonKind = ToolbarButton::ButtonType::Kind;

class ToolbarWindowTest : public testing::Test {
protected:
    void SetUp() override {
        x11::setCompositorActiveForTesting(true);
        h.launch();
        toolbar->setAppState(&s().toolbarAppState());
        window = std::make_unique<ToolbarWindow>(toolbar, s(), h.displays, kDisplay, 1, &h.scheduler);
        window->updateFrameRect(kFrame);
        actions = h.center.addObserver(ToolbarWindowView::toolbarActionTriggered, nullptr, [this](const Notification& n) {
            if (const auto* action = n.value<ToolbarAction>("object")) posted.push_back(*action);
        });
    }
    void TearDown() override {
        window.reset();
        h.theme.apply(DarkModePreference::light);
        x11::setCompositorActiveForTesting(std::nullopt);
    }
    AppState& s() { return *h.state; }
    ToolbarWindowView& view() { return *window->toolbarView(); }

    QImage paint() {
        QImage image(view().size(), QImage::Format_ARGB32);
        image.fill(Qt::transparent);
        view().render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
        return image;
    }
    std::optional<ToolbarViewButton> button(ButtonKind kind) {
        for (const ToolbarViewButton& b : view().viewButtons())
            if (b.button.type.kind() == kind) return b;
        return std::nullopt;
    }

    FrameHarness h;
    std::shared_ptr<Toolbar> toolbar = Toolbar::create();
    std::unique_ptr<ToolbarWindow> window;
    ObserverToken actions;
    std::vector<ToolbarAction> posted;
};

} // namespace

TEST_F(ToolbarWindowTest, TheContainerIsTranslucentInBothAppearancesAndTheMarginClear) {
    ASSERT_EQ(view().size(), QSize(292, 52)) << "the main bar at 32 points, 10 larger on every side";
    struct Case {
        DarkModePreference appearance;
        int rgb;
    };
    for (const Case c : {Case{DarkModePreference::light, 255}, Case{DarkModePreference::dark, 0}}) {
        h.theme.apply(c.appearance);
        const QImage image = paint();
        // Between the first two buttons, in the container.
        const QColor inside = image.pixelColor(10 + 32 + 4, 26);
        EXPECT_NEAR(inside.alpha(), 217, 1);
        EXPECT_NEAR(inside.red(), c.rgb, 1);
        EXPECT_NEAR(inside.blue(), c.rgb, 1);
        EXPECT_EQ(image.pixelColor(1, 1).alpha(), 0) << "the margin outside the container";
        EXPECT_EQ(image.pixelColor(291, 51).alpha(), 0);
    }
}

TEST_F(ToolbarWindowTest, AHoveredUndoThatCannotUndoIsPaintedAsWhenNotHovered) {
    toolbar->toggleExpansion([] {});
    window->updateFrameRect(kFrame);
    const auto undo = button(ButtonKind::undo);
    ASSERT_TRUE(undo);
    const QRect area = undo->rect.adjusted(-6, -6, 6, 6).toAlignedRect();
    const QImage plain = paint().copy(area);
    toolbar->drawingManager.hoveredUndoButton = true;
    EXPECT_EQ(paint().copy(area), plain) << "no hover background, no growth";
    toolbar->canUndo = true;
    EXPECT_NE(paint().copy(area), plain) << "enabled, the hover shows";
}

TEST_F(ToolbarWindowTest, ATooltipShowsAfterThreeSecondsOnOneButtonAndRestartsOnTheNext) {
    const auto spotlight = button(ButtonKind::spotlight), laser = button(ButtonKind::laserPointer);
    ASSERT_TRUE(spotlight && laser);
    view().pointerMoved(spotlight->rect.center());
    h.scheduler.advance(2.9);
    EXPECT_FALSE(view().shouldShowTooltip());
    // Moving within the button keeps the running delay.
    view().pointerMoved(spotlight->rect.center() + QPointF(3, 2));
    const QImage beforeTooltip = paint();
    h.scheduler.advance(0.2);
    EXPECT_TRUE(view().shouldShowTooltip());
    EXPECT_EQ(view().currentTooltip(), toolbar->getTooltipText(spotlight->button));
    EXPECT_EQ(view().toolTip().toStdString(), *toolbar->getTooltipText(spotlight->button));
    EXPECT_EQ(paint(), beforeTooltip) << "one tooltip, the system's: the bar paints no second one";
    EXPECT_TRUE(toolbar->hoveredSpotlightButton);

    view().pointerMoved(laser->rect.center());
    EXPECT_FALSE(view().shouldShowTooltip());
    EXPECT_FALSE(view().currentTooltip());
    h.scheduler.advance(2.9);
    EXPECT_FALSE(view().shouldShowTooltip());
    h.scheduler.advance(0.2);
    EXPECT_EQ(view().currentTooltip(), toolbar->getTooltipText(laser->button));

    // Off the buttons, and off the view: nothing hovered, no tooltip, no delay left running.
    view().pointerMoved({2, 2});
    EXPECT_FALSE(view().currentTooltip());
    view().pointerMoved(laser->rect.center());
    view().pointerExited();
    h.scheduler.advance(5);
    EXPECT_FALSE(view().shouldShowTooltip());
    EXPECT_FALSE(toolbar->hoveredLaserPointerButton);
}

TEST_F(ToolbarWindowTest, APressFindsItsButtonOnEverySideAndAPressBetweenButtonsPostsNothing) {
    const ToolbarPosition sides[] = {ToolbarPosition::bottom, ToolbarPosition::right, ToolbarPosition::top, ToolbarPosition::left};
    for (ToolbarPosition side : sides) {
        s().toolbarPosition = side;
        s().notificationCenter().post("FramePositionChanged");
        const bool vertical = side == ToolbarPosition::right || side == ToolbarPosition::left;
        EXPECT_EQ(view().size(), vertical ? QSize(52, 292) : QSize(292, 52));
        posted.clear();
        for (auto [kind, action] : {std::pair{ButtonKind::spotlight, ToolbarAction::Kind::toggleSpotlight},
                                    std::pair{ButtonKind::positionRotate, ToolbarAction::Kind::rotatePosition},
                                    std::pair{ButtonKind::main, ToolbarAction::Kind::toggleToolbox}}) {
            const auto b = button(kind);
            ASSERT_TRUE(b);
            view().pressed(b->rect.center());
            ASSERT_FALSE(posted.empty());
            EXPECT_EQ(posted.back().kind(), action) << "side " << int(side);
        }
        // The 8-point gap after the rotation button.
        const auto rotate = button(ButtonKind::positionRotate);
        const QPointF gap = vertical ? QPointF(rotate->rect.center().x(), rotate->rect.top() - 4)
                                     : QPointF(rotate->rect.right() + 4, rotate->rect.center().y());
        const std::size_t before = posted.size();
        view().pressed(gap);
        EXPECT_EQ(posted.size(), before) << "side " << int(side);
    }
}

TEST_F(ToolbarWindowTest, AGoneDisplayIsReportedAndLeavesTheWindowWhereItWasAndTheSwitchHidesIt) {
    const QRect before = window->geometry();
    testing::internal::CaptureStdout();
    window->updateDisplayID(99);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "\u26a0\ufe0f Could not find target screen for displayID: 99\n");
    EXPECT_EQ(window->geometry(), before);
    window->updateDisplayID(1);

    s().showToolbar = false;
    window->updateWindowPosition();
    EXPECT_FALSE(window->isVisible());
    const QImage image = paint();
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) ASSERT_EQ(image.pixelColor(x, y).alpha(), 0) << "nothing painted";
}
