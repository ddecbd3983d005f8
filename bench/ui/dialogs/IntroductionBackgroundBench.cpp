// The introduction's background at 600 x 700: one composed frame (the ten layers, the circles only
// scaled), and an accent change (the six circles blurred anew, then a frame). The reference, in the
// same run: one smoothly scaled draw of a window-sized picture, as any full repaint costs. Qt's
// offscreen platform: no X server needed.
#include "ui/dialogs/IntroductionBackground.h"

#include <QApplication>
#include <QPainter>

#include <benchmark/benchmark.h>

#include <cstdlib>

using namespace orvessa;

namespace {

const IntroductionBackground::Look kLook{QColor(0xF6, 0xF6, 0xF6), QColor(0x00, 0x7A, 0xFF), false};

void frame(benchmark::State& state) {
    IntroductionBackground background;
    QImage target(600, 700, QImage::Format_ARGB32_Premultiplied);
    background.render(target, 0, kLook);
    double seconds = 0;
    for (auto _ : state) {
        seconds += 1.0 / 30;
        background.render(target, seconds, kLook);
        benchmark::DoNotOptimize(target.constBits());
    }
}

void accentChange(benchmark::State& state) {
    IntroductionBackground background;
    QImage target(600, 700, QImage::Format_ARGB32_Premultiplied);
    int turn = 0;
    for (auto _ : state) {
        IntroductionBackground::Look look = kLook;
        look.accent = QColor::fromHsv((turn++ * 37) % 360, 200, 230);
        background.render(target, 1.0, look);
        benchmark::DoNotOptimize(target.constBits());
    }
}

void referenceScaledWindowDraw(benchmark::State& state) {
    QImage source(620, 720, QImage::Format_ARGB32_Premultiplied);
    source.fill(QColor(0x80, 0x90, 0xA0, 0xFF));
    QImage target(600, 700, QImage::Format_ARGB32_Premultiplied);
    for (auto _ : state) {
        QPainter painter(&target);
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        painter.drawImage(QRectF(0, 0, 600, 700), source);
        painter.end();
        benchmark::DoNotOptimize(target.constBits());
    }
}

} // namespace

BENCHMARK(frame)->Unit(benchmark::kMillisecond);
BENCHMARK(accentChange)->Unit(benchmark::kMillisecond);
BENCHMARK(referenceScaledWindowDraw)->Unit(benchmark::kMillisecond);

int main(int argc, char** argv) {
    setenv("QT_QPA_PLATFORM", "offscreen", 1);
    QApplication application(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
