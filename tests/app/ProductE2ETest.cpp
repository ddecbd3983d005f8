// The whole product as a user meets it: orvessa started on the test X server with stored hotkeys and
// a test camera system; the camera manager runs the real camera helper, whose YUV4MPEG2 FIFO this
// test reads as a camera program would. The mirroring hotkey puts what is inside the frame on the
// camera and takes it off again; SIGTERM ends both programs. Also: SIGTERM while mirroring into the
// preview and picture-in-picture windows, a hotkey whose chord another program holds, and the
// "Open Menu" hotkey on a desktop without a tray.
#include "camera_link/LinkTestClient.h"
#include "platform/display/XConnection.h"
#include "support/FakeCameraSystem.h"
#include "support/Process.h"
#include "support/TempDir.h"
#include "support/XClient.h"
#include "support/XReadBack.h"
#include "support/Y4mReader.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <xcb/xcb.h>

#include <array>
#include <atomic>
#include <cmath>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <deque>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <mutex>
#include <numeric>
#include <thread>

using namespace orvessa;
using namespace orvessa::test;
using namespace std::chrono_literals;

namespace {

bool eventually(const std::function<bool()>& done, std::chrono::seconds timeout = kProgramStepWait) {
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    while (!done()) {
        if (std::chrono::steady_clock::now() > deadline) return false;
        std::this_thread::sleep_for(50ms);
    }
    return true;
}

// The camera's newest picture, read from the helper's FIFO on a thread of its own: the stream
// header, then "FRAME" lines each followed by one I420 picture.
class CameraFifo {
public:
    struct Picture {
        int width = 0, height = 0;
        std::vector<std::uint8_t> i420;
        std::uint64_t number = 0; // counts from 1
    };

    explicit CameraFifo(const std::filesystem::path& fifo)
        : fd_(::open(fifo.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC)), thread_([this] { run(); }) {}
    ~CameraFifo() {
        stopping_ = true;
        thread_.join();
        if (fd_ >= 0) ::close(fd_);
    }
    Picture newest() {
        std::lock_guard guard(mutex_);
        return newest_;
    }
    // Whether the helper has closed its end after writing.
    bool ended() const { return ended_; }

private:
    void run() {
        Y4mReader stream(fd_, stopping_);
        if (!stream.readHeader()) return;
        std::vector<std::uint8_t> picture;
        std::uint64_t count = 0;
        while (stream.readFrame(picture)) {
            std::lock_guard guard(mutex_);
            newest_ = {stream.width(), stream.height(), picture, ++count};
        }
        if (!stopping_) ended_ = true;
    }

    const int fd_;
    std::atomic<bool> stopping_{false};
    std::atomic<bool> ended_{false};
    std::mutex mutex_;
    Picture newest_;
    std::thread thread_;
};

double meanLuma(const CameraFifo::Picture& picture) {
    const auto end = picture.i420.begin() + std::ptrdiff_t(picture.width) * picture.height;
    return std::accumulate(picture.i420.begin(), end, 0.0) / (double(picture.width) * picture.height);
}

bool isBlack(const CameraFifo::Picture& picture) { return picture.number > 0 && meanLuma(picture) < 20; }

// Luma PSNR of the camera picture against a BGRA picture that fills it (BT.601 limited range, as
// the camera shows it), the camera's luma averaged over the cells the smaller picture's pixels cover.
double lumaPsnr(const CameraFifo::Picture& camera, const PixelBuffer& expected) {
    const int w = expected.width(), h = expected.height();
    const int sx = camera.width / w, sy = camera.height / h;
    double squared = 0;
    for (int y = 0; y < h; ++y) {
        const auto* row = expected.baseAddress() + std::size_t(y) * expected.bytesPerRow();
        for (int x = 0; x < w; ++x) {
            const auto* pixel = row + 4 * x;
            const double want = 16 + (65.481 * pixel[2] + 128.553 * pixel[1] + 24.966 * pixel[0]) / 255;
            double sum = 0;
            for (int dy = 0; dy < sy; ++dy)
                for (int dx = 0; dx < sx; ++dx) sum += camera.i420[std::size_t(y * sy + dy) * camera.width + std::size_t(x * sx + dx)];
            const double got = sum / (sx * sy);
            squared += (got - want) * (got - want);
        }
    }
    const double mse = squared / (double(w) * h);
    return mse == 0 ? 99.0 : 10.0 * std::log10(255.0 * 255.0 / mse);
}

// Whether a process runs whose command line (or environment) names `text`.
bool processMentioning(const std::string& text, const char* part = "cmdline") {
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator("/proc", error))
        if (readProcFile(entry.path() / part).find(text) != std::string::npos) return true;
    return false;
}

// The titles of the windows shown now, one per line (what a failed wait saw on the screen).
std::string shownWindows() {
    Process search({"xdotool", "search", "--onlyvisible", "--name", ".", "getwindowname", "%@"});
    search.wait(10s);
    return "shown windows:\n" + search.out();
}

bool windowShown(const std::string& title) {
    Process search({"xdotool", "search", "--onlyvisible", "--name", "^" + title + "$"});
    return search.wait(10s) == 0 && !search.out().empty();
}

// A returning user's settings with the two hotkeys and the camera output on, or the preview window
// with the picture-in-picture window instead; a custom frame of 970 x 550 (a capture of 960 x 540
// inside its 5-pixel inset), and the camera system the program uses.
class Product {
public:
    enum class Output { camera, preview };
    explicit Product(Output output = Output::camera, const std::string& ratio = "Custom") {
        std::filesystem::create_directories(config.path() / "orvessa");
        std::ofstream(config.path() / "orvessa" / "defaults.json")
            << R"({"$format": 1, "values": {
            "lastRunBuildNumber": 18, "IntroductionCompleted": true, "FrameHintShown": true,
            "virtualCameraEnabled": )"
            << (output == Output::camera ? "true" : R"(false, "showPipWindow": true)") << R"(,
            "hotkeyLetter": {"$dict": {"mirroring_shortcut": "M", "open_menu": "O"}},
            "selectedAspectRatioName": ")" << ratio << R"(", "customWidth": "970", "customHeight": "550"}})";
        camera.setSystemctl({1, 0, "Failed to connect to bus: No medium found"});
        if (::mkfifo(fifo().c_str(), 0600) != 0) throw std::runtime_error("no FIFO");
    }

    std::unique_ptr<Process> start() {
        return std::make_unique<Process>(std::vector<std::string>{toolPath("orvessa")},
                                         std::map<std::string, std::string>{
                                             {"XDG_CONFIG_HOME", config.path().string()},
                                             {"ORVESSA_CAMERA_LINK_PORT", std::to_string(unusedLoopbackPort())},
                                             {"ORVESSA_TEST_CAMERA_SYSTEM", camera.path().string()},
                                             {"ORVESSA_FRAME_TRACE", trace().string()},
                                         });
    }
    std::filesystem::path trace() const { return config.path() / "frames.trace"; }
    std::filesystem::path fifo() const { return camera.path() / "camera.y4m"; }

    TempDir config;
    FakeCameraSystem camera{true};
};

// Per stored frame: when it was handed to the frame writer ("render") and taken up by its encoder
// ("publish").
std::map<std::uint64_t, std::pair<std::uint64_t, std::uint64_t>> handOvers(const std::filesystem::path& trace) {
    std::map<std::uint64_t, std::pair<std::uint64_t, std::uint64_t>> frames;
    std::ifstream in(trace);
    std::string stage;
    std::uint64_t frame = 0, at = 0;
    while (in >> stage >> frame >> at) {
        if (stage == "render") frames[frame].first = at;
        if (stage == "publish") frames[frame].second = at;
    }
    return frames;
}

// The trace's last lines: where the frames of a stalled picture stopped on their way.
std::string traceTail(const std::filesystem::path& trace, std::size_t count = 12) {
    std::ifstream in(trace);
    std::deque<std::string> lines;
    for (std::string line; std::getline(in, line);) {
        lines.push_back(line);
        if (lines.size() > count) lines.pop_front();
    }
    std::string tail = "frame trace, last lines:\n";
    for (const auto& line : lines) tail += line + "\n";
    return tail;
}

// Once the program says its camera works: before that, the mirroring hotkey is answered with the
// camera's refusal alert.
bool cameraActive(Process& app) {
    return eventually([&] { return app.err().find("virtual camera status: active") != std::string::npos; });
}

// How long the program may take to end once asked: a hang still shows, but a sanitizer build's
// leak check at exit, with the machine's processors busy, was seen running past 20 s.
constexpr auto kQuitWait = 60s;

// The capture rectangle on the root: the 960 x 540 inside the frame centred on the 3840 x 1080 screen.
constexpr PixelRect kCapture{1440, 270, 960, 540};

} // namespace

TEST(Product, TheMirroringHotkeyPutsTheFramedRegionOnTheCameraAndTakesItOff) {
    XClient pattern(XClientWindow{1300, 150, 1240, 800, 0x000000, "pattern", "OrvessaTestPattern"});
    pattern.showPattern();
    std::string error;
    auto x = XConnection::open(&error);
    ASSERT_TRUE(x) << error;
    const auto expected = grab(x->get(), x->root(), kCapture);
    ASSERT_TRUE(expected);

    Product product;
    CameraFifo camera(product.fifo());
    auto app = product.start();
    ASSERT_TRUE(eventually([&] { return isBlack(camera.newest()) || !app->running(); })) << app->err();
    ASSERT_TRUE(app->running()) << app->err();
    const auto before = camera.newest().number;
    ASSERT_TRUE(eventually([&] { return camera.newest().number > before + 5; }));
    EXPECT_TRUE(isBlack(camera.newest())) << "black before the hotkey";
    // The hotkeys are taken before the tray is looked for; without one the popup then opens.
    ASSERT_TRUE(eventually([] { return windowShown("Orvessa"); })) << app->err();
    ASSERT_TRUE(cameraActive(*app)) << app->err();
    // And the chord is ours: another client cannot take it.
    {
        XClient probe(XClientWindow{});
        EXPECT_FALSE(probe.grabKey(58, 0x05)) << "Control + Shift + M is not grabbed";
    }

    ASSERT_EQ(xdotool({"key", "ctrl+shift+m"}), 0);
    double best = 0;
    EXPECT_TRUE(eventually([&] {
        const auto picture = camera.newest();
        if (picture.number > 0 && !isBlack(picture)) best = std::max(best, lumaPsnr(picture, *expected));
        return best > 35;
    })) << "best PSNR " << best << "\n" << app->out() << app->err() << shownWindows();
    RecordProperty("camera_psnr_db", std::to_string(best));

    // A change on the screen reaches the camera (how fast is the benchmark's business), and on its
    // way no picture waits behind another: each frame is handed to the frame writer only after the
    // one before it was taken up by the encoder.
    const double gradient = meanLuma(camera.newest());
    pattern.showCheckerboard(4000); // one square over all of the window: black or white
    EXPECT_TRUE(eventually([&] { return std::abs(meanLuma(camera.newest()) - gradient) > 60; }))
        << "the change did not reach the camera: mean luma " << meanLuma(camera.newest()) << " against the pattern's "
        << gradient << " (camera picture " << camera.newest().number << ")\n"
        << app->err() << traceTail(product.trace()) << app->threads();
    pattern.animate(20);
    EXPECT_TRUE(eventually([&] { return handOvers(product.trace()).size() >= 5; }));
    pattern.animate(0);
    const auto frames = handOvers(product.trace());
    for (auto it = frames.begin(); it != frames.end() && std::next(it) != frames.end(); ++it)
        EXPECT_GE(std::next(it)->second.first, it->second.second) << "frame " << std::next(it)->first << " waited behind " << it->first;

    ASSERT_EQ(xdotool({"key", "ctrl+shift+m"}), 0);
    EXPECT_TRUE(eventually([&] { return isBlack(camera.newest()); }, 10s)) << "black again";

    app->signal(SIGTERM);
    EXPECT_EQ(app->wait(kQuitWait), 0) << app->err();
    EXPECT_TRUE(eventually([&] { return camera.ended(); }, 10s)) << "the helper closed the camera";
    EXPECT_FALSE(processMentioning(product.fifo().string())) << "the helper has ended";
}

// The preview window refuses the window manager's close; quitting must not ask it.
TEST(Product, SIGTERMEndsTheProgramWhileMirroringIntoThePreviewAndAfterwards) {
    for (const bool stopFirst : {false, true}) {
        SCOPED_TRACE(stopFirst ? "mirroring stopped first" : "while mirroring");
        Product product(Product::Output::preview);
        auto app = product.start();
        ASSERT_TRUE(eventually([] { return windowShown("Orvessa"); })) << "the popup opens once at start\n" << app->err();
        ASSERT_EQ(xdotool({"key", "ctrl+shift+o"}), 0);
        ASSERT_TRUE(eventually([] { return !windowShown("Orvessa"); })) << app->err();
        ASSERT_EQ(xdotool({"key", "ctrl+shift+m"}), 0);
        // The preview window has the popup's title.
        ASSERT_TRUE(eventually([] { return windowShown("Orvessa"); })) << app->out() << app->err() << shownWindows();
        if (stopFirst) {
            ASSERT_EQ(xdotool({"key", "ctrl+shift+m"}), 0);
            ASSERT_TRUE(eventually([] { return !windowShown("Orvessa"); })) << app->err() << shownWindows();
        }
        app->signal(SIGTERM);
        EXPECT_EQ(app->wait(kQuitWait), 0) << app->out() << app->err();
        EXPECT_FALSE(processMentioning("XDG_CONFIG_HOME=" + product.config.path().string(), "environ"))
            << "nothing it started runs on";
    }
}

TEST(Product, AChordAnotherProgramHoldsIsReportedAndTheProgramRunsOn) {
    XClient other(XClientWindow{});
    ASSERT_TRUE(other.grabKey(58, 0x05)); // Control + Shift + M
    Product product;
    CameraFifo camera(product.fifo());
    auto app = product.start();
    EXPECT_TRUE(app->waitForOutput("Failed to register hotkey for mirroring_shortcut: M\n", kProgramStepWait))
        << app->out() << app->err() << app->threads();
    ASSERT_TRUE(eventually([&] { return camera.newest().number > 0 || !app->running(); })) << app->err() << app->threads();
    EXPECT_TRUE(app->running());
    EXPECT_EQ(app->out().find("open_menu"), std::string::npos) << app->out();
    app->signal(SIGTERM);
    EXPECT_EQ(app->wait(kQuitWait), 0) << app->err();
}

TEST(Product, WithoutATrayTheOpenMenuHotkeyHidesAndShowsThePopup) {
    Product product;
    CameraFifo camera(product.fifo());
    auto app = product.start();
    ASSERT_TRUE(eventually([] { return windowShown("Orvessa"); })) << "the popup opens once at start\n" << app->err();
    ASSERT_EQ(xdotool({"key", "ctrl+shift+o"}), 0);
    EXPECT_TRUE(eventually([] { return !windowShown("Orvessa"); })) << app->err();
    ASSERT_EQ(xdotool({"key", "ctrl+shift+o"}), 0);
    EXPECT_TRUE(eventually([] { return windowShown("Orvessa"); })) << app->err();
    app->signal(SIGTERM);
    EXPECT_EQ(app->wait(kQuitWait), 0) << app->err();
}

namespace {

// The desktop's background as a plain X desktop sets it (xsetroot: no published pixmap), or as a
// wallpaper setter leaves it (a pixmap published in _XROOTPMAP_ID); black again afterwards.
class Desktop {
public:
    enum class Background { solid, wallpaper };
    explicit Desktop(Background kind) : kind_(kind), x_(XConnection::open(nullptr)) {}
    ~Desktop() {
        setSolid(0x000000);
        const xcb_atom_t property = atom("_XROOTPMAP_ID");
        xcb_delete_property(x_->get(), x_->root(), property);
        sync(x_->get());
    }
    void set(std::uint32_t rgb) {
        if (kind_ == Background::solid) return setSolid(rgb);
        xcb_connection_t* c = x_->get();
        xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(c)).data;
        const xcb_pixmap_t pixmap = xcb_generate_id(c);
        xcb_create_pixmap(c, screen->root_depth, pixmap, screen->root, screen->width_in_pixels, screen->height_in_pixels);
        const xcb_gcontext_t gc = xcb_generate_id(c);
        xcb_create_gc(c, gc, pixmap, XCB_GC_FOREGROUND, &rgb);
        const xcb_rectangle_t all{0, 0, screen->width_in_pixels, screen->height_in_pixels};
        xcb_poly_fill_rectangle(c, pixmap, gc, 1, &all);
        xcb_free_gc(c, gc);
        xcb_change_window_attributes(c, screen->root, XCB_CW_BACK_PIXMAP, &pixmap);
        const xcb_atom_t property = atom("_XROOTPMAP_ID");
        xcb_change_property(c, XCB_PROP_MODE_REPLACE, screen->root, property, XCB_ATOM_PIXMAP, 32, 1, &pixmap);
        xcb_clear_area(c, 0, screen->root, 0, 0, 0, 0);
        if (pixmap_) xcb_free_pixmap(c, pixmap_);
        pixmap_ = pixmap;
        sync(c);
    }

private:
    void setSolid(std::uint32_t rgb) {
        char colour[16];
        std::snprintf(colour, sizeof colour, "#%06x", rgb & 0xFFFFFF);
        Process xsetroot({"xsetroot", "-solid", colour});
        xsetroot.wait(10s);
    }
    xcb_atom_t atom(const char* name) {
        auto* reply = xcb_intern_atom_reply(x_->get(), xcb_intern_atom(x_->get(), 0, std::uint16_t(std::strlen(name)), name), nullptr);
        const xcb_atom_t value = reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
        std::free(reply);
        return value;
    }
    void sync(xcb_connection_t* c) { std::free(xcb_get_input_focus_reply(c, xcb_get_input_focus(c), nullptr)); }

    Background kind_;
    std::unique_ptr<XConnection> x_;
    xcb_pixmap_t pixmap_ = 0;
};

double luma601(const std::uint8_t* bgra) { return 16 + (65.481 * bgra[2] + 128.553 * bgra[1] + 24.966 * bgra[0]) / 255; }

// Compares the camera picture of a frame over the whole 3840 x 1080 screen (its 3830 x 1070 inside
// the 5-pixel inset, 1920 x 536 at row 272 of the picture) with two screens: the one expected
// (without our windows) and the one shown now. Every other camera pixel of every other row is
// compared with the mean of the screen pixels it covers; pixels near edges of the screens and in
// `skip` are not judged.
struct CameraComparison {
    int judged = 0, wrong = 0;          // camera pixels, and those more than 12 away from expected
    int oursJudged = 0, oursWrong = 0;  // of them, where our windows are on the screen now
};

CameraComparison compareCamera(const CameraFifo::Picture& camera, const PixelBuffer& expected, const PixelBuffer& now,
                               const PixelRect& skip) {
    constexpr double scaleX = 3830.0 / 1920, scaleY = 1070.0 / 536;
    auto lumaOf = [](const PixelBuffer& screen) {
        std::vector<float> luma(std::size_t(screen.width()) * screen.height());
        for (int y = 0; y < screen.height(); ++y)
            for (int x = 0; x < screen.width(); ++x)
                luma[std::size_t(y) * screen.width() + x] = float(luma601(screen.baseAddress() + std::size_t(y) * screen.bytesPerRow() + 4 * x));
        return luma;
    };
    const auto expectedLuma = lumaOf(expected), nowLuma = lumaOf(now);
    auto meanLuma = [](const std::vector<float>& luma, int x0, int y0, int x1, int y1, double* spread) {
        double sum = 0, low = 255, high = 0;
        int count = 0;
        for (int y = y0; y <= y1; ++y)
            for (int x = x0; x <= x1; ++x) {
                const double l = luma[std::size_t(y) * 3840 + x];
                sum += l, ++count, low = std::min(low, l), high = std::max(high, l);
            }
        if (spread) *spread = high - low;
        return sum / count;
    };
    CameraComparison result;
    for (int cy = 273; cy < 272 + 535; cy += 2)
        for (int cx = 1; cx < 1919; cx += 2) {
            const int x0 = 5 + int(std::floor(cx * scaleX)) - 2, x1 = 5 + int(std::ceil((cx + 1) * scaleX)) + 1;
            const int y0 = 5 + int(std::floor((cy - 272) * scaleY)) - 2, y1 = 5 + int(std::ceil((cy - 271) * scaleY)) + 1;
            if (x1 >= 3840 || y1 >= 1080 || PixelRect{x0, y0, x1 - x0 + 1, y1 - y0 + 1}.intersects(skip)) continue;
            double spread = 0, nowSpread = 0;
            const double want = meanLuma(expectedLuma, x0, y0, x1, y1, &spread);
            const double shown = meanLuma(nowLuma, x0, y0, x1, y1, &nowSpread);
            if (spread > 6) continue; // an edge of the expected screen: scaling blurs it
            const double got = camera.i420[std::size_t(cy) * camera.width + cx];
            const bool wrong = std::abs(got - want) > 12;
            ++result.judged;
            result.wrong += wrong;
            if (std::abs(shown - want) > 12 || nowSpread > 6) {
                ++result.oursJudged;
                result.oursWrong += wrong;
            }
        }
    return result;
}

} // namespace

// The frame over the whole screen: the popup, the toolbar and the frame's outline are on the screen
// inside it, beside a client's pattern and the bare desktop. The camera shows the desktop's colour
// and the pattern, and none of our windows, whether the colour was set with xsetroot or as a
// published wallpaper.
TEST(Product, TheCameraPictureIsTheScreenWithoutOurWindows) {
    for (const auto kind : {Desktop::Background::solid, Desktop::Background::wallpaper}) {
        SCOPED_TRACE(kind == Desktop::Background::solid ? "xsetroot" : "wallpaper pixmap");
        Desktop desktop(kind);
        desktop.set(0x2A5FA0);
        XClient pattern(XClientWindow{300, 300, 1000, 500, 0x000000, "pattern", "OrvessaTestPattern"});
        pattern.showPattern();
        std::string error;
        auto x = XConnection::open(&error);
        ASSERT_TRUE(x) << error;
        const PixelRect patternArea = clientArea(x->get(), x->root(), pattern.window());
        // The pointer rests on the pattern; the camera shows it there.
        const int pointerX = patternArea.x + 500, pointerY = patternArea.y + 250;
        ASSERT_EQ(xdotool({"mousemove", std::to_string(pointerX), std::to_string(pointerY)}), 0);
        const PixelRect pointer{pointerX - 40, pointerY - 40, 80, 80};
        const auto expected = grab(x->get(), x->root(), {0, 0, 3840, 1080});
        ASSERT_TRUE(expected);

        Product product(Product::Output::camera, "Full Screen");
        CameraFifo camera(product.fifo());
        auto app = product.start();
        ASSERT_TRUE(eventually([] { return windowShown("Orvessa"); })) << "the popup opens once at start\n" << app->err();
        ASSERT_TRUE(cameraActive(*app)) << app->err();
        ASSERT_EQ(xdotool({"key", "ctrl+shift+m"}), 0);
        CameraComparison comparison;
        std::shared_ptr<PixelBuffer> now;
        EXPECT_TRUE(eventually([&] {
            // The screen is grabbed only once a picture came: a grab of all of it every 50 ms
            // takes processor time from the program the test waits for.
            const auto picture = camera.newest();
            if (picture.width != 1920 || picture.height != 1080 || isBlack(picture)) return false;
            now = grab(x->get(), x->root(), {0, 0, 3840, 1080});
            if (!now) return false;
            comparison = compareCamera(picture, *expected, *now, pointer);
            return comparison.oursJudged > 500 && comparison.oursWrong <= comparison.oursJudged / 1000 &&
                   comparison.wrong <= comparison.judged / 1000;
        })) << comparison.wrong << " of " << comparison.judged << " camera pixels differ from the screen without our windows, "
            << comparison.oursWrong << " of " << comparison.oursJudged << " where our windows are\n"
            << app->out() << app->err() << shownWindows() << app->threads();
        EXPECT_TRUE(windowShown("Orvessa")) << "the popup stays on the screen";
        app->signal(SIGTERM);
        EXPECT_EQ(app->wait(kQuitWait), 0) << app->err();
    }
}
