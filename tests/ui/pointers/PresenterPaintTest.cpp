// The pointers, the magnifier, the keystrokes and the countdown painted offscreen, probed by pixel.
#include "platform/display/DisplayList.h"
#include "platform/foundation/ManualScheduler.h"
#include "services/pointers/PointerMath.h"
#include "support/QtApplication.h"
#include "ui/pointers/PresenterPointers.h"
#include "ui/views/FramePainting.h"

#include <gtest/gtest.h>

#include <QImage>
#include <QPainter>

using namespace orvessa;
using namespace orvessa::test;

namespace {

constexpr int W = 800, H = 600;
const RectL kFrame(100, 100, 600, 400);

// A transparent display-sized picture painted by `paint`, for a window that blends (or not).
QImage painted(const std::function<void(FrameCanvas&)>& paint, bool blended = true) {
    qtApplication();
    QImage image(W, H, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    FrameCanvas canvas{painter, double(H), blended};
    paint(canvas);
    painter.end();
    return image;
}

// The pixel at a display-local point (y up).
QColor at(const QImage& image, double x, double y) { return image.pixelColor(int(x), int(H - y)); }

} // namespace

TEST(PresenterPaint, LaserCoreAndHaloEnd) {
    PaintedLaserPointer laser;
    laser.mouseLocation = {400, 300};
    const QImage image = painted([&](FrameCanvas& c) { laser.drawLaserPointer(c, kFrame); });
    const QColor core = at(image, 400, 300);
    EXPECT_GT(core.alphaF(), 0.8);
    EXPECT_GT(core.redF(), 0.9);
    EXPECT_LT(core.greenF(), 0.1);
    const double halo = laserHaloRadius(10);
    EXPECT_GT(at(image, 400 + 9, 300).alpha(), 0) << "the glow beyond the largest circle";
    EXPECT_EQ(at(image, 400 + halo + 2, 300).alpha(), 0) << "nothing beyond the halo";

    laser.mouseLocation = {50, 50};
    EXPECT_EQ(painted([&](FrameCanvas& c) { laser.drawLaserPointer(c, kFrame); }).pixelColor(50, H - 50).alpha(), 0)
        << "outside the frame: nothing";
}

TEST(PresenterPaint, SpotlightClearInsideShadedBeyondClipped) {
    PaintedSpotlightPointer spotlight;
    spotlight.mouseLocation = {400, 300};
    const QImage image = painted([&](FrameCanvas& c) { spotlight.drawSpotlightOverlay(c, kFrame); });
    EXPECT_EQ(at(image, 400 + 90, 300).alpha(), 0) << "clear at 0.9 R";
    EXPECT_NEAR(at(image, 400 + 140, 300).alphaF(), 0.55, 0.01) << "0.55 beyond 1.3 R";
    EXPECT_NEAR(at(image, 120, 120).alphaF(), 0.55, 0.01);
    EXPECT_EQ(at(image, 50, 300).alpha(), 0) << "clipped to the frame";

    // The frame wholly inside 0.95 R stays clear.
    spotlight.spotlightRadius = 1000;
    const QImage clear = painted([&](FrameCanvas& c) { spotlight.drawSpotlightOverlay(c, kFrame); });
    EXPECT_EQ(at(clear, 120, 120).alpha(), 0);
}

// Where the window cannot blend, the shade would be opaque black: the frame stays clear and a
// white ring with a dark rim marks where the shade begins.
TEST(PresenterPaint, UnblendedTheSpotlightIsItsRingAlone) {
    PaintedSpotlightPointer spotlight;
    spotlight.mouseLocation = {400, 300};
    const QImage image = painted([&](FrameCanvas& c) { spotlight.drawSpotlightOverlay(c, kFrame); }, false);
    for (const double x : {400.0, 400 + 90.0, 400 + 140.0, 120.0}) EXPECT_EQ(at(image, x, 300).alpha(), 0) << "at " << x;
    const double ring = (0.95 + 1.3) / 2 * 100;
    const QColor edge = at(image, 400 + ring, 300);
    EXPECT_EQ(edge.alpha(), 255);
    EXPECT_GT(edge.lightnessF(), 0.9) << "white";
    bool rim = false;
    for (int dx = 1; dx <= 3; ++dx) {
        const QColor beyond = at(image, 400 + ring + dx, 300);
        rim = rim || (beyond.alpha() >= kShownAlpha && beyond.lightnessF() < 0.3);
    }
    EXPECT_TRUE(rim) << "its dark rim, shown";
}

TEST(PresenterPaint, ClickRingsWhilePressed) {
    FakeDisplayList displays;
    X11MouseClickPointer click(nullptr, nullptr, DisplayPointer(displays, 1), nullptr);
    click.clickColor = Color{0, 0, 1, 1};
    click.mouseLocation = {400, 300};
    EXPECT_EQ(painted([&](FrameCanvas& c) { click.drawClickIndicator(c, kFrame); }).pixelColor(400, 300).alpha(), 0);
    click.isMousePressed = true;
    const QImage image = painted([&](FrameCanvas& c) { click.drawClickIndicator(c, kFrame); });
    EXPECT_NEAR(at(image, 400, 300).alphaF(), 0.8, 0.02) << "the centre disc";
    EXPECT_GT(at(image, 400 + 18, 300).alpha(), 0) << "the outer ring at 1.5 R";
    EXPECT_EQ(at(image, 400 + 14, 300).alpha(), 0) << "between the rings";
}

namespace {

// The magnifier at (400, 300) on the display, with a picture of the 240-point square around the
// pointer whose pixels are `colour(x)`, x counted from its left.
struct Magnifier {
    static DisplaySnapshot display() {
        DisplaySnapshot snapshot;
        snapshot.displays.push_back(orvessa::Display{1, "screen", RectR(0, 0, W, H), RectG(0, 0, W, H), SizeD{W, H}});
        snapshot.mainDisplayID = 1;
        return snapshot;
    }
    explicit Magnifier(const std::function<std::uint32_t(int)>& colour) {
        zoom.mouseLocation = {400, 300};
        DisplayGrabber::Result shot;
        shot.region = RectT(280, 180, 240, 240);
        shot.picture = PixelBuffer::create(240, 240, PixelFormat::bgra);
        for (int y = 0; y < 240; ++y) {
            auto* row = reinterpret_cast<std::uint32_t*>(shot.picture->baseAddress() + std::size_t(y) * shot.picture->bytesPerRow());
            for (int x = 0; x < 240; ++x) row[x] = colour(x);
        }
        zoom.cachedScreenshot = shot;
    }
    QImage paint() {
        return painted([&](FrameCanvas& c) { zoom.drawZoomPointer(c, kFrame); });
    }

    FakeDisplayList displays{display()};
    X11ZoomPointer zoom{nullptr, displays, 1, nullptr};
};

} // namespace

TEST(PresenterPaint, MagnifierEnlargesItsPictureWithRingsAndLabel) {
    // Left half red, right half green.
    Magnifier magnifier([](int x) { return x < 120 ? 0xFFFF0000u : 0xFF00FF00u; });
    const QImage image = magnifier.paint();
    // At 2x the 60-point square around the pointer fills the circle: red to the left, green right.
    EXPECT_GT(at(image, 400 - 100, 300).red(), 200);
    EXPECT_GT(at(image, 400 + 100, 300).green(), 200);
    const QColor ring = at(image, 400, 300 + 120);
    EXPECT_GT(ring.red(), 200);
    EXPECT_GT(ring.blue(), 200) << "the white ring";
    // The label inside the bottom of the circle: white text on the enlarged picture.
    bool label = false;
    for (int x = 385; x < 415; ++x)
        for (int y = 300 - 110; y < 300 - 95; ++y)
            if (at(image, x, y).blue() > 150) label = true;
    EXPECT_TRUE(label);
    EXPECT_EQ(at(image, 400 + 130, 300).alpha(), 0) << "nothing beyond the rings";
}

// Over a white picture the white label reads on a dark plate.
TEST(PresenterPaint, MagnifierLabelReadsOnWhite) {
    const QImage image = Magnifier([](int) { return 0xFFFFFFFFu; }).paint();
    int light = 0, dark = 0;
    for (int x = 385; x < 415; ++x)
        for (int y = 300 - 110; y < 300 - 95; ++y) {
            const QColor c = at(image, x, y);
            light += c.lightnessF() > 0.75;
            dark += c.lightnessF() < 0.5;
        }
    EXPECT_GT(light, 15) << "the glyphs";
    EXPECT_GT(dark, 150) << "around them: " << light << " light";
}

TEST(PresenterPaint, CountdownRingAtHalf) {
    // 45 of 90 seconds: the ring runs from the bottom through the right side to the top.
    const QImage badge = painted([&](FrameCanvas& c) { drawCountdownBadge(c, kFrame, 45, 90, Color{0, 0, 1, 1}); });
    int left = W, right = 0, top = H, bottom = 0;
    for (int x = 0; x < W; ++x)
        for (int y = 0; y < H; ++y)
            if (badge.pixelColor(x, y).alpha() > 0) {
                left = std::min(left, x), right = std::max(right, x), top = std::min(top, y), bottom = std::max(bottom, y);
            }
    EXPECT_EQ(right, 700 - 15 - 1) << "15 points inside the frame's right edge";
    EXPECT_EQ(top, H - 500 + 15) << "and its top edge";
    const int middle = (left + right) / 2;
    int rightBlue = 0, leftBlue = 0;
    for (int x = left; x <= right; ++x)
        for (int y = top; y <= bottom; ++y) {
            const QColor p = badge.pixelColor(x, y);
            if (p.blue() > 200 && p.red() < 80 && std::abs(x - middle) > 4) (x > middle ? rightBlue : leftBlue)++;
        }
    EXPECT_GT(rightBlue, 100);
    EXPECT_EQ(leftBlue, 0);
}

TEST(PresenterPaint, KeycapsBottomCentred) {
    ManualScheduler clock;
    X11KeystrokeOverlay overlay([] {}, nullptr, nullptr, nullptr);
    overlay.engine().handleKeyDown("a", false);
    overlay.engine().handleKeyDown("b", false);
    clock.advance(0.2);
    const QImage image = painted([&](FrameCanvas& c) { overlay.drawKeystrokes(c, kFrame); });
    // Two keycaps side by side around the frame's middle, 20 points above its bottom, in the light
    // appearance's grey.
    const QColor cap = at(image, 400 - 10, 100 + 20 + 4);
    EXPECT_NEAR(cap.redF(), 0.2, 0.02);
    EXPECT_EQ(cap.alpha(), 255);
    EXPECT_EQ(at(image, 400 - 10, 100 + 15).alpha(), 0) << "below the bottom margin";
    EXPECT_EQ(at(image, 400, 100 + 30).alpha(), 0) << "the gap between the two keycaps";
    EXPECT_EQ(at(image, 300, 100 + 30).alpha(), 0);
}
