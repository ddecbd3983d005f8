// One redraw of the frame overlay over a 1920 x 1080 display with 200 annotations shown (a drawing
// tool selected), flushed to the X server and waited for: what every redraw during a stroke or a
// frame drag costs (up to 30 a second). Measured blended (a compositing manager runs) with the
// stored annotations unchanged and the stroke in progress a point longer each time, and with the
// frame moved a point and all annotations made anew where it went (a frame drag); unblended (the
// window's bounding shape taken from what was painted) in both cases, and there with the picture
// the capture gets; with the spotlight on and moved a point each time, blended and unblended (its
// ring shown, its shade handed to the capture), and so the laser unblended; and the painting
// alone, into an image. Starts its own Xvfb.
#include "support/XServer.h"
#include "ui/pointers/PresenterParts.h"
#include "ui/views/FrameHarness.h"

#include "platform/ui/X11Windows.h"
#include "services/toolbar/Toolbar.h"
#include "ui/views/FrameView.h"
#include "ui/windows/FrameOverlay.h"
#include "ui/windows/OverrideRedirectWindow.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QEvent>
#include <QImage>
#include <QPainter>

#include <cmath>
#include <cstdlib>
#include <memory>

using namespace orvessa;
using namespace orvessa::test;

namespace {

DisplaySnapshot oneDisplay() {
    orvessa::Display display{1, "screen", RectR(0, 0, 1920, 1080), RectG(0, 0, 1920, 1080), {1920, 1080}};
    return {{display}, 1, 1.0};
}

// 120 freehand strokes of 60 points, 20 highlights, 20 arrows, 20 texts of two lines and 20 badges,
// spread over the frame.
void annotate(FrameView& view) {
    FrameAnnotations& a = view.annotations();
    const RectL frame = view.calculateFrameRect();
    auto spot = [&](int k) {
        return PointD{frame.x + 40 + std::fmod(k * 173.0, frame.width - 200), frame.y + 40 + std::fmod(k * 97.0, frame.height - 120)};
    };
    for (int k = 0; k < 160; ++k) {
        AnnotationPath path;
        const PointD start = spot(k);
        path.moveTo(start);
        const bool arrow = k >= 140;
        const int points = arrow ? 1 : 60;
        for (int i = 1; i <= points; ++i)
            path.lineTo({start.x + i * (arrow ? 150.0 : 3.0), start.y + (arrow ? 60.0 : 25 * std::sin(i / 6.0))});
        DrawingPath entry;
        entry.path = std::make_shared<AnnotationPath>(path);
        entry.color = Color{1, 0.2, 0.1, 1};
        entry.mode = arrow ? DrawMode::line(true) : k >= 120 ? DrawMode::highlight() : DrawMode::freehand();
        entry.strokeWidth = 4;
        a.zOrder.push_back({AnnotationElement::Kind::drawingPath, entry.id});
        a.drawingPaths.push_back(std::move(entry));
    }
    for (int k = 0; k < 20; ++k) {
        TextAnnotation text;
        text.text = "Look here\nand there ";
        text.text += std::to_string(k);
        text.position = spot(200 + k);
        a.zOrder.push_back({AnnotationElement::Kind::text, text.id});
        a.textAnnotations.push_back(std::move(text));
        NumberAnnotation badge;
        badge.number = k + 1;
        badge.position = spot(300 + k);
        a.zOrder.push_back({AnnotationElement::Kind::number, badge.id});
        a.numberAnnotations.push_back(std::move(badge));
    }
}

class Scene {
public:
    explicit Scene(bool blended) {
        x11::setCompositorActiveForTesting(blended);
        h_.viewParts.realPointers = &pointers_;
        h_.launch();
        h_.store->setBool("FrameHintShown", true);
        AppState& s = *h_.state;
        s.frameRect = RectL(200, 100, 1520, 880);
        s.showOverlay = true;
        s.createFrameOverlay();
        overlay_ = h_.parts.frameOverlay();
        s.toolbar->drawingManager.currentDrawMode = DrawMode::freehand();
        annotate(*overlay_->frameView());
        overlay_->frameView()->installEventFilter(&paints_);
        processEventsUntil([&] { return overlay_->window()->isVisible() && paints_.count > 0; });
        // The server has done what the setup asked of it (the windows' first shapes, which take it
        // long) and the view has painted what followed, before any timing starts.
        xcb_connection_t* c = x11::connection();
        for (int i = 0; i < 2; ++i) {
            processEventsUntil([] { return false; }, std::chrono::milliseconds(300));
            std::free(xcb_get_input_focus_reply(c, xcb_get_input_focus(c), nullptr));
        }
    }
    ~Scene() { x11::setCompositorActiveForTesting(std::nullopt); }

    // A redraw as the view asks for one (from a stroke's or a drag's mouse event): painted,
    // flushed to the X server and done there. False when nothing was painted.
    bool repaint() {
        FrameView& view = *overlay_->frameView();
        const int before = paints_.count;
        view.setNeedsDisplay();
        for (int i = 0; i < 3; ++i) QCoreApplication::sendPostedEvents(); // the queued redraw, then the window's update
        xcb_connection_t* c = x11::connection();
        std::free(xcb_get_input_focus_reply(c, xcb_get_input_focus(c), nullptr));
        return paints_.count > before;
    }

    // The stroke in progress one point longer (a new one begun every 300 points), along the top of
    // the frame where no annotation covers it, so that every point shows.
    void extendStroke() {
        FrameAnnotations& a = overlay_->frameView()->annotations();
        const PointD point{400 + 2.0 * (strokePoints_ % 300), 955 + 12 * std::sin(strokePoints_ / 7.0)};
        if (strokePoints_++ % 300 == 0) {
            a.currentDrawingPath = AnnotationPath();
            a.currentDrawingPath->moveTo(point);
        } else {
            a.currentDrawingPath->lineTo(point);
        }
    }

    // The frame moved by a point (back and forth) and every annotation made anew where it moved,
    // as a frame drag rebuilds them.
    void dragFrame() {
        step_ = -step_;
        AppState& s = *h_.state;
        RectL frame = *s.frameRect.get();
        frame.x += step_;
        frame.y += step_;
        s.frameRect = frame;
        FrameAnnotations& a = overlay_->frameView()->annotations();
        auto moved = [&](PointD p) { return PointD{p.x + step_, p.y + step_}; };
        for (DrawingPath& path : a.drawingPaths) {
            AnnotationPath copy;
            for (const auto& element : path.path->elements()) {
                if (element.type == AnnotationPath::Element::Type::move) copy.moveTo(moved(element.points[0]));
                else copy.lineTo(moved(element.points[0]));
            }
            path.path = std::make_shared<AnnotationPath>(copy);
        }
        for (TextAnnotation& text : a.textAnnotations) text.position = moved(text.position);
        for (NumberAnnotation& badge : a.numberAnnotations) badge.position = moved(badge.position);
    }

    // The spotlight or the laser on, and moved a point along the frame each time.
    void moveSpotlight() {
        h_.state->isSpotlightActive = true;
        overlay_->frameView()->spotlightPointer().setMouseLocation(nextPointer());
    }
    void moveLaser() {
        h_.state->isLaserPointerActive = true;
        overlay_->frameView()->laserPointer().setMouseLocation(nextPointer());
    }

    // Painted into an image only: the painting's share.
    void paintOnly(QImage& image) {
        image.fill(Qt::transparent);
        QPainter painter(&image);
        overlay_->frameView()->paint(painter, true);
    }

private:
    PointD nextPointer() {
        step_ = -step_;
        pointer_ = PointD{pointer_.x + 1, pointer_.y + step_};
        return pointer_;
    }
    struct PaintCounter : QObject {
        int count = 0;
        bool eventFilter(QObject*, QEvent* event) override {
            count += event->type() == QEvent::Paint;
            return false;
        }
    };
    FrameHarness h_{oneDisplay()};
    PresenterParts pointers_{h_.displays, nullptr, nullptr};
    FrameOverlay* overlay_ = nullptr;
    PointD pointer_{600, 500};
    PaintCounter paints_;
    double step_ = 1;
    int strokePoints_ = 0;
};

// The one X server of all the benchmarks, ended once they ran.
std::unique_ptr<XServer>& serverInstance() {
    static std::unique_ptr<XServer> instance;
    return instance;
}
XServer& server() {
    if (!serverInstance()) serverInstance() = std::make_unique<XServer>(false, "1920x1080x24");
    return *serverInstance();
}

// Redraws after each `change`.
void repaintOverlay(benchmark::State& state, bool blended, void (Scene::*change)()) {
    server();
    qtApplication();
    Scene scene(blended);
    for (auto _ : state) {
        state.PauseTiming();
        (scene.*change)();
        state.ResumeTiming();
        if (!scene.repaint()) {
            state.SkipWithError("the view did not paint");
            break;
        }
    }
}

void BM_PaintOnly(benchmark::State& state) {
    server();
    qtApplication();
    Scene scene(true);
    QImage image(1920, 1080, QImage::Format_ARGB32_Premultiplied);
    for (auto _ : state) scene.paintOnly(image);
}
void BM_RepaintBlended(benchmark::State& state) { repaintOverlay(state, true, &Scene::extendStroke); }
void BM_RepaintBlendedRebuilt(benchmark::State& state) { repaintOverlay(state, true, &Scene::dragFrame); }
void BM_RepaintUnblended(benchmark::State& state) { repaintOverlay(state, false, &Scene::extendStroke); }
void BM_RepaintUnblendedRebuilt(benchmark::State& state) { repaintOverlay(state, false, &Scene::dragFrame); }
void BM_RepaintBlendedSpotlight(benchmark::State& state) { repaintOverlay(state, true, &Scene::moveSpotlight); }
void BM_RepaintUnblendedSpotlight(benchmark::State& state) { repaintOverlay(state, false, &Scene::moveSpotlight); }
void BM_RepaintUnblendedLaser(benchmark::State& state) { repaintOverlay(state, false, &Scene::moveLaser); }

} // namespace

BENCHMARK(BM_PaintOnly)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2)->Repetitions(9)->ReportAggregatesOnly(true);
BENCHMARK(BM_RepaintBlended)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2)->Repetitions(9)->ReportAggregatesOnly(true);
BENCHMARK(BM_RepaintBlendedRebuilt)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2)->Repetitions(9)->ReportAggregatesOnly(true);
BENCHMARK(BM_RepaintUnblended)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2)->Repetitions(9)->ReportAggregatesOnly(true);
BENCHMARK(BM_RepaintUnblendedRebuilt)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2)->Repetitions(9)->ReportAggregatesOnly(true);
BENCHMARK(BM_RepaintBlendedSpotlight)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2)->Repetitions(9)->ReportAggregatesOnly(true);
BENCHMARK(BM_RepaintUnblendedSpotlight)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2)->Repetitions(9)->ReportAggregatesOnly(true);
BENCHMARK(BM_RepaintUnblendedLaser)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2)->Repetitions(9)->ReportAggregatesOnly(true);

int main(int argc, char** argv) {
    setenv("QT_QPA_PLATFORM", "xcb", 1);
    server();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    serverInstance().reset();
    return 0;
}
