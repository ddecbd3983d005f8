// The picture-in-picture view's pixels, painted offscreen: rounded corners, the pause badge, the
// blurred copy inside its mask only, and no blurred copy made while it is hidden.
#include "platform/foundation/ManualScheduler.h"
#include "support/QtApplication.h"
#include "ui/windows/PipWindow.h"

#include <QPainter>
#include <QTest>
#include <QToolButton>

#include <gtest/gtest.h>

using namespace orvessa;
using namespace orvessa::test;

namespace {
// 1920 x 1080 in squares of 96 pixels: 16 points in a 320-point window.
PixelBufferRef checkerboard() {
    auto picture = PixelBuffer::create(1920, 1080, PixelFormat::bgra);
    for (int y = 0; y < 1080; ++y) {
        auto* row = reinterpret_cast<std::uint32_t*>(picture->baseAddress() + std::size_t(y) * picture->bytesPerRow());
        for (int x = 0; x < 1920; ++x) row[x] = ((x / 96 + y / 96) % 2 == 0) ? 0xFFFFFFFF : 0xFF000000;
    }
    return picture;
}

PixelBufferRef white() {
    auto picture = PixelBuffer::create(1920, 1080, PixelFormat::bgra);
    std::memset(picture->baseAddress(), 0xFF, std::size_t(picture->bytesPerRow()) * 1080);
    return picture;
}

struct PipHarness {
    PipHarness() {
        qtApplication();
        parameters.width = 320;
        parameters.aspectRatio = 16.0 / 9;
        parameters.origin = {100, 100};
        parameters.displayID = 1;
        parameters.onClose = [this] { ++closes; };
        window = std::make_unique<PipWindow>(parameters, displays);
    }
    QImage paint() {
        QImage image(window->size(), QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::transparent);
        QPainter painter(&image);
        window->contentViewRef().paint(painter);
        return image;
    }
    PipContentView& view() { return window->contentViewRef(); }

    ManualScheduler scheduler;
    FakeDisplayList displays{FakeDisplayList::single(1, 1440, 900, 1)};
    PipWindowParameters parameters;
    int closes = 0;
    std::unique_ptr<PipWindow> window;
};

int grey(const QImage& image, int x, int y) { return qGray(image.pixel(x, y)); }
} // namespace

TEST(PipView, RoundedCornersAndThePauseBadge) {
    PipHarness h;
    ASSERT_EQ(h.window->size(), QSize(320, 180));
    h.view().setContents(white());
    QImage image = h.paint();
    EXPECT_EQ(qAlpha(image.pixel(0, 0)), 0) << "a rounded corner";
    EXPECT_EQ(qAlpha(image.pixel(319, 179)), 0);
    EXPECT_EQ(image.pixel(160, 90), qRgb(255, 255, 255));
    EXPECT_EQ(image.pixel(13, 22), qRgb(255, 255, 255)) << "no badge while running";

    h.view().setPaused(true);
    image = h.paint();
    EXPECT_NEAR(grey(image, 13, 22), 166, 8) << "the badge's disc: black at 0.35";
    EXPECT_GT(grey(image, 19, 22), 225) << "a bar of the pause symbol";
    EXPECT_EQ(image.pixel(60, 22), qRgb(255, 255, 255)) << "outside the badge";
    h.view().setPaused(false);
    EXPECT_EQ(h.paint().pixel(13, 22), qRgb(255, 255, 255));
}

TEST(PipView, TheBlurredCopyShowsOnlyInsideItsMask) {
    PipHarness h;
    h.view().setContents(checkerboard());
    h.view().setBlurVisible(true);
    QPainterPath leftHalf; // y up, as the capture sends it
    leftHalf.addRect(0, 0, 160, 180);
    h.view().setBlurMask(leftHalf);
    QImage image = h.paint();
    // Square centres: (40, 72) on the left, (232, 72) on the right, both white when sharp.
    EXPECT_NEAR(grey(image, 40, 72), 128, 40) << "blurred inside the mask";
    EXPECT_GT(grey(image, 232, 72), 245) << "sharp outside it";
    EXPECT_LT(grey(image, 232 + 16, 72), 10);

    h.view().clearBlurMask(); // the whole picture blurred
    image = h.paint();
    EXPECT_NEAR(grey(image, 232, 72), 128, 40);
    h.view().setBlurMask(QPainterPath()); // nothing blurred
    image = h.paint();
    EXPECT_GT(grey(image, 40, 72), 245);
}

TEST(PipView, NoBlurredCopyIsMadeWhileItIsHidden) {
    PipHarness h;
    h.view().setContents(checkerboard());
    h.view().clearBlurMask();
    QImage image = h.paint();
    EXPECT_GT(grey(image, 40, 72), 245);
    h.view().setContents(checkerboard());
    h.paint();
    EXPECT_EQ(h.view().blurredCopies(), 0);
    h.view().setBlurVisible(true);
    image = h.paint();
    EXPECT_EQ(h.view().blurredCopies(), 1) << "the current picture, at once";
    EXPECT_NEAR(grey(image, 40, 72), 128, 40);
    h.paint();
    EXPECT_EQ(h.view().blurredCopies(), 1) << "made once per picture";
    h.view().setBlurVisible(false);
    h.view().setContents(checkerboard());
    h.paint();
    EXPECT_EQ(h.view().blurredCopies(), 1);
}

TEST(PipView, WidthsAreClampedAndTheCloseButtonCallsOnce) {
    PipHarness h;
    h.parameters.width = 120;
    EXPECT_EQ(PipWindow(h.parameters, h.displays).width(), 200);
    h.parameters.width = 900;
    EXPECT_EQ(PipWindow(h.parameters, h.displays).width(), 650);

    QToolButton* close = h.view().closeButton();
    EXPECT_EQ(close->size(), QSize(20, 20));
    EXPECT_EQ(close->geometry().topRight(), QPoint(320 - 4 - 1, 4));
    EXPECT_EQ(close->accessibleName(), QStringLiteral("Close Picture-in-Picture"));
    QTest::mouseClick(close, Qt::LeftButton);
    EXPECT_EQ(h.closes, 1);
}
