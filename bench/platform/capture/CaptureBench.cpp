// The cost of one captured frame of 1920 x 1080: a plain grab, with the cursor, with one window
// left out and repainted from what lies beneath, and the frame as a screen without a compositing
// manager shows it: its border's handles (left out) reaching into the picture, and the overlay cut
// to what it shows, as it is or with its painting laid over what lies beneath it (strokes, or the
// spotlight's shade over all of it). And the magnifier's picture: 240 x 240 around the pointer with
// our overlay window left out, and its enlargement. Starts its own Xvfb; the desktop beneath is
// drawn by a child process (another client), the left-out windows and the overlay are our own.
#include "platform/capture/CaptureEngine.h"
#include "platform/capture/DisplayGrabber.h"
#include "platform/capture/WindowPictures.h"
#include "platform/display/X11DisplayList.h"
#include "platform/display/XConnection.h"
#include "platform/video/LanczosScaler.h"
#include "platform/windows/AppIdentity.h"
#include "support/XServer.h"

#include <benchmark/benchmark.h>
#include <xcb/shape.h>
#include <xcb/xcb.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <stdexcept>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

using namespace orvessa;

namespace {
pid_t painter = 0;

xcb_window_t makeWindow(xcb_connection_t* c, int x, int y, int w, int h, std::uint32_t rgb, bool overrideRedirect) {
    xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(c)).data;
    const xcb_window_t window = xcb_generate_id(c);
    const std::uint32_t values[] = {rgb, overrideRedirect ? 1u : 0u};
    xcb_create_window(c, XCB_COPY_FROM_PARENT, window, screen->root, static_cast<std::int16_t>(x),
                      static_cast<std::int16_t>(y), static_cast<std::uint16_t>(w), static_cast<std::uint16_t>(h), 0,
                      XCB_WINDOW_CLASS_INPUT_OUTPUT, screen->root_visual, XCB_CW_BACK_PIXEL | XCB_CW_OVERRIDE_REDIRECT,
                      values);
    return window;
}

// Another client draws the desktop: a full-size window with a pattern and a few windows over it.
void startPainter() {
    painter = fork();
    if (painter != 0) {
        std::this_thread::sleep_for(std::chrono::milliseconds(500));
        return;
    }
    xcb_connection_t* c = xcb_connect(nullptr, nullptr);
    const xcb_window_t desktop = makeWindow(c, 0, 0, 1920, 1080, 0x204060, true);
    xcb_map_window(c, desktop);
    for (int i = 0; i < 6; ++i) xcb_map_window(c, makeWindow(c, 100 + 250 * i, 80 + 120 * i, 500, 300, 0x303030 * (i + 1), true));
    xcb_gcontext_t gc = xcb_generate_id(c);
    std::uint32_t colour = 0xC0A000;
    xcb_create_gc(c, gc, desktop, XCB_GC_FOREGROUND, &colour);
    for (int y = 0; y < 1080; y += 40) {
        const xcb_rectangle_t stripe{0, static_cast<std::int16_t>(y), 1920, 10};
        xcb_poly_fill_rectangle(c, desktop, gc, 1, &stripe);
    }
    xcb_flush(c);
    pause();
    _exit(0);
}

// 60 strokes of 300 x 4 pixels over the overlay, a row apart from one another by 16.
std::vector<xcb_rectangle_t> strokes() {
    std::vector<xcb_rectangle_t> rects;
    for (int k = 0; k < 60; ++k)
        rects.push_back({static_cast<std::int16_t>(200 + (k % 4) * 400), static_cast<std::int16_t>(60 + k * 16), 300, 4});
    return rects;
}

// The overlay's painting: each stroke red, with a faint row above and below it (its antialiased
// edges); or the spotlight's shade, black at alpha 0.55 all over but for a circle of radius 100.
PixelBufferRef overlayPainting(bool spotlight) {
    PixelBufferRef picture = PixelBuffer::create(1920, 1080, PixelFormat::bgra);
    for (int y = 0; y < 1080; ++y) {
        auto* row = reinterpret_cast<std::uint32_t*>(picture->baseAddress() + std::size_t(y) * picture->bytesPerRow());
        for (int x = 0; x < 1920; ++x) {
            const int dx = x - 960, dy = y - 540;
            row[x] = spotlight ? (dx * dx + dy * dy < 100 * 100 ? 0 : 0x8C000000u) : 0;
        }
    }
    if (spotlight) return picture;
    for (const auto& r : strokes())
        for (int y = r.y - 1; y <= r.y + r.height; ++y) {
            auto* row = reinterpret_cast<std::uint32_t*>(picture->baseAddress() + std::size_t(y) * picture->bytesPerRow());
            const bool edge = y < r.y || y == r.y + r.height;
            for (int x = r.x; x < r.x + r.width; ++x) row[x] = edge ? 0x40400000u : 0xFFFF0000u;
        }
    return picture;
}

struct Fixture {
    test::XServer server{/*windowManager=*/false, "3840x1080x24"}; // first made, last gone
    std::unique_ptr<XConnection> own;
    xcb_window_t leftOut = 0;
    // The frame's windows as a screen without a compositing manager shows them: the overlay cut to
    // its strokes, and the border cut to its handles, eight squares of 20 pixels at the picture's
    // corners and the middles of its sides.
    xcb_window_t overlay = 0, handles = 0;
    DisplayID display = 0;

    Fixture() {
        startPainter();
        std::string error;
        own = XConnection::open(&error);
        if (!own) throw std::runtime_error(error);
        display = X11DisplayList::query(own->get(), own->root(), &error)->mainDisplayID;
        leftOut = makeWindow(own->get(), 400, 300, 640, 480, 0xFF0000, true);
        overlay = makeWindow(own->get(), 0, 0, 1920, 1080, 0xFF0000, true);
        const auto shape = strokes();
        xcb_shape_rectangles(own->get(), XCB_SHAPE_SO_SET, XCB_SHAPE_SK_BOUNDING, XCB_CLIP_ORDERING_UNSORTED, overlay, 0, 0,
                             static_cast<std::uint32_t>(shape.size()), shape.data());
        handles = makeWindow(own->get(), 0, 0, 1920, 1080, 0xFFFFFF, true);
        std::vector<xcb_rectangle_t> squares;
        for (const int x : {0, 950, 1900})
            for (const int y : {0, 530, 1060})
                if (x != 950 || y != 530) squares.push_back({static_cast<std::int16_t>(x), static_cast<std::int16_t>(y), 20, 20});
        xcb_shape_rectangles(own->get(), XCB_SHAPE_SO_SET, XCB_SHAPE_SK_BOUNDING, XCB_CLIP_ORDERING_UNSORTED, handles, 0, 0,
                             static_cast<std::uint32_t>(squares.size()), squares.data());
        xcb_warp_pointer(own->get(), XCB_NONE, own->root(), 0, 0, 0, 0, 960, 540);
        xcb_flush(own->get());
    }
    ~Fixture() {
        own.reset();
        kill(painter, SIGTERM);
        waitpid(painter, nullptr, 0);
    }
    void show(xcb_window_t window, bool shown) {
        if (shown) xcb_map_window(own->get(), window);
        else xcb_unmap_window(own->get(), window);
        std::free(xcb_get_input_focus_reply(own->get(), xcb_get_input_focus(own->get()), nullptr));
    }
    void showOwnWindow(bool shown) { show(leftOut, shown); }
};

Fixture& fixture() {
    static Fixture instance;
    return instance;
}

enum class Overlay { none, shown, strokesLaidOver, shadeLaidOver };

void grab(benchmark::State& state, bool cursor, bool leftOutWindow, Overlay overlay = Overlay::none) {
    auto& f = fixture();
    f.showOwnWindow(leftOutWindow);
    f.show(f.overlay, overlay != Overlay::none);
    f.show(f.handles, overlay != Overlay::none);
    if (overlay == Overlay::strokesLaidOver || overlay == Overlay::shadeLaidOver)
        WindowPictures::shared().publish(f.overlay, {overlayPainting(overlay == Overlay::shadeLaidOver), 0, 0});
    else WindowPictures::shared().withdraw(f.overlay);
    std::string error;
    auto engine = CaptureEngine::open(&error);
    if (!engine) {
        state.SkipWithError(error.c_str());
        return;
    }
    StreamConfiguration configuration;
    configuration.showsCursor = cursor;
    configuration.sourceRect = RectT(0, 0, 1920, 1080);
    configuration.width = 1920;
    configuration.height = 1080;
    // Our own application is left out, as in every capture, but for the overlay.
    ContentFilter filter(f.display, {{AppIdentity::ownApplicationID, getpid(), AppIdentity::ownApplicationName, true}},
                         {f.overlay});
    if (auto failure = engine->configure(filter, configuration)) {
        state.SkipWithError(failure->c_str());
        return;
    }
    engine->grab(&error); // segments, buffers and the redirection made before timing
    for (auto _ : state) {
        auto frame = engine->grab(&error);
        benchmark::DoNotOptimize(frame);
        if (!frame) state.SkipWithError(error.c_str());
    }
}
// One magnifier picture inside our window (which it leaves out), then the middle half of it
// enlarged back to 240 x 240 as the 2x magnifier draws it.
void zoom(benchmark::State& state, bool grabbing, bool enlarging) {
    auto& f = fixture();
    f.showOwnWindow(true);
    f.show(f.overlay, false);
    f.show(f.handles, false);
    DisplayGrabber grabber;
    const RectT region(600, 420, 240, 240);
    auto result = grabber.grabDisplayNow(f.display, {f.leftOut}, region);
    if (!result.picture) {
        state.SkipWithError(result.error.c_str());
        return;
    }
    LanczosScaler scaler;
    PixelBufferRef piece = PixelBuffer::create(120, 120, PixelFormat::bgra);
    PixelBufferRef large = PixelBuffer::create(240, 240, PixelFormat::bgra);
    for (auto _ : state) {
        if (grabbing) result = grabber.grabDisplayNow(f.display, {f.leftOut}, region);
        if (enlarging) {
            for (int y = 0; y < 120; ++y)
                std::memcpy(piece->baseAddress() + std::size_t(y) * piece->bytesPerRow(),
                            result.picture->baseAddress() + std::size_t(y + 60) * result.picture->bytesPerRow() + 60 * 4, 120 * 4);
            scaler.scale(*piece, *large, PictureArea{0, 0, 240, 240});
        }
        benchmark::DoNotOptimize(large->baseAddress());
        if (!result.picture) state.SkipWithError(result.error.c_str());
    }
}
} // namespace

static void BM_ZoomGrabAndEnlarge(benchmark::State& state) { zoom(state, true, true); }
static void BM_ZoomGrab(benchmark::State& state) { zoom(state, true, false); }
static void BM_ZoomEnlarge(benchmark::State& state) { zoom(state, false, true); }

BENCHMARK(BM_ZoomGrabAndEnlarge)->Unit(benchmark::kMillisecond)->UseRealTime()->Repetitions(9)->ReportAggregatesOnly(true);
BENCHMARK(BM_ZoomGrab)->Unit(benchmark::kMillisecond)->UseRealTime()->Repetitions(9)->ReportAggregatesOnly(true);
BENCHMARK(BM_ZoomEnlarge)->Unit(benchmark::kMillisecond)->UseRealTime()->Repetitions(9)->ReportAggregatesOnly(true);

static void BM_Grab1080p(benchmark::State& state) { grab(state, false, false); }
static void BM_Grab1080pWithCursor(benchmark::State& state) { grab(state, true, false); }
static void BM_Grab1080pOneWindowRecomposed(benchmark::State& state) { grab(state, false, true); }

BENCHMARK(BM_Grab1080p)->Unit(benchmark::kMillisecond)->UseRealTime()->Repetitions(9)->ReportAggregatesOnly(true);
BENCHMARK(BM_Grab1080pWithCursor)->Unit(benchmark::kMillisecond)->UseRealTime()->Repetitions(9)->ReportAggregatesOnly(true);
BENCHMARK(BM_Grab1080pOneWindowRecomposed)->Unit(benchmark::kMillisecond)->UseRealTime()->Repetitions(9)->ReportAggregatesOnly(true);

// The frame shown unblended: the overlay as the screen shows it (what the picture held before its
// painting was laid over), and with its painting laid over what lies beneath it.
static void BM_Grab1080pFrameAsShown(benchmark::State& state) { grab(state, false, false, Overlay::shown); }
static void BM_Grab1080pFrameStrokesLaidOver(benchmark::State& state) { grab(state, false, false, Overlay::strokesLaidOver); }
static void BM_Grab1080pFrameShadeLaidOver(benchmark::State& state) { grab(state, false, false, Overlay::shadeLaidOver); }

BENCHMARK(BM_Grab1080pFrameAsShown)->Unit(benchmark::kMillisecond)->UseRealTime()->Repetitions(9)->ReportAggregatesOnly(true);
BENCHMARK(BM_Grab1080pFrameStrokesLaidOver)->Unit(benchmark::kMillisecond)->UseRealTime()->Repetitions(9)->ReportAggregatesOnly(true);
BENCHMARK(BM_Grab1080pFrameShadeLaidOver)->Unit(benchmark::kMillisecond)->UseRealTime()->Repetitions(9)->ReportAggregatesOnly(true);

BENCHMARK_MAIN();
