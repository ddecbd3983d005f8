// The preview window under openbox, and frames end to end on the test X server: a pattern drawn by
// another client is captured and shown in the preview window, or rendered for the camera, encoded
// and pulled over the camera link by the camera helper's frame reader.
#include "FakeCaptureAppState.h"

#include "camera_link/LinkTestClient.h"
#include "camera_link/VirtualCameraFrameReader.h"
#include "camera_link/VirtualCameraFrameWriter.h"
#include "platform/display/CoordinateSpaces.h"
#include "platform/display/X11DisplayList.h"
#include "platform/display/XConnection.h"
#include "platform/foundation/QtScheduler.h"
#include "platform/windows/XProperties.h"
#include "services/capture/OffscreenWindow.h"
#include "services/capture/PartialScreenCaptureController.h"
#include "support/QtApplication.h"
#include "support/VideoCheck.h"
#include "support/XClient.h"
#include "support/XReadBack.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>

using namespace orvessa;
using namespace orvessa::test;
using namespace std::chrono_literals;

namespace {
class FrameFlowX11 : public testing::Test {
protected:
    static void SetUpTestSuite() {
        // The frame writer reads its port once, when it is first used.
        setenv("ORVESSA_CAMERA_LINK_PORT", std::to_string(unusedLoopbackPort()).c_str(), 1);
        qtApplication();
    }
    void SetUp() override {
        scheduler = std::make_unique<QtScheduler>();
        std::string error;
        displays = X11DisplayList::open(&error);
        ASSERT_TRUE(displays) << error;
        x = XConnection::open(&error);
        ASSERT_TRUE(x) << error;
        atoms = std::make_unique<XAtoms>(x->get());
        controller = PartialScreenCaptureController::create(*displays);
        controller->setAppState(&state);
        controller->updateInsets(0);
        controller->setDisplayID(displays->snapshot().mainDisplayID);
    }
    void TearDown() override {
        controller->stopCapture();
        pumpUntil([&] { return controller.use_count() == 1; });
        controller.reset();
        scheduler.reset();
    }

    // The deadline only a window that never comes can reach: a busy machine can hold the window
    // manager up for seconds.
    bool pumpUntil(const std::function<bool()>& done, std::chrono::milliseconds timeout = 30s) {
        return processEventsUntil(done, timeout);
    }
    void pumpFor(std::chrono::milliseconds time) {
        pumpUntil([] { return false; }, time);
    }

    std::vector<std::uint32_t> property(std::uint32_t window, const char* name, std::uint32_t type) {
        return PropertyRequest(x->get(), window, (*atoms)[name], type).cardinals().value_or(std::vector<std::uint32_t>{});
    }
    bool has(const std::vector<std::uint32_t>& values, const char* atom) {
        return std::find(values.begin(), values.end(), (*atoms)[atom]) != values.end();
    }
    PixelRect clientArea(std::uint32_t window) { return test::clientArea(x->get(), x->root(), window); }
    // Where the window manager put a client's outer frame.
    PixelRect actualFrame(std::uint32_t window) {
        PixelRect r = clientArea(window);
        const auto extents = property(window, "_NET_FRAME_EXTENTS", XCB_ATOM_CARDINAL);
        if (extents.size() == 4) r = {r.x - int(extents[0]), r.y - int(extents[2]), r.width + int(extents[0] + extents[1]), r.height + int(extents[2] + extents[3])};
        return r;
    }
    // The controller's frame of the preview window in root pixels.
    PixelRect rootFrame(const RectC& frame) {
        const CoordinateSpaces spaces(displays->snapshot());
        return toPixels(spaces.toR(spaces.toG(frame)));
    }
    // The capture rectangle (display-local, y up) of a root area on the main display.
    RectL captureRect(const PixelRect& area) {
        return RectL(area.x, displays->snapshot().main()->bounds.height - area.y - area.height, area.width, area.height);
    }
    PixelBufferRef grab(std::uint32_t drawable, const PixelRect& r) { return test::grab(x->get(), drawable, r); }
    std::uint32_t previewXWindow() { return static_cast<std::uint32_t>(controller->previewWindow()->winId()); }
    // The preview is mapped (with the run's first picture) and the placement has settled.
    bool showPreviewAndSettle() {
        controller->showPreview();
        if (!controller->previewWindow()) return false;
        const bool mapped = pumpUntil([&] { return !property(previewXWindow(), "_NET_FRAME_EXTENTS", XCB_ATOM_CARDINAL).empty() &&
                                                   controller->previewWindow()->isVisible(); });
        pumpFor(800ms);
        return mapped;
    }

    std::unique_ptr<QtScheduler> scheduler;
    FakeCaptureAppState state;
    std::unique_ptr<X11DisplayList> displays;
    std::unique_ptr<XConnection> x;
    std::unique_ptr<XAtoms> atoms;
    std::shared_ptr<PartialScreenCaptureController> controller;
};
} // namespace

TEST_F(FrameFlowX11, ThePreviewIsStickyUnfocusedBehindOthersCentredAndCannotBeClosed) {
    XClient other({1700, 400, 400, 300, 0x00AA00, "other", "OrvessaTestOther"});
    state.title = "Orvessa Preview";
    controller->setupCapture(RectL(100, 100, 640, 360), false, false, false);
    ASSERT_TRUE(showPreviewAndSettle());
    const std::uint32_t preview = previewXWindow();

    // Openbox keeps a sticky window on desktop 0xFFFFFFFF (all of them).
    EXPECT_EQ(property(preview, "_NET_WM_DESKTOP", XCB_ATOM_CARDINAL), std::vector<std::uint32_t>{0xFFFFFFFF}) << "on every desktop";
    // No close function in the Motif hints (flags, functions, ...). Openbox shows its close button
    // all the same; the close it then asks for is refused.
    const auto motif = property(preview, "_MOTIF_WM_HINTS", (*atoms)["_MOTIF_WM_HINTS"]);
    ASSERT_GE(motif.size(), 2u);
    EXPECT_TRUE(motif[0] & 1u) << "functions given";
    EXPECT_FALSE(motif[1] & 0x20u) << "no close function";
    xcb_client_message_event_t close{};
    close.response_type = XCB_CLIENT_MESSAGE;
    close.format = 32;
    close.window = preview;
    close.type = (*atoms)["_NET_CLOSE_WINDOW"];
    close.data.data32[1] = 2; // from a pager, as a close button does
    xcb_send_event(x->get(), 0, x->root(), XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY,
                   reinterpret_cast<const char*>(&close));
    xcb_flush(x->get());
    pumpFor(300ms);
    EXPECT_TRUE(controller->previewWindow()->isVisible()) << "closing is refused";
    EXPECT_FALSE(property(preview, "_NET_FRAME_EXTENTS", XCB_ATOM_CARDINAL).empty()) << "still managed";
    EXPECT_NE(property(x->root(), "_NET_ACTIVE_WINDOW", XCB_ATOM_WINDOW), std::vector<std::uint32_t>{preview}) << "not focused";
    // The server's own stacking order, not only the window manager's list.
    EXPECT_LT(stackingPlace(x->get(), x->root(), preview), stackingPlace(x->get(), x->root(), other.window()))
        << "behind the other client's window";
    EXPECT_EQ(PropertyRequest(x->get(), preview, (*atoms)["_NET_WM_NAME"], (*atoms)["UTF8_STRING"]).text(), "Orvessa Preview");

    // Centred on the display, title bar included; what the controller holds is where it is.
    const PixelRect frame = actualFrame(preview);
    EXPECT_EQ(clientArea(preview).width, 640);
    EXPECT_GT(frame.height, 360) << "the title bar counts";
    EXPECT_NEAR(frame.x + frame.width / 2.0, 3840 / 2.0, 1.0);
    EXPECT_NEAR(frame.y + frame.height / 2.0, 1080 / 2.0, 1.0);
    EXPECT_EQ(rootFrame(*controller->previewWindowFrame()), frame);
    EXPECT_EQ(rootFrame(*controller->lastProgrammaticFrame()), frame);
}

TEST_F(FrameFlowX11, TheParkedPreviewShowsNoPixelAndNoMoveIsSeen) {
    const PixelRect top{0, 0, 3840, 60};
    const auto screenBefore = grab(x->root(), top);
    const auto workAreaBefore = property(x->root(), "_NET_WORKAREA", XCB_ATOM_CARDINAL);
    state.hidePreview = true;
    controller->setupCapture(RectL(100, 100, 640, 360), false, false, false);
    ASSERT_TRUE(showPreviewAndSettle());
    // Wholly above the display, title bar included: openbox would keep a tenth of it on screen, but
    // not of a window that reserves screen space, which this one does where no monitor is.
    const PixelRect parked = actualFrame(previewXWindow());
    EXPECT_LE(parked.maxY(), 0) << parked.y << " + " << parked.height;
    EXPECT_EQ(rootFrame(*controller->lastProgrammaticFrame()), parked);
    EXPECT_NEAR(parked.x + parked.width / 2.0, 3840 / 2.0, 1.0);
    const auto screenParked = grab(x->root(), top);
    ASSERT_TRUE(screenBefore && screenParked);
    EXPECT_EQ(std::memcmp(screenBefore->baseAddress(), screenParked->baseAddress(), std::size_t(screenBefore->bytesPerRow()) * 60), 0)
        << "no pixel of the preview on screen";
    EXPECT_EQ(property(x->root(), "_NET_WORKAREA", XCB_ATOM_CARDINAL), workAreaBefore) << "no space reserved";

    // A new rectangle: still parked, and the difference from what was asked is no user move.
    controller->updateCaptureRect(RectL(100, 100, 480, 200));
    EXPECT_TRUE(pumpUntil([&] {
        return clientArea(previewXWindow()).width == 480 && rootFrame(*controller->lastProgrammaticFrame()) == actualFrame(previewXWindow());
    })) << clientArea(previewXWindow()).width;
    pumpFor(300ms); // the window manager's answer to the resize, which must not count as a move
    EXPECT_FALSE(controller->hasCustomPreviewPosition());
    EXPECT_EQ(rootFrame(*controller->lastProgrammaticFrame()), actualFrame(previewXWindow()));

    // Brought back: centred, an ordinary window again.
    state.hidePreview = false;
    controller->updatePreviewWindowPosition();
    const auto centred = [&] {
        const PixelRect back = actualFrame(previewXWindow());
        return std::abs(back.y + back.height / 2.0 - 1080 / 2.0) <= 1.0;
    };
    EXPECT_TRUE(pumpUntil(centred)) << actualFrame(previewXWindow()).y;
    pumpFor(300ms);
    EXPECT_FALSE(controller->hasCustomPreviewPosition());
    EXPECT_TRUE(property(previewXWindow(), "_NET_WM_STRUT_PARTIAL", XCB_ATOM_CARDINAL).empty());
}

TEST_F(FrameFlowX11, ThePreviewShowsThePatternOfAnotherClient) {
    XClient source({100, 100, 480, 270, 0x000000, "pattern", "OrvessaTestPattern"});
    source.showPattern();
    const PixelRect area = clientArea(source.window());
    const auto expected = grab(x->root(), area);
    controller->setupCapture(captureRect(area), false, false, false);
    ASSERT_TRUE(showPreviewAndSettle());
    const PixelRect shown{0, 0, area.width, area.height};
    ASSERT_EQ(clientArea(previewXWindow()).width, area.width) << "one point per point; Qt size " << controller->previewWindow()->width() << " rect " << controller->captureRect().width;
    double quality = 0;
    EXPECT_TRUE(pumpUntil([&] {
        auto picture = grab(previewXWindow(), shown);
        quality = picture ? psnr(*picture, *expected, area.width, area.height) : 0;
        return quality > 35;
    })) << "PSNR " << quality;
}

TEST_F(FrameFlowX11, TheCameraPictureDecodesToThePatternBetweenBlackBars) {
    XClient source({100, 100, 600, 400, 0x000000, "pattern", "OrvessaTestPattern"});
    source.showPattern();
    source.animate(30); // repainted unchanged, so that frames keep coming
    const PixelRect area = clientArea(source.window());
    ASSERT_EQ(area.width, 600);
    const auto expected = grab(x->root(), area);

    auto& writer = VirtualCameraFrameWriter::shared();
    writer.ensureReady();
    VirtualCameraFrameReader reader(writer.port());
    reader.setConsumerActive(true);
    ASSERT_TRUE(pumpUntil([&] { return writer.activeClientCount() == 1; }));
    state.camera = true;
    controller->setAppState(&state);
    controller->setupCapture(captureRect(area), false, false, false);
    controller->showPreview();
    EXPECT_FALSE(controller->previewWindow()) << "no preview window with the camera output";

    // 600 × 400 becomes 711 × 400 with the picture at column 56.
    std::vector<std::uint8_t> raw(std::size_t(reader.payloadCapacity()));
    PixelBufferRef picture;
    int decoded = 0;
    ASSERT_TRUE(pumpUntil([&] {
        const auto result = reader.pollFrame(raw.data(), std::int64_t(raw.size()));
        if (result.kind != VirtualCameraPollResult::Kind::decodedFrame) return false;
        EXPECT_EQ(result.info.width, 711);
        EXPECT_EQ(result.info.height, 400);
        picture = shownAsBgra(result.pixelBuffer);
        ++decoded;
        return decoded >= 5 && writer.preferredPixelFormat() == PixelFormat::yuv420p;
    }, 10s)) << decoded << " frames decoded";
    ASSERT_TRUE(picture);
    EXPECT_GT(psnr(*picture, 56, 0, *expected, 600, 400), 35.0);
    int brightest = 0;
    for (int y = 0; y < 400; y += 7)
        for (int column : {0, 20, 53, 658, 690, 710})
            brightest = std::max<int>(brightest, picture->baseAddress()[std::size_t(y) * picture->bytesPerRow() + 4 * column + 1]);
    EXPECT_LE(brightest, 12) << "the bars are black";
    source.animate(0);
}
