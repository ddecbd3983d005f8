// One paint of the picture-in-picture view at 320 x 180 from a new 1920 x 1080 picture: scaling,
// and with the blurred copy the blur of the scaled picture, into an ARGB image as the window's
// backing store is. Qt's offscreen platform: no X server needed.
#include "platform/display/DisplayList.h"
#include "ui/windows/PipWindow.h"

#include "support/VideoCheck.h"

#include <QApplication>
#include <QPainter>

#include <benchmark/benchmark.h>

#include <cstdlib>

using namespace orvessa;

namespace {
void paint(benchmark::State& state, bool blurred) {
    FakeDisplayList displays(FakeDisplayList::single(1, 1920, 1080, 1));
    PipWindowParameters parameters;
    parameters.width = 320;
    parameters.aspectRatio = 16.0 / 9;
    parameters.displayID = 1;
    PipWindow window(parameters, displays);
    PipContentView& view = window.contentViewRef();
    view.setBlurVisible(blurred);
    QPainterPath region; // a window's worth of blur inside the picture
    region.addRect(40, 30, 160, 100);
    view.setBlurMask(region);
    // New pictures each time, so that nothing is reused from the last paint.
    std::vector<PixelBufferRef> pictures;
    for (int i = 0; i < 8; ++i) pictures.push_back(test::testPattern(1920, 1080, i * 7));
    QImage backing(320, 180, QImage::Format_ARGB32_Premultiplied);
    std::size_t next = 0;
    for (auto _ : state) {
        view.setContents(pictures[next++ % pictures.size()]);
        QPainter painter(&backing);
        view.paint(painter);
    }
}
} // namespace

BENCHMARK_CAPTURE(paint, plain, false)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(paint, withBlurredCopy, true)->Unit(benchmark::kMillisecond);

int main(int argc, char** argv) {
    setenv("QT_QPA_PLATFORM", "offscreen", 1);
    QApplication application(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
