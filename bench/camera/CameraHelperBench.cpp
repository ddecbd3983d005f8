// The camera helper's cost per 1080p frame.
//
// BM_HelperFrame1080p, stage by stage, as the median over the run (counters in milliseconds): pull
// (one request and its reply over loopback), decode (H.264; none for raw), convert (the one
// conversion into the device's YUYV picture, taken from a pool), write (the picture into a memory
// file, standing in for the v4l2loopback node, which copies it the same way). `reader_ms` is pull
// and decode through the helper's own frame reader, for comparison.
//
// BM_HelperProcess1080p30, the program as a whole: orvessa-virtual-camera against this process's
// frame writer, fed 1920 x 1080 pictures at 30 fps for 10 s (after 2 s of warm-up), writing its
// YUV4MPEG2 FIFO that `cat` drains, everything on two cores. Counters: the helper's CPU time per
// published frame (`cpu_ms`) and per thread (`poll_ms`, `timer_ms`, `main_ms`), the pictures the
// camera delivered per second (`camera_fps`). Mode `idle` publishes one frame and then nothing: the
// poll loop's requests every 2 ms answered "nothing new", with the held picture re-sent on every
// third tick; mode `stopped` stops serving after it (as the application does when mirroring stops),
// so that every answer says "serving nothing" and the camera shows black. Their counters are CPU
// milliseconds per second instead.
#include "camera/FrameCopy.h"
#include "camera_link/LinkTestClient.h"
#include "camera_link/VirtualCameraEncoder.h"
#include "camera_link/VirtualCameraFrameReader.h"
#include "camera_link/VirtualCameraFrameWriter.h"
#include "platform/camera_device/Letterbox.h"
#include "platform/video/DecompressionSession.h"
#include "support/Process.h"
#include "support/TempDir.h"
#include "support/VideoCheck.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <map>
#include <sched.h>
#include <sstream>
#include <string>
#include <sys/mman.h>
#include <sys/stat.h>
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
    PixelBufferPool pool(1920, 1080, PixelFormat::yuyv, 5);
    Letterboxer letterbox;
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
        if (!picture)
            picture = rawFramePicture(reply->payload.data(), std::int64_t(reply->payload.size()),
                                      {reply->header.width, reply->header.height, reply->header.bytesPerRow, 0, 0,
                                       std::int64_t(reply->payload.size())});
        letterbox.render(*picture, *output);
        const auto t3 = Clock::now();
        const auto size = std::size_t(output->bytesPerRow()) * std::size_t(output->height());
        if (::pwrite(device, output->baseAddress(), size, 0) != ssize_t(size)) state.SkipWithError("write failed");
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

namespace {

enum class Feed { raw, h264, idle, stopped };

// CPU seconds of each thread of `pid` by name, and of all of them under "" (the scheduler's own
// nanosecond count; the helper's threads live as long as it does).
std::map<std::string, double> cpuSeconds(pid_t pid) {
    std::map<std::string, double> result;
    std::error_code ec;
    for (const auto& task : std::filesystem::directory_iterator("/proc/" + std::to_string(pid) + "/task", ec)) {
        std::ifstream comm(task.path() / "comm"), schedstat(task.path() / "schedstat");
        std::string name;
        double nanoseconds = 0;
        if (!std::getline(comm, name) || !(schedstat >> nanoseconds)) continue;
        result[name] += nanoseconds * 1e-9;
        result[""] += nanoseconds * 1e-9;
    }
    return result;
}

// The bytes a process has read so far.
double bytesRead(pid_t pid) {
    std::ifstream io("/proc/" + std::to_string(pid) + "/io");
    std::string key;
    double value = 0;
    while (io >> key >> value)
        if (key == "rchar:") return value;
    return 0;
}

void BM_HelperProcess1080p30(benchmark::State& state) {
    constexpr int rate = 30;
    constexpr double warmUpSeconds = 2, measuredSeconds = 10;
    const auto feed = static_cast<Feed>(state.range(0));
    // The helper, `cat` and our own threads share two cores, as on the machines it is made for.
    cpu_set_t cores;
    CPU_ZERO(&cores);
    CPU_SET(0, &cores);
    CPU_SET(1, &cores);
    sched_setaffinity(0, sizeof cores, &cores);

    VirtualCameraFrameWriter writer(test::unusedLoopbackPort());
    if (feed != Feed::raw)
        writer.setEncoder(std::make_unique<VirtualCameraEncoder>(writer, EncoderEnvironment{false, [] { return false; }}));
    writer.beginFrameServing();
    writer.ensureReady();
    std::vector<PixelBufferRef> frames;
    for (int i = 0; i < rate; ++i) frames.push_back(test::testPattern(1920, 1080, i * 5));

    test::TempDir dir;
    const auto fifo = dir / "camera.y4m";
    ::mkfifo(fifo.c_str(), 0600);
    test::Process helper({ORVESSA_CAMERA_HELPER, "--device", fifo.string()},
                         {{"ORVESSA_CAMERA_LINK_PORT", std::to_string(writer.port())}});
    test::Process reader({"dd", "if=" + fifo.string(), "of=/dev/null", "bs=1M"});
    const auto until = [&](const std::function<bool()>& done) {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (!done() && std::chrono::steady_clock::now() < deadline) std::this_thread::sleep_for(std::chrono::milliseconds(5));
        return done();
    };
    if (!until([&] { return writer.activeClientCount() >= 1; })) {
        state.SkipWithError(("the helper did not connect: " + helper.err()).c_str());
        return;
    }

    for (auto _ : state) {
        std::atomic<bool> publishing{true};
        std::atomic<int> published{0};
        std::thread publisher([&] {
            auto next = std::chrono::steady_clock::now();
            for (int index = 0; publishing; ++index) {
                if ((feed != Feed::idle && feed != Feed::stopped) || index == 0) {
                    writer.enqueuePublish(frames[std::size_t(index) % frames.size()], rate);
                    ++published;
                }
                if (feed == Feed::stopped && index == 1) {
                    writer.waitUntilPublished();
                    writer.endFrameServing();
                }
                next += std::chrono::microseconds(1'000'000 / rate);
                std::this_thread::sleep_until(next);
            }
        });
        std::this_thread::sleep_for(std::chrono::duration<double>(warmUpSeconds));
        const auto before = cpuSeconds(helper.pid());
        const double readBefore = bytesRead(reader.pid());
        const int publishedBefore = published;
        const auto startedAt = std::chrono::steady_clock::now();
        for (int second = 0; second < int(measuredSeconds); ++second) {
            std::this_thread::sleep_for(std::chrono::seconds(1));
            helper.err(); // keeps its log pipe empty
        }
        const auto after = cpuSeconds(helper.pid());
        const double readDuring = bytesRead(reader.pid()) - readBefore;
        const double elapsed = std::chrono::duration<double>(std::chrono::steady_clock::now() - startedAt).count();
        const int frameCount = published - publishedBefore;
        publishing = false;
        publisher.join();

        // Per published frame, or per second when nothing new is published.
        const double divisor = frameCount == 0 ? elapsed : double(frameCount);
        const auto used = [&](const std::string& name) {
            const auto from = before.find(name), to = after.find(name);
            if (from == before.end() || to == after.end()) return 0.0;
            return 1000 * (to->second - from->second) / divisor;
        };
        state.counters["cpu_ms"] = used("");
        state.counters["poll_ms"] = used("orvessa.vcpoll");
        state.counters["timer_ms"] = used("orvessa.vctimer");
        state.counters["main_ms"] = used("orvessa-virtual");
        state.counters["published_fps"] = frameCount / elapsed;
        constexpr double frameBytes = 6 + 1920 * 1080 * 3 / 2; // "FRAME\n" and an I420 picture
        state.counters["camera_fps"] = readDuring / frameBytes / elapsed;
    }

    helper.signal(SIGTERM);
    helper.wait(std::chrono::seconds(5));
}
BENCHMARK(BM_HelperProcess1080p30)
    ->ArgName("feed")
    ->Arg(int(Feed::h264))
    ->Arg(int(Feed::raw))
    ->Arg(int(Feed::idle))
    ->Arg(int(Feed::stopped))
    ->Iterations(1)
    ->Unit(benchmark::kSecond)
    ->UseRealTime();

} // namespace
