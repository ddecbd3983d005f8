// The camera device's streaming engine on the manual clock: the frame timer's ticks and the poll
// loop's pauses run on one manual scheduler, the link is a real socket to a scripted server, and
// the pictures land in the in-memory sink.
#include "CameraTestSupport.h"
#include "camera/FrameCopy.h"
#include "camera/VirtualCameraDeviceSource.h"
#include "camera_link/LinkTestClient.h"
#include "camera_link/VirtualCameraFrameWriter.h"
#include "platform/foundation/ManualScheduler.h"
#include "platform/foundation/PollScheduler.h"
#include "support/VideoCheck.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <thread>

using namespace orvessa;
using test::describePictures;
using test::tick30;
using test::emptyReply;
using test::rawFrameReply;
using test::waitUntil;

namespace {


int blackCount(const std::string& sent) { return int(std::count(sent.begin(), sent.end(), 'B')); }

class CameraEngineTest : public testing::Test {
protected:
    CameraEngineTest() {
        server_.setDefaultReply(emptyReply(false));
        device_.streamSource().setSink(&sink_);
    }

    // What the sink received since the last call.
    std::string sent() {
        const auto pictures = sink_.pictures();
        const auto text = describePictures(pictures, seen_);
        seen_ = pictures.size();
        return text;
    }
    std::string afterTick(std::chrono::nanoseconds interval = tick30) {
        scheduler_.advance(interval);
        return sent();
    }
    void start() {
        device_.startStreaming();
        scheduler_.runPending();
    }
    // Advances the clock a millisecond at a time until a picture goes out; how long that took.
    std::chrono::milliseconds untilSent(std::string& what) {
        for (std::chrono::milliseconds waited{1}; waited < std::chrono::milliseconds(200); ++waited) {
            scheduler_.advance(std::chrono::milliseconds(1));
            if (!(what = sent()).empty()) return waited;
        }
        return std::chrono::milliseconds::max();
    }

    test::LogLines log_;
    ManualScheduler scheduler_;
    test::ScriptedServer server_;
    MemorySink sink_;
    VirtualCameraDeviceSource device_{"Orvessa Camera", std::make_unique<VirtualCameraFrameReader>(server_.port()),
                                      scheduler_, scheduler_};
    std::size_t seen_ = 0;
};

TEST_F(CameraEngineTest, EachTickSendsTheNewFrameTheHeldOneEveryThirdTickOrBlack) {
    // Before any frame (the slot empty since the distant past) every tick is black.
    start();
    EXPECT_EQ(sent(), "B");
    EXPECT_EQ(afterTick(), "B");

    struct Step {
        const char* what;
        std::optional<test::ScriptedServer::Reply> reply;
        const char* sent;
    };
    const Step steps[] = {
        {"new frame", rawFrameReply(1), "F1"},
        {"held", {}, ""},
        {"held", {}, ""},
        {"third tick without a new frame", {}, "F1"},
        {"held", {}, ""},
        {"held", {}, ""},
        {"third again", {}, "F1"},
        {"newer frame", rawFrameReply(2), "F2"},
        {"serving stopped", emptyReply(true), "B"},
        {"black on every tick", {}, "B"},
        {"frames again", rawFrameReply(3), "F3"},
    };
    for (const auto& step : steps) {
        if (step.reply) server_.reply(*step.reply);
        EXPECT_EQ(afterTick(), step.sent) << step.what;
    }

    // The link drops: the slot empties at once, nothing goes out for 1.0 s after the last fresh
    // frame, then black on every tick while the poll loop connects again every 50 ms.
    server_.reply(test::ScriptedServer::Reply{{}, 0, true});
    EXPECT_EQ(afterTick(), "");
    EXPECT_EQ(afterTick(std::chrono::milliseconds(800)), "");
    const auto later = afterTick(std::chrono::milliseconds(200));
    EXPECT_FALSE(later.empty());
    EXPECT_EQ(later.find('F'), std::string::npos) << later;
    EXPECT_EQ(afterTick(), "B");
    EXPECT_GE(server_.connections(), 2);
}

TEST_F(CameraEngineTest, ANewFrameAfterAQuietIntervalGoesOutAtOnceAndTheTimerCountsFromIt) {
    using namespace std::chrono_literals;
    server_.reply(rawFrameReply(1));
    start();
    EXPECT_EQ(sent(), "B");
    EXPECT_EQ(afterTick(), "F1") << "fetched within a frame interval of the black picture: sent on its tick";
    EXPECT_EQ(afterTick(), "") << "held";
    scheduler_.advance(10ms);

    // More than a frame interval since the last picture: the next frame does not wait for its tick
    // (23 ms away).
    server_.reply(rawFrameReply(2));
    std::string what;
    EXPECT_LE(untilSent(what), 3ms);
    EXPECT_EQ(what, "F2");
    // One right behind it waits a whole frame interval from it, not for the tick of the old phase.
    server_.reply(rawFrameReply(3));
    const auto waited = untilSent(what);
    EXPECT_EQ(what, "F3");
    EXPECT_GE(waited, std::chrono::duration_cast<std::chrono::milliseconds>(tick30) - 3ms);
    EXPECT_LE(waited, std::chrono::duration_cast<std::chrono::milliseconds>(tick30) + 1ms);
    // The held frame goes out again on every third tick from there.
    EXPECT_EQ(afterTick() + afterTick() + afterTick(), "F3");
}

TEST_F(CameraEngineTest, FrameRateOf120RunsAt60AndAChangeReschedulesAtTheNextTick) {
    // Black on every tick (a cleared answer after a frame of the rate) shows each tick.
    server_.reply(rawFrameReply(1, 30));
    server_.reply(emptyReply(true));
    start();
    sent();
    EXPECT_EQ(device_.scheduledFrameRate(), 30u);
    EXPECT_EQ(blackCount(afterTick(30 * tick30)), 30);

    server_.reply(rawFrameReply(2, 25));
    server_.reply(emptyReply(true));
    // The next tick finds the new rate: the timer is scheduled anew from now, so it fires at once
    // again, then every 1/25 s.
    EXPECT_EQ(afterTick(), "B B");
    EXPECT_EQ(device_.scheduledFrameRate(), 25u);
    EXPECT_EQ(afterTick(std::chrono::milliseconds(39)), "");
    EXPECT_EQ(afterTick(std::chrono::milliseconds(1)), "B");
    EXPECT_EQ(sink_.pictures().back().frameRate, 25u); // camera clients are told the new rate

    server_.reply(rawFrameReply(3, 120));
    server_.reply(emptyReply(true));
    scheduler_.advance(std::chrono::milliseconds(40));
    EXPECT_EQ(device_.scheduledFrameRate(), 60u);
    sent();
    EXPECT_EQ(blackCount(afterTick(std::chrono::seconds(1))), 60);
    EXPECT_EQ(sink_.pictures().back().frameRate, 60u);
    EXPECT_EQ(device_.streamSource().frameDuration(), (FrameDuration{1, 60}));
}

TEST_F(CameraEngineTest, StartsAreCountedAndTheLinkIsConnectedOnlyWhileStreaming) {
    scheduler_.advance(1.0);
    EXPECT_EQ(server_.connections(), 0); // nothing before the first start
    EXPECT_EQ(sent(), "");

    start();
    EXPECT_EQ(server_.connections(), 1);
    EXPECT_EQ(log_.countStartingWith("connected to app camera server"), 1u);
    device_.startStreaming(); // a second client: counted, no second timer or connection
    EXPECT_EQ(device_.streamingCounter(), 2u);
    EXPECT_EQ(sent(), "B");
    EXPECT_EQ(afterTick(), "B");
    device_.stopStreaming();
    EXPECT_EQ(device_.streamingCounter(), 1u);
    EXPECT_EQ(afterTick(), "B");
    EXPECT_TRUE(server_.isConnected());

    device_.stopStreaming();
    EXPECT_EQ(device_.streamingCounter(), 0u);
    EXPECT_EQ(device_.scheduledFrameRate(), 0u);
    EXPECT_TRUE(waitUntil([&] { return !server_.isConnected(); }));
    scheduler_.advance(1.0);
    EXPECT_EQ(sent(), "");
    EXPECT_EQ(server_.connections(), 1); // the poll loop ended with the stop

    // A stop and a start keep the slot: the held frame goes out again within three ticks.
    server_.reply(rawFrameReply(7));
    start();
    EXPECT_EQ(server_.connections(), 2);
    EXPECT_EQ(sent(), "B");
    EXPECT_EQ(afterTick(), "F7");
    device_.stopStreaming();
    start();
    EXPECT_EQ(sent() + afterTick() + afterTick(), "F7");
    device_.stopStreaming();
    device_.stopStreaming(); // without a start: stays stopped
    EXPECT_EQ(device_.streamingCounter(), 0u);
}

TEST_F(CameraEngineTest, FormatAndPoolFollowThePictureSizeOnTheTickThatSendsIt) {
    EXPECT_EQ(device_.videoDescription(), (VideoFormatDescription{0x42475241, 1920, 1080}));
    EXPECT_EQ(device_.streamSource().streamFormat().maxFrameDuration, (FrameDuration{1, 30}));
    start();
    server_.reply(rawFrameReply(1));
    EXPECT_EQ(afterTick(), "B F1");
    EXPECT_EQ(device_.videoDescription(), (VideoFormatDescription{0x42475241, 8, 4}));
    EXPECT_EQ(device_.streamSource().streamFormat().description, device_.videoDescription());
    EXPECT_EQ(device_.initialDimensions(), (VirtualCameraDeviceSource::Dimensions{16, 16}));
    const auto picture = sink_.pictures().back().picture;
    EXPECT_EQ(picture->width(), 8);
    EXPECT_EQ(picture->height(), 4);
    EXPECT_EQ(log_.countStartingWith("stream format BGRA 8x4, frame duration 1/30 s"), 1u);
}

TEST_F(CameraEngineTest, FrameLargerThanTheBlocksIsSkippedAndTheNextOfItsSizeArrives) {
    const auto bigFrame = [](std::uint64_t frameCount) {
        test::ScriptedServer::Reply reply{test::bytesOf(test::rawHeader(2000, 1040, 8000, frameCount))};
        reply.bytes.resize(reply.bytes.size() + 2000 * 1040 * 4, static_cast<std::uint8_t>(frameCount));
        return reply;
    };
    start();
    server_.reply(rawFrameReply(1));
    EXPECT_EQ(afterTick(), "B F1");
    server_.reply(bigFrame(2)); // above 1920x1080x4: drained; the blocks grow on the next pass
    EXPECT_EQ(afterTick() + afterTick(), "");
    EXPECT_EQ(afterTick(), "F1"); // the held frame moved into the grown block
    EXPECT_EQ(std::count(sink_.pictures().back().picture->baseAddress(), sink_.pictures().back().picture->baseAddress() + 32, 1), 32);
    server_.reply(bigFrame(3));
    EXPECT_EQ(afterTick(), "F3");
    EXPECT_EQ(sink_.pictures().back().picture->width(), 2000);
}

// Keeps every picture it is given, as a client that does not let go would.
class HoldingSink final : public FrameSink {
public:
    PictureForm pictureForm(int width, int height) const override { return {PixelFormat::bgra, width, height}; }
    bool write(const PixelBufferRef& picture) override {
        held.push_back(picture);
        return true;
    }
    void setFrameRate(std::uint32_t) override {}
    std::string describe() const override { return "holding"; }
    std::vector<PixelBufferRef> held;
};

TEST_F(CameraEngineTest, PoolThatRefusesAPictureSendsNothingAndTheFrameCountsAsSent) {
    HoldingSink holding;
    device_.streamSource().setSink(&holding);
    start();
    for (std::uint64_t frame = 1; frame <= 5; ++frame) {
        server_.reply(rawFrameReply(frame));
        scheduler_.advance(tick30);
    }
    EXPECT_EQ(holding.held.size(), 6u); // black, then five frames from the pool of five
    server_.reply(rawFrameReply(6));
    scheduler_.advance(tick30);
    EXPECT_EQ(holding.held.size(), 6u);
    EXPECT_EQ(log_.countStartingWith("Out of pixel buffers: -6690"), 1u);
    holding.held.clear();
    scheduler_.advance(2 * tick30);
    EXPECT_TRUE(holding.held.empty()); // frame 6 counts as sent
    scheduler_.advance(tick30);
    ASSERT_EQ(holding.held.size(), 1u);
    EXPECT_EQ(holding.held[0]->baseAddress()[0], 6);
    device_.streamSource().setSink(&sink_);
}

TEST(CameraFrameCopy, RawFrameIsAPictureOverItsBlockOnlyWhenAllItsRowsArrived) {
    struct Case {
        const char* what;
        std::int64_t width, bytesPerRow, received;
        bool picture;
    };
    const Case cases[] = {
        {"rows of the picture's width", 4, 16, 48, true},
        {"longer rows", 4, 40, 120, true},
        {"the last row short", 4, 40, 119, false},
        {"rows shorter than the width", 4, 12, 48, false},
        {"no width", 0, 16, 48, false},
    };
    for (const auto& c : cases) {
        // Exactly the received bytes: a read past them is caught by the address sanitizer.
        std::vector<std::uint8_t> block(std::size_t(c.received));
        for (std::size_t i = 0; i < block.size(); ++i) block[i] = static_cast<std::uint8_t>(i);
        const auto picture = rawFramePicture(block.data(), c.received, {c.width, 3, c.bytesPerRow, 1, 0, c.received});
        ASSERT_EQ(bool(picture), c.picture) << c.what;
        if (!picture) continue;
        EXPECT_EQ(picture->baseAddress(), block.data()) << c.what; // no copy
        auto copy = PixelBuffer::create(4, 3, PixelFormat::bgra);
        ASSERT_TRUE(Letterboxer().render(*picture, *copy));
        for (int y = 0; y < 3; ++y)
            EXPECT_EQ(std::memcmp(copy->baseAddress() + y * copy->bytesPerRow(), block.data() + y * c.bytesPerRow, 16), 0)
                << c.what << " row " << y;
    }
}

// A server that serves nothing says so at every request: it is asked every 2 ms, not without pause.
TEST(CameraEngineThreads, WhileTheServerServesNothingItIsAskedEvery2ms) {
    test::ScriptedServer server;
    server.setDefaultReply(emptyReply(true));
    MemorySink sink;
    SchedulerThread timerQueue("com.tevandel.Orvessa.VirtualCamera.timer");
    SchedulerThread pollQueue("com.tevandel.Orvessa.VirtualCamera.poll");
    VirtualCameraDeviceSource device("Orvessa Camera", std::make_unique<VirtualCameraFrameReader>(server.port()), timerQueue, pollQueue);
    device.streamSource().setSink(&sink);
    device.startStreaming();
    ASSERT_TRUE(waitUntil([&] { return server.requests() > 0; }));
    const auto from = std::chrono::steady_clock::now();
    const int before = server.requests();
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    const int after = server.requests();
    // At most one request per 2 ms pause in the time looked at, however long the sleep really took
    // (a busy machine only makes fewer).
    const auto pauses = (std::chrono::steady_clock::now() - from) / std::chrono::milliseconds(2);
    EXPECT_LE(after - before, pauses + 1);
    EXPECT_EQ(describePictures(sink.pictures()).find('F'), std::string::npos);
    device.stopStreaming();
}

// The program's own threads against the application's frame writer.
TEST(CameraEngineThreads, FramesFromTheWriterReachTheSinkOnTheTimerThread) {
    const auto port = test::unusedLoopbackPort();
    VirtualCameraFrameWriter writer(port);
    writer.beginFrameServing();
    writer.ensureReady();
    const auto source = test::testPattern(64, 36, 3);

    MemorySink sink;
    SchedulerThread timerQueue("com.tevandel.Orvessa.VirtualCamera.timer");
    SchedulerThread pollQueue("com.tevandel.Orvessa.VirtualCamera.poll");
    VirtualCameraDeviceSource device("Orvessa Camera", std::make_unique<VirtualCameraFrameReader>(port), timerQueue, pollQueue);
    device.streamSource().setSink(&sink);
    const auto hasFrame = [&] {
        const auto pictures = sink.pictures();
        return !pictures.empty() && pictures.back().picture && pictures.back().picture->width() == 64;
    };
    for (int round = 0; round < 2; ++round) {
        device.startStreaming();
        ASSERT_TRUE(waitUntil([&] { return writer.activeClientCount() == 1; }));
        writer.enqueuePublish(source, 60); // frames are published only while a client is there
        ASSERT_TRUE(waitUntil(hasFrame));
        // The timer takes up the writer's rate on a tick after the reader has seen it, which can be
        // the tick after the one that sent the first picture.
        EXPECT_TRUE(waitUntil([&] { return device.scheduledFrameRate() == 60u; })) << device.scheduledFrameRate();
        device.stopStreaming();
        EXPECT_TRUE(waitUntil([&] { return writer.activeClientCount() == 0; }));
    }
    EXPECT_EQ(test::psnr(*sink.pictures().back().picture, *source, 64, 36), 99.0);
    device.startStreaming(); // destroyed while streaming
}

} // namespace
