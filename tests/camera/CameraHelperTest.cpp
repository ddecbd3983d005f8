// The camera helper as a program: its options, and end to end. The application's frame writer
// serves H.264, HEVC or raw frames of a fixed pattern, the helper writes the camera's pictures into
// a YUV4MPEG2 FIFO, and ffmpeg reading that FIFO sees the pattern, letterboxed into 1920x1080.
#include "camera_link/LinkTestClient.h"
#include "camera_link/VirtualCameraEncoder.h"
#include "camera_link/VirtualCameraFrameWriter.h"
#include "support/Process.h"
#include "support/TempDir.h"
#include "support/VideoCheck.h"

#include <gtest/gtest.h>

#include <atomic>
#include <csignal>
#include <cstring>
#include <fstream>
#include <sys/stat.h>
#include <thread>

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
