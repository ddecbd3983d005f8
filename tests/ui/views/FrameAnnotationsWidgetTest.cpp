// The annotation tools on an offscreen frame view: the right click's menu with its items and
// their states, a choice made in it, and text committed by an input method.
#include "FrameHarness.h"

#include "platform/ui/X11Windows.h"
#include "services/toolbar/Toolbar.h"
#include "ui/views/FrameView.h"

#include <QApplication>
#include <QInputMethodEvent>
#include <QMenu>
#include <QTimer>
#include <QtTest/QTest>

#include <gtest/gtest.h>

using namespace orvessa;
using namespace orvessa::test;

namespace {


class FrameAnnotationsWidgetTest : public testing::Test {
protected:
    void SetUp() override {
        x11::setCompositorActiveForTesting(true);
        h.launch();
        s().frameRect = RectL(200, 100, 800, 600);
        view = std::make_unique<FrameView>(Color{0, 0, 1, 1}, kDisplay, *AspectRatio::preset("16:9"), Color{0, 0, 0, 0.4}, s(), 1,
                                           s().frameRect.get(), nullptr, toolbar, h.viewParts);
        view->show();
        h.scheduler.runPending();
    }
    void TearDown() override {
        view.reset();
        x11::setCompositorActiveForTesting(std::nullopt);
    }
    AppState& s() { return *h.state; }
    QPoint widgetPoint(PointD p) const { return QPoint(int(p.x), int(kDisplay.height - p.y)); }
    void press(PointD p) {
        QTest::mousePress(view.get(), Qt::LeftButton, {}, widgetPoint(p));
        QTest::mouseRelease(view.get(), Qt::LeftButton, {}, widgetPoint(p));
    }
    void tool(DrawMode mode) { toolbar->drawingManager.currentDrawMode = mode; }

    FrameHarness h;
    std::shared_ptr<Toolbar> toolbar = Toolbar::create();
    std::unique_ptr<FrameView> view;
};

struct MenuSeen {
    std::vector<std::pair<std::string, bool>> items; // text and enabled; a separator is ""
};

// Reads the context menu once it is open, then picks the item with `choice` (none: closes it).
void readMenuThenChoose(MenuSeen& seen, std::optional<std::string> choice) {
    QTimer::singleShot(0, [&seen, choice] {
        auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
        ASSERT_TRUE(menu);
        QAction* chosen = nullptr;
        for (QAction* action : menu->actions()) {
            seen.items.push_back({action->isSeparator() ? "" : action->text().toStdString(), action->isEnabled()});
            if (choice && action->text().toStdString() == *choice) chosen = action;
        }
        if (!chosen) {
            menu->close();
            return;
        }
        menu->setActiveAction(chosen);
        QTest::keyClick(menu, Qt::Key_Return);
    });
}

} // namespace

TEST_F(FrameAnnotationsWidgetTest, RightClickOpensTheMenuAndBringsToFront) {
    tool(DrawMode::freehand());
    QTest::mousePress(view.get(), Qt::LeftButton, {}, widgetPoint({300, 300}));
    QTest::mouseMove(view.get(), widgetPoint({600, 300}));
    QTest::mouseRelease(view.get(), Qt::LeftButton, {}, widgetPoint({600, 300}));
    tool(DrawMode::number());
    press({450, 300}); // over the path: the badge tool grabs it
    press({700, 500});
    FrameAnnotations& a = view->annotations();
    ASSERT_EQ(a.drawingPaths.size(), 1u);
    ASSERT_EQ(a.numberAnnotations.size(), 1u);

    // On the path at the back: Bring to Front acts, Send to Back does not; Delete always.
    MenuSeen seen;
    readMenuThenChoose(seen, "Bring to Front");
    QTest::mousePress(view.get(), Qt::RightButton, {}, widgetPoint({350, 300}));
    EXPECT_EQ(seen.items, (std::vector<std::pair<std::string, bool>>{
                              {"Bring to Front", true}, {"Send to Back", false}, {"", true}, {"Delete", true}}));
    EXPECT_EQ(a.zOrder.back().kind, AnnotationElement::Kind::drawingPath);
    EXPECT_TRUE(toolbar->drawingManager.isDrawingPathSelected);

    // Now the badge is at the back; an empty spot opens no menu and clears the selection.
    MenuSeen badge;
    readMenuThenChoose(badge, std::nullopt);
    QTest::mousePress(view.get(), Qt::RightButton, {}, widgetPoint({700, 500}));
    ASSERT_EQ(badge.items.size(), 4u);
    EXPECT_TRUE(badge.items[0].second);
    EXPECT_FALSE(badge.items[1].second);
    QTest::mousePress(view.get(), Qt::RightButton, {}, widgetPoint({900, 650}));
    EXPECT_FALSE(QApplication::activePopupWidget());
    EXPECT_FALSE(a.selectedNumberAnnotationId || a.selectedDrawingPathId);
}

TEST_F(FrameAnnotationsWidgetTest, InputMethodTextIsTypedText) {
    tool(DrawMode::text());
    view->setupKeyboardMonitor();
    press({500, 400});
    ASSERT_TRUE(view->annotations().isEditingText);
    EXPECT_TRUE(view->window()->testAttribute(Qt::WA_InputMethodEnabled));
    QInputMethodEvent preedit(QStringLiteral("e"), {});
    QApplication::sendEvent(view->window(), &preedit);
    EXPECT_EQ(view->annotations().editingTextContent, "");
    QInputMethodEvent commit;
    commit.setCommitString(QString::fromUtf8("\xC3\xA9t\xC3\xA9\xF0\x9F\x98\x80"));
    QApplication::sendEvent(view->window(), &commit);
    EXPECT_EQ(view->annotations().editingTextContent, "\xC3\xA9t\xC3\xA9") << "the emoji is dropped as from a key";
    QTest::keyClick(view->window(), Qt::Key_Return);
    ASSERT_EQ(view->annotations().textAnnotations.size(), 1u);
    EXPECT_EQ(view->annotations().textAnnotations[0].text, "\xC3\xA9t\xC3\xA9");
    // Without the monitor, keys are not the annotations'.
    view->removeKeyboardMonitor();
    press({500, 200});
    QTest::keyClick(view->window(), Qt::Key_A);
    EXPECT_EQ(view->annotations().editingTextContent, "");
}

TEST_F(FrameAnnotationsWidgetTest, TheToolboxBringsTheToolsAndTheirKeys) {
    auto act = [&](ToolbarAction action) { view->handleToolbarAction(action); };
    // The first press only shows the drawing tips (recorded in the store); the next one opens.
    act(ToolbarAction(ToolbarAction::Kind::toggleToolbox));
    EXPECT_FALSE(toolbar->isExpanded());
    EXPECT_TRUE(h.store->boolForKey("ToolboxHintShown"));
    act(ToolbarAction(ToolbarAction::Kind::toggleToolbox));
    EXPECT_EQ(toolbar->currentDrawMode(), DrawMode::freehand());
    EXPECT_TRUE(view->isKeyboardMonitorInstalled());
    act(ToolbarAction::selectTool(DrawMode::text()));
    EXPECT_EQ(s().lastDrawModeIndex.get(), DrawMode::text().index());
    press({500, 400});
    QTest::keyClicks(view->window(), "ok");
    // Closing the toolbox commits the text and takes the keys away.
    act(ToolbarAction(ToolbarAction::Kind::toggleToolbox));
    EXPECT_FALSE(toolbar->isDrawToolActive());
    EXPECT_FALSE(view->isKeyboardMonitorInstalled());
    ASSERT_EQ(view->annotations().textAnnotations.size(), 1u);
    EXPECT_EQ(view->annotations().textAnnotations[0].text, "ok");
    // Reopened with the text tool; Ctrl+Z and Ctrl+Shift+Z reach the history.
    act(ToolbarAction(ToolbarAction::Kind::toggleToolbox));
    EXPECT_EQ(toolbar->currentDrawMode(), DrawMode::text());
    QTest::keyClick(view->window(), Qt::Key_Z, Qt::ControlModifier);
    EXPECT_TRUE(view->annotations().textAnnotations.empty());
    QTest::keyClick(view->window(), Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_EQ(view->annotations().textAnnotations.size(), 1u);
    act(ToolbarAction(ToolbarAction::Kind::clear));
    EXPECT_TRUE(view->annotations().textAnnotations.empty());
    act(ToolbarAction(ToolbarAction::Kind::undo));
    EXPECT_EQ(view->annotations().textAnnotations.size(), 1u);
}
