// A mirroring run with the camera output, end to end: the frame's region on the test X server,
// captured, encoded and served on the camera link, decoded by the camera helper's frame reader; the
// stop clears what the link serves. The camera's setup is not here: its status is set to active.
#include "ShownFrame.h"

#include "app/AppState.h"
#include "camera_link/LinkTestClient.h"
#include "camera_link/VirtualCameraFrameReader.h"
#include "camera_link/VirtualCameraFrameWriter.h"
#include "controllers/PartialScreenCaptureController.h"
#include "platform/display/X11DisplayList.h"
#include "platform/display/XConnection.h"
#include "platform/foundation/DefaultsStore.h"
#include "platform/foundation/QtScheduler.h"
#include "services/VirtualCameraManager.h"
#include "support/QtApplication.h"
#include "support/TempDir.h"
#include "support/VideoCheck.h"
#include "support/XClient.h"
#include "support/XReadBack.h"

#include <gtest/gtest.h>

#include <cstdlib>

using namespace orvessa;
using namespace orvessa::test;
using namespace std::chrono_literals;

TEST(SessionCamera, TheCameraLinkServesTheFramesRegionUntilTheStop) {
    // The frame writer reads its port once, when it is first used.
    setenv("ORVESSA_CAMERA_LINK_PORT", std::to_string(unusedLoopbackPort()).c_str(), 1);
    qtApplication();
    QtScheduler scheduler;
    std::string error;
    auto x = XConnection::open(&error);
    ASSERT_TRUE(x) << error;
    auto displays = X11DisplayList::open(&error);
    ASSERT_TRUE(displays) << error;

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

    state.stopCapture();
    source.animate(0);
    LinkTestClient client(writer.port());
    ASSERT_TRUE(client.connected());
    const auto reply = client.request();
    ASSERT_TRUE(reply);
    EXPECT_EQ(reply->header.reserved, 1u) << "serving ended after frames were published";
    EXPECT_EQ(reply->header.payloadSize, 0u);
    processEventsUntil([] { return false; }, 300ms);
}
