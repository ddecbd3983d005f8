// The capture stream on the test X server: pictures, pacing, the cursor, clipping, and the
// paintings our windows hand over where the screen cannot blend them.
#include "Frames.h"
#include "OwnWindow.h"

#include "platform/capture/ScreenCaptureStream.h"
#include "platform/capture/WindowPictures.h"
#include "platform/display/X11DisplayList.h"
#include "platform/display/XConnection.h"
#include "support/XClient.h"

#include <gtest/gtest.h>
#include <xcb/xcb.h>
#include <xcb/xtest.h>

#include <algorithm>
#include <thread>
#include <vector>

using namespace orvessa;
using namespace orvessa::test;
using namespace std::chrono_literals;

namespace {
struct Placement {
    int x, y;
};

// Where a window's contents lie on the root.
Placement rootOrigin(std::uint32_t window) {
    auto connection = XConnection::open(nullptr);
    auto* c = connection->get();
    auto* reply = xcb_translate_coordinates_reply(c, xcb_translate_coordinates(c, window, connection->root(), 0, 0), nullptr);
    Placement p{reply->dst_x, reply->dst_y};
    free(reply);
    return p;
}

void movePointer(int x, int y) {
    auto connection = XConnection::open(nullptr);
    auto* c = connection->get();
    xcb_test_fake_input(c, XCB_MOTION_NOTIFY, 0, XCB_CURRENT_TIME, connection->root(), static_cast<std::int16_t>(x),
                        static_cast<std::int16_t>(y), 0);
    free(xcb_get_input_focus_reply(c, xcb_get_input_focus(c), nullptr));
}

DisplayID firstDisplay() {
    auto connection = XConnection::open(nullptr);
    return X11DisplayList::query(connection->get(), connection->root(), nullptr)->mainDisplayID;
}

StreamConfiguration configuration(RectT source, int fps = 60, bool cursor = false) {
    StreamConfiguration config;
    config.minimumFrameInterval = {1, fps};
    config.showsCursor = cursor;
    config.sourceRect = source;
    config.width = static_cast<int>(source.width);
    config.height = static_cast<int>(source.height);
    return config;
}

struct RunningStream {
    FrameCollector frames;
    std::unique_ptr<ScreenCaptureStream> stream;
    RunningStream(RectT source, int fps = 60, bool cursor = false) {
        ContentFilter filter(firstDisplay(), {}, {});
        stream = std::make_unique<ScreenCaptureStream>(filter, configuration(source, fps, cursor));
        EXPECT_FALSE(stream->addStreamOutput([this](const PixelBufferRef& f) { frames.add(f); }));
        auto error = stream->startCapture();
        EXPECT_FALSE(error) << *error;
    }
};
} // namespace

TEST(ScreenCaptureStream, CapturedRectangleHoldsThePixelsTheClientDrew) {
    XClient client({300, 200, 200, 100, 0x3366CC});
    const auto at = rootOrigin(client.window());
    RunningStream run(RectT(at.x - 20, at.y - 10, 240, 120));
    auto frame = run.frames.waitFor([](const CapturedFrame& f) { return f.filled(20, 10, 200, 100, 0x3366CC); });
    ASSERT_TRUE(frame);
    EXPECT_EQ(frame->width, 240);
    EXPECT_EQ(frame->height, 120);
    for (auto pixel : frame->pixels) ASSERT_EQ(pixel >> 24, 0xFFu); // alpha set on every pixel

    client.setColour(0x00AA00);
    EXPECT_TRUE(run.frames.waitFor([](const CapturedFrame& f) { return f.filled(20, 10, 200, 100, 0x00AA00); }));
}

TEST(ScreenCaptureStream, StillScreenYieldsNoFrameAndRepaintsArePacedByTheInterval) {
    XClient client({1200, 100, 120, 80, 0xCC3300});
    const auto at = rootOrigin(client.window());
    RunningStream run(RectT(at.x, at.y, 120, 80), 30);
    ASSERT_TRUE(run.frames.waitFor([](const CapturedFrame& f) { return f.filled(0, 0, 120, 80, 0xCC3300); }));
    const auto still = run.frames.count();
    std::this_thread::sleep_for(300ms);
    EXPECT_EQ(run.frames.count(), still) << "frames arrived while nothing changed";

    client.animate(5);
    ASSERT_TRUE(run.frames.waitFor([](const CapturedFrame&) { return true; }, 5s, still + 12));
    client.animate(0);
    // Arrival times are taken in the handler, a moment after the stream let the frame go: a thread
    // held up there on a busy machine makes one gap look shorter by as much as the one before grew.
    // So the gaps are paced as a whole (their median), and none is as short as half an interval.
    const auto frames = run.frames.frames();
    std::vector<std::chrono::steady_clock::duration> gaps;
    for (std::size_t i = still + 1; i < frames.size(); ++i) {
        gaps.push_back(frames[i].at - frames[i - 1].at);
        EXPECT_GE(gaps.back(), 1000ms / 30 / 2) << "frame " << i;
    }
    std::nth_element(gaps.begin(), gaps.begin() + std::ptrdiff_t(gaps.size() / 2), gaps.end());
    EXPECT_GE(gaps[gaps.size() / 2], 1000ms / 30 - 2ms) << "median gap";

    ASSERT_FALSE(run.stream->stopCapture());
    const auto stopped = run.frames.count();
    client.animate(5);
    std::this_thread::sleep_for(200ms);
    client.animate(0);
    EXPECT_EQ(run.frames.count(), stopped) << "frames arrived after the stop";
}

// Started again at once, the stream holds its first frame until a second has passed since the last
// one went out; a new interval chosen meanwhile must not be cut off by that frame's going out.
TEST(ScreenCaptureStream, ANewIntervalWhileAFrameWaitsForItsTimeKeepsTheStreamGoing) {
    XClient client({900, 500, 100, 60, 0x2255AA});
    const auto at = rootOrigin(client.window());
    const RectT source(at.x, at.y, 100, 60);
    RunningStream run(source, 1);
    ASSERT_TRUE(run.frames.waitFor([](const CapturedFrame& f) { return f.filled(0, 0, 100, 60, 0x2255AA); }));
    ASSERT_FALSE(run.stream->stopCapture());
    const auto stopped = run.frames.count();
    ASSERT_FALSE(run.stream->startCapture());
    run.stream->updateConfiguration(configuration(source, 2));
    ASSERT_TRUE(run.frames.waitForFrame(stopped)) << "no frame for the new interval";

    // Drawn right after a grab, the change waits for the next tick.
    client.setColour(0x44BB22);
    EXPECT_TRUE(run.frames.waitFor([](const CapturedFrame& f) { return f.filled(0, 0, 100, 60, 0x44BB22); }))
        << "the stream stopped ticking";
}

TEST(ScreenCaptureStream, CursorIsDrawnOnlyWhenAskedAndItsMovementMakesAFrame) {
    XClient client({1500, 300, 200, 200, 0x808080});
    const auto at = rootOrigin(client.window());
    movePointer(at.x + 100, at.y + 100);
    auto uniform = [](const CapturedFrame& f) { return f.filled(0, 0, f.width, f.height, 0x808080); };
    {
        RunningStream run(RectT(at.x, at.y, 200, 200), 60, false);
        auto frame = run.frames.waitForFrame();
        ASSERT_TRUE(frame);
        EXPECT_TRUE(uniform(*frame)) << "the cursor was drawn although it is off";
    }
    RunningStream run(RectT(at.x, at.y, 200, 200), 60, true);
    auto frame = run.frames.waitForFrame();
    ASSERT_TRUE(frame);
    EXPECT_FALSE(uniform(*frame)) << "no cursor in the picture";
    // Nothing else changes there: only the movement can make a frame that shows the cursor at its
    // new place and no longer at the old one.
    const auto before = run.frames.count();
    movePointer(at.x + 50, at.y + 60);
    EXPECT_TRUE(run.frames.waitFor(
        [](const CapturedFrame& f) { return !f.filled(38, 48, 26, 26, 0x808080) && f.filled(88, 88, 26, 26, 0x808080); },
        10s, before))
        << "moving the cursor made no frame";
}

TEST(ScreenCaptureStream, PartBeyondTheDisplayIsBlack) {
    XClient client({3740, 980, 80, 60, 0xFFFF00});
    const auto at = rootOrigin(client.window());
    // The window manager keeps the window on the screen; the source reaches beyond its corner.
    const int inX = 3840 - at.x, inY = 1080 - at.y;
    ASSERT_GT(inX, 0);
    ASSERT_GT(inY, 0);
    RunningStream run(RectT(at.x, at.y, inX + 100, inY + 50));
    auto frame = run.frames.waitFor([&](const CapturedFrame& f) {
        return f.filled(0, 0, std::min(inX, 80), std::min(inY, 60), 0xFFFF00);
    });
    ASSERT_TRUE(frame);
    EXPECT_TRUE(frame->filled(inX, 0, 100, inY + 50, 0x000000));
    EXPECT_TRUE(frame->filled(0, inY, inX + 100, 50, 0x000000));
    EXPECT_EQ(frame->argb(inX + 50, inY + 20) >> 24, 0xFFu);
}

// A window of ours that the screen cannot blend (no compositing manager) shows a stand-in (here:
// opaque red where it paints most) and hands its painting over. The picture shows that painting
// laid over what lies beneath the window by its alpha, never the stand-in, and another program's
// window above ours as it is; once the painting is withdrawn, the window as the screen shows it.
TEST(ScreenCaptureStream, AHandedOverPaintingIsLaidOverWhatLiesBeneathTheWindow) {
    constexpr std::uint32_t backdropColour = 0x2060A0, aboveColour = 0x00C000;
    XClient backdrop({600, 500, 300, 200, backdropColour, "backdrop", "OrvessaTestBackdrop"});
    const auto at = rootOrigin(backdrop.window());
    OwnWindow ours(at.x + 50, at.y + 50, 200, 100, 0xFF0000);
    ours.setShape({{20, 20, 40, 40}});
    // Its painting from (10, 10) of the window on: the stand-in's square in red at alpha 0.5, and a
    // faint red stripe below it that the stand-in leaves out.
    constexpr std::uint32_t half = 0x80800000, faint = 0x20200000;
    auto pixels = PixelBuffer::create(120, 60, PixelFormat::bgra);
    for (int y = 0; y < 60; ++y)
        for (int x = 0; x < 120; ++x) {
            const int wx = x + 10, wy = y + 10;
            const bool square = wx >= 20 && wx < 60 && wy >= 20 && wy < 60, stripe = wy >= 65;
            reinterpret_cast<std::uint32_t*>(pixels->baseAddress() + std::size_t(y) * pixels->bytesPerRow())[x] =
                square ? half : stripe ? faint : 0;
        }
    XClient other({1500, 100, 50, 50, aboveColour, "above", "OrvessaTestAbove"});
    other.popup(at.x + 50 + 100, at.y + 50, 40, 100); // over the stripe's right end
    WindowPictures::shared().publish(ours.window(), {pixels, 10, 10});

    auto over = [](std::uint32_t painted, std::uint32_t beneath) {
        const std::uint32_t alpha = painted >> 24;
        std::uint32_t out = 0;
        for (int shift = 0; shift < 24; shift += 8)
            out |= ((painted >> shift & 0xFF) + ((beneath >> shift & 0xFF) * (255 - alpha) + 127) / 255) << shift;
        return out;
    };
    auto near = [](std::uint32_t a, std::uint32_t b) {
        for (int shift = 0; shift < 24; shift += 8)
            if (std::abs(int(a >> shift & 0xFF) - int(b >> shift & 0xFF)) > 2) return false;
        return true;
    };
    // Window (x, y) in the picture.
    auto shown = [](const CapturedFrame& f, int x, int y) { return f.rgb(50 + x, 50 + y); };
    RunningStream run(RectT(at.x, at.y, 300, 200));
    auto frame = run.frames.waitFor([&](const CapturedFrame& f) { return near(shown(f, 30, 30), over(half, backdropColour)); });
    ASSERT_TRUE(frame) << std::hex << "the square shows " << shown(run.frames.frames().back(), 30, 30);
    EXPECT_TRUE(near(shown(*frame, 21, 21), over(half, backdropColour)));
    EXPECT_TRUE(near(shown(*frame, 80, 67), over(faint, backdropColour))) << std::hex << shown(*frame, 80, 67);
    EXPECT_EQ(shown(*frame, 120, 67), aboveColour) << "the other program's window above ours";
    EXPECT_EQ(shown(*frame, 150, 40), backdropColour) << "where the window paints nothing";
    EXPECT_EQ(shown(*frame, 5, 30), backdropColour);

    const auto before = run.frames.count();
    WindowPictures::shared().withdraw(ours.window());
    EXPECT_TRUE(run.frames.waitFor(
        [&](const CapturedFrame& f) { return shown(f, 30, 30) == 0xFF0000 && shown(f, 80, 67) == backdropColour; }, 10s, before))
        << "the window as the screen shows it";
}
