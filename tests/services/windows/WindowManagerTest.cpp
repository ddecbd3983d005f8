// The registry of our titled windows and the enlarged introduction picture.
#include "services/windows/IntroImage.h"
#include "services/windows/WindowManager.h"
#include "support/QtApplication.h"

#include <QApplication>
#include <QBuffer>
#include <QScreen>
#include <QPointer>
#include <QWidget>

#include <gtest/gtest.h>

using namespace orvessa;
using namespace orvessa::test;

TEST(WindowManager, OneWindowPerIdentifierBroughtBackAsItWas) {
    qtApplication();
    WindowManager manager;
    int built = 0;
    const WindowManager::Factory settings = [&] {
        ++built;
        auto* window = new QWidget();
        window->resize(650, 600);
        return window;
    };
    manager.showWindow("settings", settings);
    manager.showWindow("settings", settings);
    EXPECT_EQ(built, 1) << "the second press brings the same window to the front";
    QPointer<QWidget> window = manager.window("settings");
    ASSERT_TRUE(window);
    EXPECT_TRUE(window->isVisible());

    // Closed with its close button: hidden, kept, shown again where it was left.
    window->move(123, 45);
    window->close();
    EXPECT_FALSE(window->isVisible());
    manager.showWindow("settings", settings);
    EXPECT_EQ(built, 1);
    EXPECT_EQ(manager.window("settings"), window.data());
    EXPECT_TRUE(window->isVisible());
    EXPECT_EQ(window->pos(), QPoint(123, 45));

    // At quit every window goes, hidden ones too.
    window->close();
    manager.closeAllWindows();
    EXPECT_FALSE(window) << "released";
    EXPECT_FALSE(manager.window("settings"));
    manager.closeWindow("introduction"); // unknown: nothing
    manager.showWindow("settings", settings);
    EXPECT_EQ(built, 2) << "after unregistering, a new window";
    manager.closeWindow("settings");
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_FALSE(manager.window("settings"));
}

TEST(WindowManager, TheIntroductionPictureSizes) {
    struct Case {
        QSizeF image;
        QRectF visibleFrame;
        QSizeF shown;
    };
    const Case cases[] = {
        {{800, 600}, {0, 0, 1440, 900}, {1152, 864}}, // min(1200, 1224) − 48
        {{400, 300}, {0, 0, 1440, 900}, {600, 450}},  // 1.5 times its size
        {{2000, 1000}, {0, 0, 2560, 1440}, {1152, 576}},
        {{1000, 500}, {0, 0, 1280, 800}, {1040, 520}}, // no screen: a 1280 x 800 frame
    };
    for (const Case& c : cases)
        EXPECT_EQ(WindowManager::introImagePreviewSize(c.image, c.visibleFrame), c.shown) << c.image.width();
}

TEST(WindowManager, TheBuiltInPictureEnlargesInOnePopoverAtATime) {
    qtApplication();
    WindowManager manager;
    QWidget anchor;
    anchor.resize(200, 100);
    anchor.show();
    manager.showIntroImagePreviewPopover(anchor.rect(), &anchor);
    QPointer<QWidget> first = manager.activeIntroImagePreviewPopover();
    ASSERT_TRUE(first);
    manager.showIntroImagePreviewPopover(anchor.rect(), &anchor);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_FALSE(first) << "the first one closed";
    ASSERT_TRUE(manager.activeIntroImagePreviewPopover());
    // 1280 x 720 at 1.5 times would be 1920 wide: the screen's 85 % (at most 1200) less 48.
    const QRectF screen = anchor.screen()->availableGeometry();
    const QSizeF shown = WindowManager::introImagePreviewSize({1280, 720}, screen);
    QWidget* popover = manager.activeIntroImagePreviewPopover();
    EXPECT_EQ(popover->size(), (shown + QSizeF(48, 48)).toSize());
    // Room neither above nor below the anchor in the screen's middle: kept on the screen.
    anchor.move(int(screen.center().x()) - 100, int(screen.center().y()) - 50);
    manager.showIntroImagePreviewPopover(anchor.rect(), &anchor);
    popover = manager.activeIntroImagePreviewPopover();
    if (popover->height() <= screen.height()) {
        EXPECT_GE(popover->y(), screen.top());
        EXPECT_LE(popover->geometry().bottom(), screen.bottom());
    }
    manager.activeIntroImagePreviewPopover()->close();
}

TEST(IntroImage, BuiltInAt1280By720AndTheSameOnEveryRender) {
    qtApplication();
    const QImage builtIn(QString::fromLatin1(WindowManager::kIntroImagePath));
    ASSERT_FALSE(builtIn.isNull());
    EXPECT_EQ(builtIn.size(), QSize(1280, 720));
    auto png = [] {
        QByteArray bytes;
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::WriteOnly);
        drawIntroImage(QStringLiteral(ORVESSA_INTRO_FONT)).save(&buffer, "PNG");
        return bytes;
    };
    const QByteArray first = png();
    ASSERT_FALSE(first.isEmpty());
    EXPECT_EQ(png(), first);
    EXPECT_TRUE(drawIntroImage(QStringLiteral("/nonexistent.ttf")).isNull()) << "no font: no picture";
}
