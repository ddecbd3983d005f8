// The camera helper's cost per 1080p frame, stage by stage, as the median over the run (counters in
// milliseconds): pull (one request and its reply over loopback), decode (H.264; none for raw),
// convert (the copy into an output picture and the letterboxed YUYV picture for the device), write
// (the picture into a memory file, standing in for the v4l2loopback node, which copies it the same
// way). `reader_ms` is pull and decode through the helper's own frame reader, for comparison.
#include "camera/FrameCopy.h"
#include "camera_link/LinkTestClient.h"
#include "camera_link/VirtualCameraEncoder.h"
#include "camera_link/VirtualCameraFrameReader.h"
#include "camera_link/VirtualCameraFrameWriter.h"
#include "platform/camera_device/Letterbox.h"
#include "platform/video/DecompressionSession.h"
#include "support/VideoCheck.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <sys/mman.h>
#include <thread>
#include <unistd.h>
#include <vector>

using namespace orvessa;

namespace {

using Clock = std::chrono::steady_clock;

double milliseconds(Clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); }

double median(std::vector<double> values) {
    if (values.empty()) return 0;
    std::nth_element(values.begin(), values.begin() + std::ptrdiff_t(values.size() / 2), values.end());
    return values[values.size() / 2];
}

// Decodes pulled H.264 frames as the frame reader does: a decoder made from each keyframe's sets.
class Decoder {
public:
    PixelBufferRef decode(const VirtualCameraWireHeader& header, std::vector<std::uint8_t>& payload) {
        const auto length = payload.size();
        payload.resize(length + DecompressionSession::inputPadding, 0);
        std::size_t offset = 0;
        int status = 0;
        if (header.reserved == static_cast<std::uint32_t>(VirtualCameraFrameKind::keyframe)) {
            const auto sets = VirtualCameraFrameReader::parseParameterSets(payload.data(), length, false);
            offset = std::size_t(sets.consumed);
            if (!session_) session_ = DecompressionSession::create(VideoCodec::h264, {{sets.sps.begin(), sets.sps.end()}, {sets.pps.begin(), sets.pps.end()}}, status);
        }
        if (!session_) return nullptr;
        return session_->decode(payload.data() + offset, length - offset, int(header.width), int(header.height), status);
    }

private:
    std::unique_ptr<DecompressionSession> session_;
};

void BM_HelperFrame1080p(benchmark::State& state) {
    const bool h264 = state.range(0) != 0;
    const auto port = test::unusedLoopbackPort();
    VirtualCameraFrameWriter writer(port);
    if (h264) writer.setEncoder(std::make_unique<VirtualCameraEncoder>(writer, EncoderEnvironment{false, [] { return false; }}));
    writer.beginFrameServing();
    writer.ensureReady();
    test::LinkTestClient client(port);
    VirtualCameraFrameReader reader(port);
    reader.setConsumerActive(true);
    while (writer.activeClientCount() < 2) std::this_thread::sleep_for(std::chrono::milliseconds(1));

    std::vector<PixelBufferRef> frames;
    for (int i = 0; i < 30; ++i) frames.push_back(test::testPattern(1920, 1080, i * 5));
    std::vector<std::uint8_t> readerBuffer(std::size_t(2 * reader.payloadCapacity()));
    PixelBufferPool pool(1920, 1080, PixelFormat::bgra, 5);
    Letterboxer letterbox(SinkPixelFormat::yuyv, 1920, 1080);
    const int device = memfd_create("camera", MFD_CLOEXEC);
    Decoder decoder;

    std::vector<double> pull, decode, convert, write, total, viaReader;
    std::size_t index = 0;
    for (auto _ : state) {
        state.PauseTiming();
        writer.enqueuePublish(frames[index++ % frames.size()], 30);
        writer.waitUntilPublished();
        const auto r0 = Clock::now();
        const auto polled = reader.pollFrame(readerBuffer.data(), std::int64_t(readerBuffer.size()));
        viaReader.push_back(milliseconds(Clock::now() - r0));
        state.ResumeTiming();

        const auto t0 = Clock::now();
        auto reply = client.request();
        const auto t1 = Clock::now();
        if (!reply || polled.kind == VirtualCameraPollResult::Kind::idle) {
            state.SkipWithError("no frame");
            break;
        }
        PixelBufferRef picture;
        if (h264) picture = decoder.decode(reply->header, reply->payload);
        const auto t2 = Clock::now();
        int status = 0;
        auto output = pool.create(status);
        if (picture) copyDecodedFrame(*picture, *output);
        else copyRawFrame(reply->payload.data(), std::int64_t(reply->payload.size()),
                          {reply->header.width, reply->header.height, reply->header.bytesPerRow, 0, 0,
                           std::int64_t(reply->payload.size())}, *output);
        const auto& yuyv = letterbox.render(output.get());
        const auto t3 = Clock::now();
        if (::pwrite(device, yuyv.data(), yuyv.size(), 0) != ssize_t(yuyv.size())) state.SkipWithError("write failed");
        const auto t4 = Clock::now();

        pull.push_back(milliseconds(t1 - t0));
        decode.push_back(milliseconds(t2 - t1));
        convert.push_back(milliseconds(t3 - t2));
        write.push_back(milliseconds(t4 - t3));
        total.push_back(milliseconds(t4 - t0));
    }
    ::close(device);
    state.counters["pull_ms"] = median(pull);
    state.counters["decode_ms"] = median(decode);
    state.counters["convert_ms"] = median(convert);
    state.counters["write_ms"] = median(write);
    state.counters["total_ms"] = median(total);
    state.counters["reader_ms"] = median(viaReader);
}
BENCHMARK(BM_HelperFrame1080p)->ArgName("h264")->Arg(1)->Arg(0)->Iterations(150)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace
