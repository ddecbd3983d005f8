// A mirroring run with the camera output, end to end: the frame's region on the test X server,
// captured, blurred where a chosen application's window is, encoded and served on the camera link,
// decoded by the camera helper's frame reader; a pause publishes nothing; the stop clears what the
// link serves. The camera's setup is not here: its status is set to active.
#include "AppX11Parts.h"
#include "ShownFrame.h"

#include "camera_link/LinkTestClient.h"
#include "camera_link/VirtualCameraFrameReader.h"
#include "camera_link/VirtualCameraFrameWriter.h"
#include "platform/display/X11DisplayList.h"
#include "platform/display/XConnection.h"
#include "platform/foundation/DefaultsStore.h"
#include "platform/foundation/QtScheduler.h"
#include "platform/foundation/Scheduler.h"
#include "platform/windows/AppIdentity.h"
#include "platform/windows/XEventHub.h"
#include "services/camera/VirtualCameraManager.h"
#include "services/capture/PartialScreenCaptureController.h"
#include "state/AppState.h"
#include "support/QtApplication.h"
#include "support/TempDir.h"
#include "support/VideoCheck.h"
#include "support/XClient.h"
#include "support/XReadBack.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <mutex>
#include <optional>
#include <thread>

using namespace orvessa;
using namespace orvessa::test;
using namespace std::chrono_literals;

namespace {
// The camera helper's side on a thread of its own, polling as fast as it can so that it sees every
// frame: the last picture decoded and the frame number it came with.
class PulledPictures {
public:
    struct Pulled {
        PixelBufferRef picture;
        std::uint64_t frameCount = 0;
    };
    explicit PulledPictures(std::uint16_t port) : reader_(port) {
        reader_.setConsumerActive(true);
        thread_ = std::thread([this] {
            std::vector<std::uint8_t> raw(std::size_t(reader_.payloadCapacity()));
            while (!stop_) {
                const auto result = reader_.pollFrame(raw.data(), std::int64_t(raw.size()));
                if (result.kind == VirtualCameraPollResult::Kind::decodedFrame) {
                    std::lock_guard guard(mutex_);
                    latest_ = {result.pixelBuffer, std::max(latest_.frameCount, result.info.frameCount)};
                } else {
                    std::this_thread::sleep_for(2ms);
                }
            }
        });
    }
    ~PulledPictures() {
        stop_ = true;
        thread_.join();
    }
    Pulled latest() {
        std::lock_guard guard(mutex_);
        return latest_;
    }

private:
    VirtualCameraFrameReader reader_;
    std::atomic<bool> stop_{false};
    std::mutex mutex_;
    Pulled latest_;
    std::thread thread_;
};

class SessionCamera : public testing::Test {
protected:
    void SetUp() override {
        // The frame writer reads its port once, when it is first used.
        if (!std::getenv("ORVESSA_CAMERA_LINK_PORT"))
            setenv("ORVESSA_CAMERA_LINK_PORT", std::to_string(unusedLoopbackPort()).c_str(), 1);
        qtApplication();
        scheduler = std::make_unique<QtScheduler>();
        std::string error;
        x = XConnection::open(&error);
        ASSERT_TRUE(x) << error;
        displays = X11DisplayList::open(&error);
        ASSERT_TRUE(displays) << error;
    }
    void TearDown() override {
        displays.reset();
        scheduler.reset();
    }

    std::unique_ptr<QtScheduler> scheduler;
    std::unique_ptr<XConnection> x;
    std::unique_ptr<X11DisplayList> displays;
};
} // namespace

TEST_F(SessionCamera, TheCameraLinkServesTheFramesRegionUntilTheStop) {

    XClient source({100, 100, 640, 360, 0x000000, "pattern", "OrvessaTestPattern"});
    source.showPattern();
    source.animate(30); // repainted unchanged, so that frames keep coming
    const PixelRect area = clientArea(x->get(), x->root(), source.window());
    ASSERT_EQ(area.width, 640);
    const auto expected = grab(x->get(), x->root(), area);

    TempDir dir;
    DefaultsStore store(dir / "defaults.json");
    NotificationCenter center;
    ShownFrame frame;
    frame.rect = RectL(area.x, displays->snapshot().main()->bounds.height - area.y - area.height, area.width, area.height);
    AppStateServices services;
    services.parts = &frame;
    AppState state(store, *displays, center, std::move(services));
    state.insetInPixels = 0;
    state.virtualCameraEnabled = true;
    VirtualCameraManager::shared().status = VirtualCameraManager::Status::active();

    auto& writer = VirtualCameraFrameWriter::shared();
    VirtualCameraFrameReader reader(writer.port());
    reader.setConsumerActive(true);
    state.startCapture();
    ASSERT_TRUE(state.isMirroring.get());
    EXPECT_FALSE(state.captureController->previewWindow()) << "no preview window with the camera output";

    // A 16:9 source fills the camera picture.
    std::vector<std::uint8_t> raw(std::size_t(reader.payloadCapacity()));
    PixelBufferRef picture;
    int decoded = 0;
    ASSERT_TRUE(processEventsUntil([&] {
        const auto result = reader.pollFrame(raw.data(), std::int64_t(raw.size()));
        if (result.kind != VirtualCameraPollResult::Kind::decodedFrame) return false;
        picture = result.pixelBuffer;
        ++decoded;
        return decoded >= 5;
    })) << decoded << " frames decoded";
    ASSERT_EQ(picture->width(), 640);
    ASSERT_EQ(picture->height(), 360);
    EXPECT_GT(psnr(*picture, *expected, 640, 360), 35.0);

    stopAndAwaitCapture(&state, [&] { state.stopCapture(); });
    source.animate(0);
    LinkTestClient client(writer.port());
    ASSERT_TRUE(client.connected());
    const auto reply = client.request();
    ASSERT_TRUE(reply);
    EXPECT_EQ(reply->header.reserved, 1u) << "serving ended after frames were published";
    EXPECT_EQ(reply->header.payloadSize, 0u);
}

TEST_F(SessionCamera, AChosenApplicationsWindowIsBlurredInTheCameraPictureAndAPausePublishesNothing) {
    std::string error;
    auto desktop = XEventHub::create(*displays, AppIdentity::shared(), &error);
    ASSERT_TRUE(desktop) << error;

    // The frame at root pixels (40, 40), 960 x 420: letterboxed 1:1 into a 960 x 540 camera picture,
    // 60 pixels down.
    const PixelRect frameArea{40, 40, 960, 420};
    XClient blurred({100, 100, 300, 200, 0, "Blurred", "OrvessaBlurred"});
    XClient sharp({560, 100, 300, 200, 0, "Sharp", "OrvessaSharp"});
    XClient ticking({300, 360, 100, 60, 0x2255AA, "Ticking", "OrvessaTicking"});
    blurred.showCheckerboard(8);
    sharp.showCheckerboard(8);
    // Frames keep coming, slowly enough for a reader that must see each one.
    ticking.animate(200);
    auto inside = [&](const XClient& client) {
        const PixelRect area = clientArea(x->get(), x->root(), client.window());
        return PixelRect{area.x + 16, area.y + 16, area.width - 32, area.height - 32};
    };
    const PixelRect blurredArea = inside(blurred), sharpArea = inside(sharp);
    const auto reference = grab(x->get(), x->root(), sharpArea);
    const double sharpVariance = brightnessVariance(*reference, 0, 0, sharpArea.width, sharpArea.height);
    ASSERT_GT(sharpVariance, 10000);

    TempDir dir;
    DefaultsStore store(dir / "defaults.json");
    TrackedFrame parts(*desktop, *displays, {[] { return true; }, [] {}});
    const RectL frame(frameArea.x, displays->snapshot().main()->bounds.height - frameArea.y - frameArea.height,
                      frameArea.width, frameArea.height);
    parts.rect = frame;
    AppStateServices services;
    services.parts = &parts;
    AppState state(store, *displays, NotificationCenter::defaultCenter(), std::move(services));
    state.insetInPixels = 0;
    state.frameRect = frame;
    state.virtualCameraEnabled = true;
    state.blurredApps = {BlurredApp("orvessablurred", true)};
    state.blurSpecificApps = true;
    VirtualCameraManager::shared().status = VirtualCameraManager::Status::active();

    std::optional<PulledPictures> camera(std::in_place, VirtualCameraFrameWriter::shared().port());
    state.startCapture();
    ASSERT_TRUE(state.isMirroring.get());
    double blurredShown = -1, sharpShown = -1;
    EXPECT_TRUE(processEventsUntil([&] {
        const auto decoded = camera->latest().picture;
        if (!decoded || decoded->width() != 960 || decoded->height() != 540) return false;
        const auto picture = shownAsBgra(decoded);
        blurredShown = brightnessVariance(*picture, blurredArea.x - frameArea.x, blurredArea.y - frameArea.y + 60,
                                          blurredArea.width, blurredArea.height);
        sharpShown = brightnessVariance(*picture, sharpArea.x - frameArea.x, sharpArea.y - frameArea.y + 60,
                                        sharpArea.width, sharpArea.height);
        return blurredShown < 0.1 * sharpVariance && std::abs(sharpShown - sharpVariance) < 0.05 * sharpVariance;
    })) << "blurred " << blurredShown << ", sharp " << sharpShown << " of " << sharpVariance;

    // Paused: the camera is offered no new frame while the screen keeps changing. The server's
    // frame number is read straight from the link, once the frames on their way are published.
    // A connection let in gets the last picture again as a keyframe when no frame follows within
    // the keyframe wait, paused or not: the decoding client, which reconnects after a missed
    // frame, is gone first, and a frame stored after the link's own admission settles its wait.
    camera.reset();
    auto& writer = VirtualCameraFrameWriter::shared();
    LinkTestClient link(writer.port());
    ASSERT_TRUE(link.connected());
    auto servedFrame = [&] {
        bool drained = false;
        MainQueue::async([&] { drained = true; });
        processEventsUntil([&] { return drained; });
        writer.waitUntilPublished();
        const auto reply = link.request();
        return reply ? reply->header.frameCount : 0;
    };
    const std::uint64_t admittedAt = servedFrame();
    ASSERT_TRUE(processEventsUntil([&] { return servedFrame() > admittedAt; })) << "no frame after the link's admission";
    state.isMirroringPaused = true;
    state.captureController->togglePause();
    ASSERT_TRUE(processEventsUntil([&] { return !state.captureController->isStreamCapturing(); })) << "the stream did not stop";
    const std::uint64_t pausedAt = servedFrame();
    processEventsUntil([] { return false; }, 800ms);
    EXPECT_EQ(servedFrame(), pausedAt) << "a frame was published while paused";
    state.isMirroringPaused = false;
    state.captureController->togglePause();
    EXPECT_TRUE(processEventsUntil([&] { return servedFrame() > pausedAt; })) << "no frames after the resume";

    stopAndAwaitCapture(&state, [&] { state.stopCapture(); });
    ticking.animate(0);
}
