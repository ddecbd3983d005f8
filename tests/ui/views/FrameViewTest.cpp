// The frame view offscreen: its construction, what it paints (read back pixel by pixel), which
// presses it takes and its cursor images.
#include "FrameHarness.h"

#include "platform/ui/X11Windows.h"
#include "services/toolbar/Toolbar.h"
#include "ui/views/FrameBorderView.h"
#include "ui/views/FrameView.h"

#include <QImage>

#include <algorithm>
#include <optional>
#include <random>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>

#include <gtest/gtest.h>

using namespace orvessa;
using namespace orvessa::test;

namespace {


// What a widget paints, on a transparent ground.
QImage rendered(QWidget& widget) {
    QImage image(widget.size(), QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    widget.render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
    return image;
}

// The pixel at a display-local point (y up).
QRgb at(const QImage& image, double x, double y) { return image.pixel(int(x), int(kDisplay.height - y)); }

class FrameViewTest : public testing::Test {
protected:
    void SetUp() override {
        x11::setCompositorActiveForTesting(true);
        h.launch();
        s().frameRect = RectL(200, 100, 800, 600);
    }
    void TearDown() override { x11::setCompositorActiveForTesting(std::nullopt); }

    AppState& s() { return *h.state; }
    std::unique_ptr<FrameView> makeView(std::optional<RectL> frame, FrameToolbarWindow* toolbarWindow = nullptr) {
        auto view = std::make_unique<FrameView>(kBlue, kDisplay, *AspectRatio::preset("16:9"), kDim, s(), 1, frame,
                                                toolbarWindow, toolbar, h.viewParts);
        h.scheduler.runPending();
        return view;
    }
    DrawingPath line(PointD from, PointD to, DrawMode mode, double width) {
        AnnotationPath path;
        path.moveTo(from);
        path.lineTo(to);
        DrawingPath entry;
        entry.path = std::make_shared<AnnotationPath>(path);
        entry.color = Color{1, 0, 0, 1};
        entry.mode = mode;
        entry.strokeWidth = width;
        return entry;
    }
    void add(FrameView& view, DrawingPath path) {
        view.annotations().zOrder.push_back({AnnotationElement::Kind::drawingPath, path.id});
        view.annotations().drawingPaths.push_back(std::move(path));
    }

    FrameHarness h;
    std::shared_ptr<Toolbar> toolbar = Toolbar::create();
};

} // namespace

TEST_F(FrameViewTest, ItIsBuiltInItsOrder) {
    s().lastDrawModeIndex = 4;
    h.viewParts.take();
    auto view = makeView(RectL(1400, -20, 300, 200));
    // The frame is pulled inside the display.
    EXPECT_EQ(s().frameRect.get(), RectL(1140, 0, 300, 200));
    EXPECT_EQ(h.viewParts.take(),
              (std::vector<std::string>{"makeKeystrokeOverlay", "keystrokes.setIsEnabled", "bindCountdownTimer",
                                        "makeMouseClickPointer", "clicks.setClickColor(0.000000,1.000000)", "clicks.setIsEnabled",
                                        "makeToolbarWindow(0,0,1440,900) on 1", "toolbar.updateFrameRect(1140,0,300,200)",
                                        "toolbar.updateDisplayBounds(0,0,1440,900)"}));
    EXPECT_EQ(toolbar->appState(), &s().toolbarAppState());
    EXPECT_EQ(toolbar->drawingManager.lastDrawMode, DrawMode::line(true)) << "index 4 is the arrow";

    // The callbacks answer the state while the view lives.
    s().showKeystrokes = true;
    s().captureMouseClicks = false;
    EXPECT_TRUE(h.viewParts.keystrokesEnabled());
    EXPECT_FALSE(h.viewParts.clicksEnabled());

    // A toolbar action redraws: the toolbar's window follows the frame once per burst.
    for (int i = 0; i < 3; ++i)
        s().notificationCenter().post(FrameView::toolbarActionTriggered, nullptr, {{"object", ToolbarAction(ToolbarAction::Kind::undo)}});
    s().frameRect = RectL(10, 20, 300, 200);
    h.scheduler.runPending();
    EXPECT_EQ(h.viewParts.take(), (std::vector<std::string>{"toolbar.updateFrameRect(10,20,300,200)"}));

    view.reset();
    EXPECT_FALSE(h.viewParts.keystrokesEnabled()) << "false once the view is gone";
    s().notificationCenter().post(FrameView::toolbarActionTriggered, nullptr, {{"object", ToolbarAction(ToolbarAction::Kind::undo)}});
    h.scheduler.runPending();
    EXPECT_TRUE(h.viewParts.take().empty());
}

TEST_F(FrameViewTest, WithoutAFrameItUsesTheDefaultAndAGivenToolbarWindow) {
    RecordingViewParts::ToolbarWindow window(h.viewParts.log);
    h.viewParts.take();
    auto view = makeView(std::nullopt, &window);
    EXPECT_FALSE(s().frameRect.get());
    EXPECT_EQ(view->calculateFrameRect(), RectL(0, 45, 1440, 810));
    const auto log = h.viewParts.take();
    EXPECT_EQ(std::count(log.begin(), log.end(), "makeToolbarWindow(0,0,1440,900) on 1"), 0);
    EXPECT_EQ(log.back(), "toolbar.updateDisplayBounds(0,0,1440,900)");
}

TEST_F(FrameViewTest, TheDimmingLiesOutsideTheFrameOnly) {
    auto view = makeView(RectL(200, 100, 800, 600));
    QImage image = rendered(*view);
    EXPECT_EQ(qAlpha(at(image, 100, 50)), 102) << "black at 0.4 outside";
    EXPECT_EQ(qAlpha(at(image, 1100, 800)), 102);
    EXPECT_EQ(qAlpha(at(image, 600, 400)), 0) << "nothing inside";
    EXPECT_EQ(qAlpha(at(image, 201, 101)), 0);

    view->overlayColor = Color{0, 0, 0, 0}; // the focus overlay off
    image = rendered(*view);
    EXPECT_EQ(qAlpha(at(image, 100, 50)), 0);

    // Without a compositing manager nothing would blend: no dimming, and the view reports what it
    // painted for the window's shape.
    view->overlayColor = kDim;
    std::vector<QRect> painted{QRect(1, 1, 1, 1)};
    view->setUnblendedShapeHandler([&](const std::vector<QRect>& rects) { painted = rects; });
    image = rendered(*view);
    EXPECT_EQ(qAlpha(at(image, 100, 50)), 0);
    EXPECT_TRUE(painted.empty()) << "nothing painted, nothing shown";
}

// Rectangles as the X server takes a y-x banded shape: within `bounds`, each band's rectangles of one
// height, apart and in order, the bands below one another.
void expectBanded(const std::vector<QRect>& rects, const QRect& bounds) {
    for (std::size_t i = 0; i < rects.size(); ++i) {
        const QRect& r = rects[i];
        ASSERT_TRUE(bounds.contains(r)) << i;
        if (i == 0) continue;
        const QRect& before = rects[i - 1];
        if (before.top() == r.top()) {
            EXPECT_EQ(before.height(), r.height()) << i << ": one band, one height";
            EXPECT_LT(before.right() + 1, r.left()) << i << ": apart and in order";
        } else {
            EXPECT_LE(before.bottom() + 1, r.top()) << i << ": bands below one another";
        }
    }
}

// The shape of an unblended window: every pixel within 2 of a painted one (alpha above 0), nothing
// else, as y-x banded rectangles (the X server refuses any other order).
TEST(PaintedRectangles, CoverWhatIsPaintedGrownBy2AsBands) {
    std::mt19937 random(7);
    for (int round = 0; round < 40; ++round) {
        QImage image(37 + round % 5, 23, QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::transparent);
        const int marks = round % 8 == 0 ? 0 : 1 + int(random() % 12);
        for (int k = 0; k < marks; ++k) {
            const int x = int(random() % unsigned(image.width())), y = int(random() % unsigned(image.height()));
            const int run = int(random() % 9);
            for (int i = 0; i <= run && x + i < image.width(); ++i) image.setPixel(x + i, y, qRgba(0, 0, 0, 1 + int(random() % 255)));
        }
        if (round == 1) image.setPixel(image.width() - 1, 0, qRgba(9, 9, 9, 9)); // the corners and the edges clip the growth
        if (round == 2) image.setPixel(0, image.height() - 1, qRgba(9, 9, 9, 9));

        std::vector<int> covered(std::size_t(image.width() * image.height()), 0);
        const std::vector<QRect> rects = paintedRectangles(image, 2);
        expectBanded(rects, image.rect());
        for (const QRect& r : rects)
            for (int y = r.top(); y <= r.bottom(); ++y)
                for (int x = r.left(); x <= r.right(); ++x) ++covered[std::size_t(y * image.width() + x)];
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x) {
                bool near = false;
                for (int v = std::max(0, y - 2); v <= std::min(image.height() - 1, y + 2); ++v)
                    for (int u = std::max(0, x - 2); u <= std::min(image.width() - 1, x + 2); ++u) near |= qAlpha(image.pixel(u, v)) > 0;
                ASSERT_EQ(covered[std::size_t(y * image.width() + x)], near ? 1 : 0) << round << " at " << x << "," << y;
            }
    }
}

// Without a compositor a pixel shows as it is: a faint one nearly black. So each shows opaque in its
// own colour (never darkened by its alpha), or not at all when fainter than kShownAlpha.
TEST(ShowOpaque, ShowsEachPixelInItsOwnColourOrNotAtAll) {
    const struct {
        QRgb painted, shown;
    } cases[] = {
        {0x00000000, 0x00000000},
        {qPremultiply(qRgba(255, 0, 0, kShownAlpha - 1)), 0x00000000}, // an edge's faintest pixels
        {qPremultiply(qRgba(255, 0, 0, kShownAlpha)), 0xFFFF0000},
        {qPremultiply(qRgba(255, 0, 0, 128)), 0xFFFF0000},
        {qPremultiply(qRgba(255, 255, 0, 89)), 0xFFFFFF00}, // a highlight
        {qPremultiply(qRgba(40, 120, 200, 200)), 0xFF2878C8},
        {0xFF123456, 0xFF123456},
        {qPremultiply(qRgba(0, 0, 0, 140)), 0xFF000000}, // a shade is black
    };
    QImage painting(int(std::size(cases)), 2, QImage::Format_ARGB32_Premultiplied);
    painting.fill(0xFF00FF00);
    for (int i = 0; i < int(std::size(cases)); ++i) painting.setPixel(i, 0, cases[i].painted);
    QImage shown(painting.size(), painting.format());
    shown.fill(0x12345678);
    showOpaque(painting, shown, QRect(0, 0, painting.width(), 1));
    for (int i = 0; i < int(std::size(cases)); ++i) {
        const QRgb got = shown.pixel(i, 0), want = cases[i].shown;
        EXPECT_EQ(qAlpha(got), qAlpha(want)) << i;
        if (!qAlpha(want)) continue;
        EXPECT_TRUE(std::abs(qRed(got) - qRed(want)) <= 2 && std::abs(qGreen(got) - qGreen(want)) <= 2 &&
                    std::abs(qBlue(got) - qBlue(want)) <= 2)
            << i << ": " << std::hex << got;
    }
    EXPECT_EQ(shown.pixel(0, 1), 0x12345678u) << "only the rectangle";
}

// A redraw without a compositor reports where it changed, and the shape of all that is shown
// then, though only the changed rows were looked at again: painted afresh, painted again only where
// the caller says it may have changed (the old and the new discs), and with the shape handed on in
// bands of rows (as while the frame moves), which cover the exact shape and give way to it on asking.
TEST(UnblendedCanvas, ReportsWhatChangedAndTheWholeShape) {
    qtApplication();
    QWidget widget;
    widget.resize(240, 160);
    auto painting = [](std::vector<QRectF> discs) {
        return [discs](QPainter& painter) {
            painter.setRenderHint(QPainter::Antialiasing);
            for (const QRectF& disc : discs) {
                QPainterPath path;
                path.addEllipse(disc);
                painter.fillPath(path, Qt::red);
            }
        };
    };
    const std::vector<std::vector<QRectF>> redraws{
        {{20, 20, 30, 30}, {150, 90, 40, 50}},
        {{20, 20, 30, 30}, {150, 90, 40, 50}, {70, 10, 12, 12}}, // one more
        {{20, 20, 30, 30}, {156, 95, 40, 50}},                   // one moved, one gone
        {{20, 20, 30, 30}, {156, 95, 40, 50}},                   // nothing changed
        {},
    };
    enum class Way { afresh, dirtyOnly, inBands };
    for (Way way : {Way::afresh, Way::dirtyOnly, Way::inBands}) {
        UnblendedCanvas canvas;
        std::vector<QRect> shape;
        auto keep = [&](const std::vector<QRect>& rects) { shape = rects; };
        for (std::size_t k = 0; k < redraws.size(); ++k) {
            SCOPED_TRACE(testing::Message() << "way " << int(way) << ", redraw " << k);
            QImage expected(widget.size(), QImage::Format_ARGB32_Premultiplied);
            expected.fill(Qt::transparent);
            {
                QPainter painter(&expected);
                painting(redraws[k])(painter);
            }
            QImage opaque(expected.size(), expected.format());
            showOpaque(expected, opaque, expected.rect());
            const std::vector<QRect> exact = paintedRectangles(opaque, 0);
            const std::vector<QRect> last = shape;
            std::optional<QRegion> dirty;
            if (way == Way::dirtyOnly && k > 0) {
                QRegion around;
                for (const auto* discs : {&redraws[k - 1], &redraws[k]})
                    for (const QRectF& disc : *discs) around += disc.toAlignedRect().adjusted(-1, -1, 1, 1);
                dirty = around;
            }
            const QRegion changed = canvas.render(widget, painting(redraws[k]), keep, dirty, way == Way::inBands ? 4 : 1);

            QImage shown(widget.size(), QImage::Format_ARGB32_Premultiplied);
            shown.fill(Qt::green);
            {
                QPainter painter(&shown);
                canvas.show(painter);
            }
            EXPECT_EQ(shown, opaque) << "the painting as painted afresh, shown opaque";
            EXPECT_EQ(canvas.painting(), expected);
            if (way == Way::inBands) {
                expectBanded(shape, widget.rect());
                QRegion coarse, near;
                for (const QRect& r : shape) coarse += r;
                for (const QRect& r : exact) near += r.adjusted(0, -3, 0, 3);
                QRegion exactRegion;
                for (const QRect& r : exact) exactRegion += r;
                EXPECT_TRUE(exactRegion.subtracted(coarse).isEmpty()) << "covers the exact shape";
                EXPECT_TRUE(coarse.subtracted(near).isEmpty()) << "within a band of it";
                if (k != 3) canvas.reshape(keep);
            }
            EXPECT_EQ(shape, exact);
            if (k == 3) {
                EXPECT_TRUE(changed.isEmpty());
                EXPECT_EQ(shape, last) << "not handed again";
            }
            if (k == 2) {
                EXPECT_TRUE(changed.contains(QRect(150, 90, 46, 55))) << "where it was and where it is";
                EXPECT_TRUE(changed.contains(QRect(70, 10, 12, 12)));
                EXPECT_FALSE(changed.intersects(QRect(20, 20, 30, 30)));
            }
        }
    }
}

TEST_F(FrameViewTest, AnnotationsShowOnlyWhileAToolIsSelected) {
    auto view = makeView(RectL(200, 100, 800, 600));
    view->overlayColor = Color{0, 0, 0, 0};
    add(*view, line({300, 300}, {500, 300}, DrawMode::freehand(), 4));
    EXPECT_EQ(qAlpha(at(rendered(*view), 400, 300)), 0) << "hidden, though it exists";
    toolbar->drawingManager.currentDrawMode = DrawMode::hand();
    const QRgb pixel = at(rendered(*view), 400, 300);
    EXPECT_EQ(qAlpha(pixel), 255);
    EXPECT_EQ(qRed(pixel), 255);
}

TEST_F(FrameViewTest, AHighlightIs9PointsWideAtAlpha035) {
    auto view = makeView(RectL(200, 100, 800, 600));
    view->overlayColor = Color{0, 0, 0, 0};
    toolbar->drawingManager.currentDrawMode = DrawMode::freehand();
    // Width index 1 (2 points); centred on a row boundary of the widget, y = 900 - 500.5.
    add(*view, line({300, 399.5}, {600, 399.5}, DrawMode::highlight(), Toolbar::strokeWidthForIndex(1)));
    const QImage image = rendered(*view);
    int covered = 0;
    for (int y = 490; y < 512; ++y) {
        const int alpha = qAlpha(image.pixel(450, y));
        if (alpha == 0) continue;
        ++covered;
        EXPECT_NEAR(alpha, 89, 1) << "row " << y;
    }
    EXPECT_EQ(covered, 9);
}

// What was drawn once is kept between redraws; every change of what it shows shows at the next one,
// and the stroke in progress keeps its place between the stored annotations.
TEST_F(FrameViewTest, RedrawsShowEveryChangeAndTheStrokeBetweenPathsAndBadges) {
    auto view = makeView(RectL(200, 100, 800, 600));
    view->overlayColor = Color{0, 0, 0, 0};
    toolbar->drawingManager.currentDrawMode = DrawMode::freehand();
    add(*view, line({300, 300}, {500, 300}, DrawMode::freehand(), 8));
    NumberAnnotation badge;
    badge.position = {700, 300};
    badge.color = Color{0, 1, 0, 1};
    view->annotations().zOrder.push_back({AnnotationElement::Kind::number, badge.id});
    view->annotations().numberAnnotations.push_back(badge);
    FrameAnnotations& a = view->annotations();
    auto rgb = [&](double x, double y) { return at(rendered(*view), x, y) & 0xFFFFFF; };
    ASSERT_EQ(rgb(400, 300), 0xFF0000u);
    ASSERT_EQ(rgb(690, 300), 0x00FF00u);

    a.drawingPaths[0].color = Color{0, 0, 1, 1};
    EXPECT_EQ(rgb(400, 300), 0x0000FFu) << "the same path in another colour";
    a.drawingPaths[0].path = line({300, 400}, {500, 400}, DrawMode::freehand(), 8).path;
    EXPECT_EQ(qAlpha(at(rendered(*view), 400, 300)), 0) << "a path moved is gone from where it was";
    EXPECT_EQ(rgb(400, 400), 0x0000FFu);
    a.numberAnnotations[0].position = {700, 500};
    EXPECT_EQ(qAlpha(at(rendered(*view), 690, 300)), 0) << "so is a badge";
    EXPECT_EQ(rgb(690, 500), 0x00FF00u);

    // A stroke (red, the drawing colour) from the path to the badge: above the path, below the badge.
    a.numberAnnotations[0].position = {600, 400};
    s().drawingColor = Color{1, 0, 0, 1};
    AnnotationPath stroke;
    stroke.moveTo({450, 400});
    stroke.lineTo({650, 400});
    a.currentDrawingPath = stroke;
    EXPECT_EQ(rgb(470, 400), 0xFF0000u) << "over the path";
    EXPECT_EQ(rgb(590, 400), 0x00FF00u) << "under the badge";
    a.currentDrawingPath.reset();
    EXPECT_EQ(rgb(470, 400), 0x0000FFu);
}

// A frame drag makes every annotation anew where it moved: what was drawn before may be shown moved,
// but only where that looks exactly like drawing the annotations there afresh.
TEST_F(FrameViewTest, MovedAnnotationsShowAsIfDrawnAfresh) {
    struct Case {
        const char* what;
        double dx, dy;
        bool firstPathOnly;
        double textX = 800;
    };
    const Case cases[] = {
        {"all moved by whole points", 30, -20, false},
        {"all moved back from beyond the display's edge", -260, 0, false, 1300},
        {"all moved by half a point", 0.5, 0, false},
        {"one path moved, the rest not", 30, 0, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto view = makeView(RectL(200, 100, 1100, 600));
        view->overlayColor = Color{0, 0, 0, 0};
        toolbar->drawingManager.currentDrawMode = DrawMode::freehand();
        add(*view, line({300, 300}, {500, 350}, DrawMode::freehand(), 8));
        add(*view, line({600, 200}, {700, 450}, DrawMode::highlight(), 4));
        TextAnnotation text;
        text.text = "A text that may run past the display's edge";
        text.position = {c.textX, 600};
        text.color = Color{0, 0, 1, 1};
        view->annotations().zOrder.push_back({AnnotationElement::Kind::text, text.id});
        view->annotations().textAnnotations.push_back(text);
        NumberAnnotation badge;
        badge.position = {900, 250};
        view->annotations().zOrder.push_back({AnnotationElement::Kind::number, badge.id});
        view->annotations().numberAnnotations.push_back(badge);
        rendered(*view);

        // Each one made anew, as the frame drag rebuilds them.
        FrameAnnotations& a = view->annotations();
        auto moved = [&](PointD p) { return PointD{p.x + c.dx, p.y + c.dy}; };
        for (std::size_t i = 0; i < a.drawingPaths.size(); ++i) {
            if (c.firstPathOnly && i > 0) break;
            AnnotationPath path;
            for (const auto& element : a.drawingPaths[i].path->elements()) {
                if (element.type == AnnotationPath::Element::Type::move) path.moveTo(moved(element.points[0]));
                else path.lineTo(moved(element.points[0]));
            }
            a.drawingPaths[i].path = std::make_shared<AnnotationPath>(path);
        }
        if (!c.firstPathOnly) {
            a.textAnnotations[0].position = moved(a.textAnnotations[0].position);
            a.numberAnnotations[0].position = moved(a.numberAnnotations[0].position);
        }
        const QImage shown = rendered(*view);

        auto fresh = makeView(RectL(200, 100, 1100, 600));
        fresh->overlayColor = Color{0, 0, 0, 0};
        fresh->annotations() = view->annotations();
        const QImage expected = rendered(*fresh);
        int differing = 0;
        for (int y = 0; y < shown.height(); ++y)
            for (int x = 0; x < shown.width(); ++x) {
                const QRgb p = shown.pixel(x, y), q = expected.pixel(x, y);
                differing += std::abs(qAlpha(p) - qAlpha(q)) > 2 || std::abs(qRed(p) - qRed(q)) > 2 || std::abs(qBlue(p) - qBlue(q)) > 2;
            }
        EXPECT_EQ(differing, 0);
    }
}

TEST_F(FrameViewTest, ItTakesTheMouseInsideTheFrameOnlyWithAToolOrAGesture) {
    auto view = makeView(RectL(200, 100, 800, 600));
    EXPECT_TRUE(view->inputRegion().isEmpty());
    EXPECT_FALSE(view->hitTest({600, 400}));
    toolbar->drawingManager.currentDrawMode = DrawMode::freehand();
    // The inner frame in the widget's coordinates: (203, 900 - 697, 794, 594).
    EXPECT_EQ(view->inputRegion(), QRegion(203, 203, 794, 594));
    EXPECT_TRUE(view->hitTest({600, 400}));
    toolbar->drawingManager.currentDrawMode.reset();
    view->annotations().isDraggingText = true;
    EXPECT_EQ(view->inputRegion(), QRegion(203, 203, 794, 594));
}

TEST_F(FrameViewTest, TheBorderOutlinesTheFrameAndTakesOnlyItsBands) {
    auto view = makeView(RectL(200, 100, 800, 600));
    s().frameOpacity = 0.5;
    FrameBorderView border(kBlue, s(), kDisplay, *AspectRatio::preset("16:9"), view.get());
    border.updateFrameRect(RectL(200, 100, 800, 600));
    const QImage image = rendered(border);
    // The 1.3-point line on the left side, halfway up, at the frame's opacity.
    int strongest = 0;
    QRgb pixel = 0;
    for (int x = 198; x <= 202; ++x)
        if (qAlpha(image.pixel(x, 300)) > strongest) {
            strongest = qAlpha(image.pixel(x, 300));
            pixel = image.pixel(x, 300);
        }
    EXPECT_GT(strongest, 40);
    EXPECT_LE(strongest, 128);
    EXPECT_EQ(qRed(pixel), 0);
    EXPECT_EQ(qGreen(pixel), 0);
    EXPECT_GT(qBlue(pixel), 0);
    EXPECT_EQ(qAlpha(image.pixel(600, 400)), 0);

    // The left side's handle grows while the pointer is on its band.
    auto handleWidth = [&] {
        const QImage shown = rendered(border);
        int width = 0;
        for (int x = 185; x < 215; ++x) width += qAlpha(shown.pixel(x, 500)) > 0;
        return width;
    };
    const int small = handleWidth();
    border.mouseMoved({205, 400}, false);
    EXPECT_EQ(border.hoveredEdge(), FrameEdge::left);
    EXPECT_GT(handleWidth(), small);
    border.mouseMoved({600, 400}, false);
    EXPECT_EQ(border.hoveredEdge(), FrameEdge::none);

    QRegion bands;
    for (const RectL& band : edgeBands(RectL(200, 100, 800, 600)))
        bands += QRect(int(band.x), int(900 - band.maxY()), int(band.width), int(band.height));
    EXPECT_EQ(border.inputRegion(), bands);
    FrameBorderView fullScreen(kBlue, s(), kDisplay, *AspectRatio::preset("Full Screen"), view.get());
    fullScreen.updateFrameRect(kDisplay);
    EXPECT_TRUE(fullScreen.inputRegion().isEmpty());
    fullScreen.mouseMoved({2, 450}, false);
    EXPECT_EQ(fullScreen.hoveredEdge(), FrameEdge::none) << "Full Screen takes no clicks";
}

TEST_F(FrameViewTest, AltIsWatchedWhileThePointerRestsOnACornerOrAltIsHeld) {
    Qt::KeyboardModifiers modifiers;
    ModifierWatch::setQueryForTesting([&] { return modifiers; });
    auto view = makeView(RectL(200, 100, 800, 600));
    FrameBorderView border(kBlue, s(), kDisplay, *AspectRatio::preset("16:9"), view.get());
    border.updateFrameRect(RectL(200, 100, 800, 600));
    border.mouseMoved({205, 695}, false);
    ASSERT_EQ(border.hoveredEdge(), FrameEdge::topLeft);
    EXPECT_EQ(border.cursor().shape(), Qt::OpenHandCursor);
    modifiers = Qt::AltModifier;
    h.scheduler.advance(0.05);
    EXPECT_TRUE(border.isOptionKeyPressed());
    modifiers = {};
    h.scheduler.advance(0.05);
    EXPECT_FALSE(border.isOptionKeyPressed());
    // Off the corner the watch stops.
    border.mouseMoved({600, 400}, false);
    modifiers = Qt::AltModifier;
    h.scheduler.advance(0.2);
    EXPECT_FALSE(border.isOptionKeyPressed());
    // Alt held as the pointer leaves the corner (a drag with Alt takes it away): letting Alt go is
    // seen all the same, by the corners and the frame view, and then the watch stops.
    border.mouseMoved({205, 695}, true);
    EXPECT_EQ(border.cursor().shape(), Qt::CrossCursor);
    border.mouseExited();
    modifiers = {};
    h.scheduler.advance(0.05);
    EXPECT_FALSE(border.isOptionKeyPressed());
    EXPECT_FALSE(view->isOptionKeyPressed);
    modifiers = Qt::AltModifier;
    h.scheduler.advance(0.2);
    EXPECT_FALSE(border.isOptionKeyPressed());
    // With the frame locked every band shows the lock.
    s().lockFrame = true;
    border.mouseMoved({205, 400}, false);
    EXPECT_EQ(border.cursor().shape(), Qt::BitmapCursor);
    ModifierWatch::setQueryForTesting({});
}

TEST_F(FrameViewTest, CursorImagesAreCachedByWhatTheyShow) {
    auto view = makeView(RectL(200, 100, 800, 600));
    toolbar->currentStrokeWidthIndex = 0;
    const QCursor dot = view->drawingDotCursor(false);
    EXPECT_EQ(dot.pixmap().size(), QSize(10, 10));
    EXPECT_EQ(dot.hotSpot(), QPoint(5, 5));
    EXPECT_EQ(view->drawingDotCursor(false).pixmap().cacheKey(), dot.pixmap().cacheKey()) << "kept";
    toolbar->currentStrokeWidthIndex = 4;
    EXPECT_EQ(view->drawingDotCursor(true).pixmap().size(), QSize(60, 60));
    const qint64 highlight = view->drawingDotCursor(true).pixmap().cacheKey();
    s().drawingColor = Color{0, 1, 0, 1};
    EXPECT_NE(view->drawingDotCursor(true).pixmap().cacheKey(), highlight) << "a new colour, a new dot";

    view->annotations().numberCounter = 3;
    const QCursor badge = view->numberCursor();
    EXPECT_EQ(badge.pixmap().size(), QSize(28, 28));
    EXPECT_EQ(badge.hotSpot(), QPoint(14, 14));
    EXPECT_EQ(view->numberCursor().pixmap().cacheKey(), badge.pixmap().cacheKey());
    view->annotations().numberCounter = 4;
    EXPECT_NE(view->numberCursor().pixmap().cacheKey(), badge.pixmap().cacheKey());

    for (const QCursor* cursor : {&FrameView::lockCursor(), &FrameView::editCursor()}) {
        EXPECT_EQ(cursor->pixmap().size(), QSize(20, 20));
        EXPECT_EQ(cursor->hotSpot(), QPoint(10, 10));
        const QImage image = cursor->pixmap().toImage();
        int white = 0;
        for (int y = 0; y < 20; ++y)
            for (int x = 0; x < 20; ++x) white += qAlpha(image.pixel(x, y)) > 200 && qRed(image.pixel(x, y)) > 200;
        EXPECT_GT(white, 10) << "the symbol is drawn";
    }
    EXPECT_EQ(&FrameView::lockCursor(), &FrameView::lockCursor());
}
