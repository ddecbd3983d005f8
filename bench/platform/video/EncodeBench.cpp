// Encoding cost per camera frame: BGRA (conversion included) or YUV input, H.264 High and HEVC.
// Process CPU time, so encoder worker threads count too.
#include "platform/video/ColorConversion.h"
#include "platform/video/CompressionSession.h"

#include "support/VideoCheck.h"

#include <benchmark/benchmark.h>

#include <vector>

using namespace orvessa;

namespace {
void encode(benchmark::State& state, VideoCodec codec, bool yuvInput) {
    const int width = static_cast<int>(state.range(0)), height = static_cast<int>(state.range(1));
    const std::int64_t bitRate = std::clamp<std::int64_t>(std::int64_t(width) * height * 30 / 4, 2'000'000, 60'000'000);
    int status = 0;
    auto session = CompressionSession::create(codec, {width, height, 30, bitRate, bitRate / 8, 60}, {true, [] { return false; }}, status);
    if (!session) {
        state.SkipWithError("encoder unavailable");
        return;
    }
    // Moving content, so every frame carries real work.
    std::vector<PixelBufferRef> frames;
    ColorConverter converter;
    for (int i = 0; i < 30; ++i) {
        auto bgra = test::testPattern(width, height, i * 5);
        if (yuvInput) {
            auto yuv = PixelBuffer::create(width, height, PixelFormat::yuv420p);
            converter.convert(*bgra, *yuv);
            frames.push_back(yuv);
        } else {
            frames.push_back(bgra);
        }
    }
    std::size_t bytes = 0, index = 0;
    for (auto _ : state) {
        session->encodeFrame(*frames[index++ % frames.size()], 0, false,
                             [&](const EncodedSample& sample) { bytes += sample.data.size(); });
    }
    state.counters["bytes/frame"] = benchmark::Counter(double(bytes) / double(state.iterations()));
}
} // namespace

#define ENCODE_BENCH(name, codec, yuv)                                                                                       \
    BENCHMARK_CAPTURE(encode, name, codec, yuv)                                                                             \
        ->Args({1280, 720})                                                                                                  \
        ->Args({1920, 1080})                                                                                                 \
        ->Unit(benchmark::kMillisecond)                                                                                      \
        ->MeasureProcessCPUTime()                                                                                            \
        ->Repetitions(5)                                                                                                     \
        ->ReportAggregatesOnly(true);
ENCODE_BENCH(h264_from_bgra, VideoCodec::h264, false)
ENCODE_BENCH(h264_from_yuv, VideoCodec::h264, true)
ENCODE_BENCH(hevc_x265_from_bgra, VideoCodec::hevc, false)
ENCODE_BENCH(hevc_x265_from_yuv, VideoCodec::hevc, true)

BENCHMARK_MAIN();
