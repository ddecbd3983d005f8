// The camera helper as a program: its options, and end to end. The application's frame writer
// serves H.264, HEVC or raw frames of a fixed pattern, the helper writes the camera's pictures into
// a YUV4MPEG2 FIFO, and ffmpeg reading that FIFO sees the pattern, letterboxed into 1920x1080.
#include "camera_link/LinkTestClient.h"
#include "camera_link/VirtualCameraEncoder.h"
#include "camera_link/VirtualCameraFrameWriter.h"
#include "support/Process.h"
#include "support/TempDir.h"
#include "support/VideoCheck.h"
#include "support/Y4mReader.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <functional>
#include <mutex>
#include <numeric>
#include <optional>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

using namespace orvessa;
using namespace orvessa::test;

namespace {

enum class Payload { h264, hevc, raw };

// A 4:3 picture: scaled by 1.125 into the middle 1440 columns, black bars left and right.
constexpr int patternWidth = 1280, patternHeight = 960;
constexpr int areaX = 240, areaWidth = 1440, height = 1080, width = 1920;
constexpr int checkedFrames = 4;

class CameraHelperEndToEnd : public testing::TestWithParam<Payload> {};

TEST_P(CameraHelperEndToEnd, PicturesReadFromTheFifoShowWhatTheApplicationServes) {
    const auto port = unusedLoopbackPort();
    VirtualCameraFrameWriter writer(port);
    if (GetParam() != Payload::raw)
        writer.setEncoder(std::make_unique<VirtualCameraEncoder>(writer, EncoderEnvironment{GetParam() == Payload::hevc, [] { return false; }}));
    writer.beginFrameServing();
    writer.ensureReady();
    // The same picture 30 times a second: every frame that is not black must show it.
    std::atomic<bool> publishing{true};
    const auto pattern = testPattern(patternWidth, patternHeight, 0);
    std::thread publisher([&] {
        while (publishing) {
            writer.enqueuePublish(pattern, 30);
            std::this_thread::sleep_for(std::chrono::milliseconds(33));
        }
    });

    TempDir dir;
    const auto fifo = dir / "camera.y4m", output = dir / "frames.bgra";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    Process helper({toolPath("orvessa-virtual-camera"), "--device", fifo.string()},
                   {{"ORVESSA_CAMERA_LINK_PORT", std::to_string(port)}});
    // The camera is black until the first frame has come through: ffmpeg keeps the first frames
    // whose mean luma is above black's 16.
    Process ffmpeg({"ffmpeg", "-nostdin", "-loglevel", "error", "-f", "yuv4mpegpipe", "-i", fifo.string(), "-vf",
                    "signalstats,metadata=mode=select:key=lavfi.signalstats.YAVG:value=24:function=greater", "-vsync",
                    "passthrough", "-frames:v", std::to_string(checkedFrames), "-pix_fmt", "bgra", "-f", "rawvideo",
                    output.string()});
    const auto status = ffmpeg.wait(std::chrono::seconds(30));
    publishing = false;
    publisher.join();
    ASSERT_EQ(status, 0) << ffmpeg.err() << helper.err();

    std::ifstream in(output, std::ios::binary);
    const auto expected = testPattern(areaWidth, height, 0);
    auto area = PixelBuffer::create(areaWidth, height, PixelFormat::bgra);
    std::vector<std::uint8_t> frame(std::size_t(width) * height * 4);
    for (int index = 0; index < checkedFrames; ++index) {
        ASSERT_TRUE(in.read(reinterpret_cast<char*>(frame.data()), std::streamsize(frame.size()))) << "frame " << index;
        for (int y = 0; y < height; ++y)
            std::memcpy(area->baseAddress() + std::size_t(y) * area->bytesPerRow(), frame.data() + (std::size_t(y) * width + areaX) * 4,
                        std::size_t(areaWidth) * 4);
        EXPECT_GT(psnr(*area, *expected, areaWidth, height), 35.0) << "frame " << index;
        const auto* bar = frame.data() + (std::size_t(height / 2) * width + 10) * 4;
        EXPECT_LT(bar[0] + bar[1] + bar[2], 3 * 8) << "frame " << index << ": the bars are black";
    }

    // The reader leaves: the helper stops streaming and closes its link, and keeps running.
    EXPECT_TRUE(waitUntil([&] { return writer.activeClientCount() == 0; })) << helper.err();
    EXPECT_TRUE(helper.running());
    helper.signal(SIGTERM);
    EXPECT_EQ(helper.wait(std::chrono::seconds(5)), 0) << helper.err();
}

// The camera's pictures read from its YUV4MPEG2 FIFO on a thread of their own, each kept as every
// fourth luma sample of every fourth row of the 1440-wide area that a 4:3 picture fills unscaled.
class CameraPictures {
public:
    static constexpr int step = 4;

    explicit CameraPictures(const std::filesystem::path& fifo)
        : fd_(::open(fifo.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC)), thread_([this] { run(); }) {}
    ~CameraPictures() {
        stopping_ = true;
        thread_.join();
        if (fd_ >= 0) ::close(fd_);
    }
    std::vector<std::vector<std::uint8_t>> pictures() {
        std::lock_guard guard(mutex_);
        return pictures_;
    }
    std::size_t count() {
        std::lock_guard guard(mutex_);
        return pictures_.size();
    }
    std::optional<std::vector<std::uint8_t>> newest() {
        std::lock_guard guard(mutex_);
        if (pictures_.empty()) return std::nullopt;
        return pictures_.back();
    }

private:
    void run() {
        Y4mReader stream(fd_, stopping_);
        if (!stream.readHeader()) return;
        std::vector<std::uint8_t> frame;
        while (stream.readFrame(frame)) {
            std::vector<std::uint8_t> luma;
            for (int y = 0; y < height; y += step)
                for (int x = areaX; x < areaX + areaWidth; x += step) luma.push_back(frame[std::size_t(y) * width + std::size_t(x)]);
            std::lock_guard guard(mutex_);
            pictures_.push_back(std::move(luma));
        }
    }

    const int fd_;
    std::atomic<bool> stopping_{false};
    std::mutex mutex_;
    std::vector<std::vector<std::uint8_t>> pictures_;
    std::thread thread_;
};

// The luma samples CameraPictures keeps, of a BGRA picture as the camera would show it (BT.601, limited).
std::vector<std::uint8_t> expectedLuma(const PixelBuffer& picture) {
    std::vector<std::uint8_t> luma;
    for (int y = 0; y < picture.height(); y += CameraPictures::step) {
        const auto* row = picture.baseAddress() + std::size_t(y) * picture.bytesPerRow();
        for (int x = 0; x < picture.width(); x += CameraPictures::step) {
            const auto* pixel = row + 4 * x;
            luma.push_back(static_cast<std::uint8_t>(std::lround(16 + (65.481 * pixel[2] + 128.553 * pixel[1] + 24.966 * pixel[0]) / 255)));
        }
    }
    return luma;
}

double lumaPsnr(const std::vector<std::uint8_t>& a, const std::vector<std::uint8_t>& b) {
    double squared = 0;
    for (std::size_t i = 0; i < a.size(); ++i) squared += (double(a[i]) - b[i]) * (double(a[i]) - b[i]);
    const double mse = squared / double(a.size());
    return mse == 0 ? 99.0 : 10.0 * std::log10(255.0 * 255.0 / mse);
}

// A delta frame replaced before the helper asked for it: the helper is stopped meanwhile, as a busy
// machine would hold it. Each picture published differs a lot from the one before (its white block
// jumps), so a delta decoded against the wrong picture would match none of them.
class CameraHelperMissedFrame : public ::testing::Test {
protected:
    CameraHelperMissedFrame()
        : helper_({toolPath("orvessa-virtual-camera"), "--device", fifo.string()},
                  {{"ORVESSA_CAMERA_LINK_PORT", std::to_string(port_)}}) {
        writer_.setEncoder(std::make_unique<VirtualCameraEncoder>(writer_, EncoderEnvironment{false, [] { return false; }}));
        writer_.beginFrameServing();
        writer_.ensureReady();
    }

    void publish() {
        const auto picture = testPattern(areaWidth, height, 37 * int(published.size()));
        published.push_back(expectedLuma(*picture));
        writer_.enqueuePublish(picture, 30);
        writer_.waitUntilPublished();
    }
    // Ten pictures a second, until `done` or 20 s.
    bool publishUntil(const std::function<bool()>& done) {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (!done() && std::chrono::steady_clock::now() < deadline) {
            publish();
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        }
        return done();
    }
    // Holds the helper once a request it sent is answered and publishes two pictures, the first of
    // which it never asks for; then lets it go on. The index of the missed picture.
    std::size_t missAFrame() {
        helper_.signal(SIGSTOP);
        EXPECT_TRUE(waitUntil([&] { return helper_.stopped() && writer_.requestsInProgress() == 0; }));
        publish();
        publish(); // replaces the frame before it
        helper_.signal(SIGCONT);
        return published.size() - 2;
    }
    std::size_t missedLines() {
        std::size_t lines = 0;
        const std::string& err = helper_.err();
        for (auto at = err.find("missed, waiting for a keyframe"); at != std::string::npos;
             at = err.find("missed, waiting for a keyframe", at + 1))
            ++lines;
        return lines;
    }

    static std::filesystem::path makeFifo(const std::filesystem::path& path) {
        EXPECT_EQ(::mkfifo(path.c_str(), 0600), 0);
        return path;
    }

    LogLines log;
    TempDir dir;
    const std::filesystem::path fifo = makeFifo(dir / "camera.y4m");
    const std::uint16_t port_ = unusedLoopbackPort();
    // The helper is held stopped, or starved, for as long as the machine makes it: the idle and send
    // limits would close its connection meanwhile, and a new connection starts with a keyframe, so
    // there would be no miss. The keyframe wait stays as the program has it.
    VirtualCameraFrameWriter writer_{port_, {.idle = std::chrono::minutes(1), .send = std::chrono::minutes(1)}};
    Process helper_; // made after the writer and the FIFO, in this order
    std::vector<std::vector<std::uint8_t>> published;
};

// The helper waits for the keyframe that connecting anew brings, and the camera never shows a
// delta decoded against the wrong picture.
TEST_F(CameraHelperMissedFrame, EveryCameraPictureIsOneThatWasPublished) {
    {
        CameraPictures camera(fifo);
        ASSERT_TRUE(publishUntil([&] { return camera.count() >= 30; })) << helper_.err();
        const std::size_t lastMissed = missAFrame();
        const std::size_t shownBefore = camera.count();
        ASSERT_TRUE(publishUntil([&] { return camera.count() >= shownBefore + 60; }));
        helper_.signal(SIGTERM);
        EXPECT_EQ(helper_.wait(std::chrono::seconds(5)), 0) << helper_.err();

        const auto pictures = camera.pictures();
        ASSERT_FALSE(pictures.empty());
        std::size_t shown = 0, newest = 0;
        for (std::size_t index = 0; index < pictures.size(); ++index) {
            const auto& picture = pictures[index];
            const double mean = std::accumulate(picture.begin(), picture.end(), 0.0) / double(picture.size());
            if (mean < 20) continue; // black, before the first frame
            double best = 0;
            std::size_t match = 0;
            for (std::size_t candidate = 0; candidate < published.size(); ++candidate) {
                const double quality = lumaPsnr(picture, published[candidate]);
                if (quality > best) best = quality, match = candidate;
            }
            EXPECT_GT(best, 32.0) << "camera picture " << index << " of " << pictures.size() << " is none of those published";
            newest = std::max(newest, match);
            ++shown;
        }
        EXPECT_GE(shown, 30u);
        EXPECT_GT(newest, lastMissed + 1) << "pictures published after the missed frame reach the camera";
    }
    // The miss made here is told (a helper starved of the processor may miss others on its own).
    EXPECT_GE(missedLines(), 1u) << helper_.err();
    // Counted whatever the count beside it: the new connection may come in before the old one's
    // end is seen.
    EXPECT_GE(log.countStartingWith("camera client connected ("), 2u) << "the helper connected anew";
}

// The same miss on a screen that then stands still: no picture follows to carry a keyframe, yet the
// camera comes to show the last one published, not the one before the miss.
TEST_F(CameraHelperMissedFrame, TheLastPictureReachesTheCameraWhenNoneFollows) {
    CameraPictures camera(fifo);
    ASSERT_TRUE(publishUntil([&] { return camera.count() >= 30; })) << helper_.err();
    missAFrame();
    const auto last = published.back();
    EXPECT_TRUE(waitUntil([&] {
        const auto newest = camera.newest();
        return newest && lumaPsnr(*newest, last) > 32.0;
    })) << helper_.err();
    EXPECT_GE(missedLines(), 1u) << helper_.err();
}

TEST(CameraHelperProgram, DescribesTheCameraAndExits) {
    Process helper({toolPath("orvessa-virtual-camera"), "--describe"});
    ASSERT_EQ(helper.wait(std::chrono::seconds(10)), 0) << helper.err();
    const auto out = helper.out();
    EXPECT_EQ(out.rfind("provider \"Orvessa Virtual Camera\", manufacturer \"Orvessa\"\n", 0), 0u) << out;
    EXPECT_NE(out.find("stream \"Orvessa Camera Stream\""), std::string::npos) << out;
    EXPECT_NE(out.find("format BGRA 1920x1080, frame duration 1/30 s"), std::string::npos) << out;

    Process wrong({toolPath("orvessa-virtual-camera"), "--device"});
    EXPECT_EQ(wrong.wait(std::chrono::seconds(10)), 2);
    EXPECT_NE(wrong.err().find("usage:"), std::string::npos) << wrong.err();
}

TEST(CameraHelperProgram, WithoutItsDeviceSaysSoAndKeepsRunning) {
    TempDir dir;
    Process helper({toolPath("orvessa-virtual-camera"), "--device", (dir / "missing" / "camera.y4m").string()});
    EXPECT_TRUE(waitUntil([&] { return helper.err().find("Failed to add device: ") != std::string::npos; })) << helper.err();
    EXPECT_TRUE(helper.running());
    helper.signal(SIGTERM);
    EXPECT_EQ(helper.wait(std::chrono::seconds(5)), 0) << helper.err();
}

INSTANTIATE_TEST_SUITE_P(Payloads, CameraHelperEndToEnd, testing::Values(Payload::h264, Payload::hevc, Payload::raw),
                         [](const auto& info) {
                             return info.param == Payload::h264 ? "H264" : info.param == Payload::hevc ? "HEVC" : "Raw";
                         });

} // namespace
