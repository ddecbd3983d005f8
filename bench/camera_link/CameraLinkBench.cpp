// The frame writer's hot paths over real loopback sockets: storing a raw 1080p frame, and serving
// encoded and raw frames to connected clients.
#include "camera_link/LinkTestClient.h"
#include "camera_link/VirtualCameraEncoder.h"
#include "camera_link/VirtualCameraFrameWriter.h"
#include "platform/video/ColorConversion.h"
#include "support/VideoCheck.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstring>
#include <optional>
#include <thread>
#include <vector>

using namespace orvessa;
using test::LinkTestClient;

namespace {

// A serving writer on a port of its own, with `clients` connections counted (idle ones, which no
// idle limit closes).
struct ServingWriter {
    VirtualCameraFrameWriter writer{test::unusedLoopbackPort(), ConnectionLimits{std::chrono::hours(1), std::chrono::hours(1)}};
    std::vector<LinkTestClient> clients;

    explicit ServingWriter(int clientCount) {
        writer.beginFrameServing();
        writer.ensureReady();
        for (int i = 0; i < clientCount; ++i) clients.emplace_back(writer.port());
        while (writer.activeClientCount() < clientCount) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
};

PixelBufferRef frame1080p(std::uint8_t value) {
    auto buffer = PixelBuffer::create(1920, 1080, PixelFormat::bgra);
    std::memset(buffer->baseAddress(), value, buffer->dataSize());
    return buffer;
}

// Hand over one raw 1920×1080 BGRA frame and wait until it is the current frame.
void BM_StoreRawFrame1080p(benchmark::State& state) {
    ServingWriter serving(1);
    const auto frame = frame1080p(0x40);
    for (auto _ : state) {
        serving.writer.enqueuePublish(frame, 30);
        serving.writer.waitUntilPublished();
    }
    state.SetBytesProcessed(std::int64_t(state.iterations()) * 8'294'400);
}
BENCHMARK(BM_StoreRawFrame1080p)->Unit(benchmark::kMillisecond)->UseRealTime();

// The whole publish path with the encoder: a picture handed in until its encoded frame is the
// current frame (wall time: the latency the path adds), moving content, one client connected.
void BM_PublishEncodedFrame(benchmark::State& state) {
    const int width = static_cast<int>(state.range(0)), height = static_cast<int>(state.range(1));
    const bool yuvInput = state.range(2) != 0;
    ServingWriter serving(1);
    serving.writer.setEncoder(std::make_unique<VirtualCameraEncoder>(serving.writer, EncoderEnvironment{false, [] { return false; }}));
    std::vector<PixelBufferRef> frames;
    ColorConverter converter;
    for (int i = 0; i < 30; ++i) {
        auto bgra = test::testPattern(width, height, i * 5);
        if (!yuvInput) {
            frames.push_back(bgra);
            continue;
        }
        auto yuv = PixelBuffer::create(width, height, PixelFormat::yuv420p);
        converter.convert(*bgra, *yuv);
        frames.push_back(yuv);
    }
    std::size_t index = 0;
    for (auto _ : state) {
        serving.writer.enqueuePublish(frames[index++ % frames.size()], 30);
        serving.writer.waitUntilPublished();
    }
}
BENCHMARK(BM_PublishEncodedFrame)
    ->ArgNames({"w", "h", "yuv"})
    ->Args({1280, 720, 0})
    ->Args({1920, 1080, 0})
    ->Args({1920, 1080, 1})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Repetitions(5)
    ->ReportAggregatesOnly(true);

// Store one encoded frame (50 kB, the size of a 1080p frame at about 15 Mbit/s) and have every
// client request it and read it whole.
void BM_ServeEncodedFrame(benchmark::State& state) {
    ServingWriter serving(static_cast<int>(state.range(0)));
    std::vector<std::uint8_t> data(50'000, 0x26);
    data[0] = data[1] = 0;
    data[2] = static_cast<std::uint8_t>((data.size() - 4) >> 8);
    data[3] = static_cast<std::uint8_t>(data.size() - 4);
    EncodedCameraFrame frame{pixelFormatH264, 1920, 1080, 30, false, {}, data};
    for (auto _ : state) {
        serving.writer.storeEncodedFrame(frame);
        for (auto& client : serving.clients) client.send(virtualCameraRequestFrame);
        for (auto& client : serving.clients) {
            const auto reply = client.readReply();
            if (!reply || reply->payload.size() != data.size()) state.SkipWithError("short reply");
        }
    }
    state.SetBytesProcessed(std::int64_t(state.iterations()) * state.range(0) * std::int64_t(data.size()));
}
BENCHMARK(BM_ServeEncodedFrame)->Arg(1)->Arg(4)->Unit(benchmark::kMicrosecond)->UseRealTime();

// One client requests a new raw 1920×1080 frame and reads its 8,294,400 bytes (storing not timed).
void BM_ServeRawFrame1080p(benchmark::State& state) {
    ServingWriter serving(1);
    const auto frame = frame1080p(0x80);
    for (auto _ : state) {
        state.PauseTiming();
        serving.writer.enqueuePublish(frame, 30);
        serving.writer.waitUntilPublished();
        state.ResumeTiming();
        const auto reply = serving.clients[0].request();
        if (!reply || reply->payload.size() != 8'294'400) state.SkipWithError("short reply");
    }
    state.SetBytesProcessed(std::int64_t(state.iterations()) * 8'294'400);
}
BENCHMARK(BM_ServeRawFrame1080p)->Unit(benchmark::kMillisecond)->UseRealTime();

// How long a new client that polls as the camera helper does waits for its first frame: on a
// writer with room (the reference), and on one whose eight connections are taken by idle clients
// and one that stalled reading a raw frame, where the longest silent connection must give way.
void BM_FirstFrameForANewClient(benchmark::State& state) {
    using namespace std::chrono_literals;
    const bool crowded = state.range(0) != 0;
    for (auto _ : state) {
        VirtualCameraFrameWriter writer(test::unusedLoopbackPort(), ConnectionLimits{1h, 300ms});
        writer.beginFrameServing();
        writer.ensureReady();
        writer.enqueuePublish(frame1080p(0x20), 30);
        writer.waitUntilPublished();
        std::vector<LinkTestClient> crowd;
        std::optional<LinkTestClient> stalled;
        if (crowded) {
            for (int i = 0; i < 7; ++i) crowd.emplace_back(writer.port());
            stalled.emplace(writer.port(), 4096);
            stalled->send(virtualCameraRequestFrame);
            while (writer.activeClientCount() < 8) std::this_thread::sleep_for(1ms);
            std::this_thread::sleep_for(350ms); // every connection is now past the give-way limit
        }
        const auto start = std::chrono::steady_clock::now();
        bool served = false;
        while (!served) {
            LinkTestClient client(writer.port());
            served = client.connected() && client.request().has_value();
            if (!served) std::this_thread::sleep_for(50ms); // the helper's pause before it connects again
        }
        state.SetIterationTime(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
    }
}
BENCHMARK(BM_FirstFrameForANewClient)
    ->ArgName("crowded")
    ->Arg(0)
    ->Arg(1)
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime()
    ->Iterations(10);

} // namespace
