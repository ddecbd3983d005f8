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

#include <atomic>
#include <cmath>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <functional>
#include <mutex>
#include <numeric>
#include <thread>

using namespace orvessa;
using namespace orvessa::test;
using namespace std::chrono_literals;

namespace {

bool eventually(const std::function<bool()>& done, std::chrono::seconds timeout = 30s) {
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
    for (const auto& entry : std::filesystem::directory_iterator("/proc")) {
        std::ifstream file(entry.path() / part, std::ios::binary);
        const std::string line((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
        if (line.find(text) != std::string::npos) return true;
    }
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
    explicit Product(Output output = Output::camera) {
        std::filesystem::create_directories(config.path() / "orvessa");
        std::ofstream(config.path() / "orvessa" / "defaults.json")
            << R"({"$format": 1, "values": {
            "lastRunBuildNumber": 18, "IntroductionCompleted": true, "FrameHintShown": true,
            "virtualCameraEnabled": )"
            << (output == Output::camera ? "true" : R"(false, "showPipWindow": true)") << R"(,
            "hotkeyLetter": {"$dict": {"mirroring_shortcut": "M", "open_menu": "O"}},
            "selectedAspectRatioName": "Custom", "customWidth": "970", "customHeight": "550"}})";
        camera.setSystemctl({1, 0, "Failed to connect to bus: No medium found"});
        if (::mkfifo(fifo().c_str(), 0600) != 0) throw std::runtime_error("no FIFO");
    }

    std::unique_ptr<Process> start() {
        return std::make_unique<Process>(std::vector<std::string>{toolPath("orvessa")},
                                         std::map<std::string, std::string>{
                                             {"XDG_CONFIG_HOME", config.path().string()},
                                             {"ORVESSA_CAMERA_LINK_PORT", std::to_string(unusedLoopbackPort())},
                                             {"ORVESSA_TEST_CAMERA_SYSTEM", camera.path().string()},
                                         });
    }
    std::filesystem::path fifo() const { return camera.path() / "camera.y4m"; }

    TempDir config;
    FakeCameraSystem camera{true};
};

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

    ASSERT_EQ(xdotool({"key", "ctrl+shift+m"}), 0);
    EXPECT_TRUE(eventually([&] { return isBlack(camera.newest()); }, 10s)) << "black again";

    app->signal(SIGTERM);
    EXPECT_EQ(app->wait(20s), 0) << app->err();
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
        EXPECT_EQ(app->wait(30s), 0) << app->out() << app->err();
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
    EXPECT_TRUE(app->waitForOutput("Failed to register hotkey for mirroring_shortcut: M\n", 30s)) << app->out() << app->err();
    ASSERT_TRUE(eventually([&] { return camera.newest().number > 0 || !app->running(); }));
    EXPECT_TRUE(app->running());
    EXPECT_EQ(app->out().find("open_menu"), std::string::npos) << app->out();
    app->signal(SIGTERM);
    EXPECT_EQ(app->wait(20s), 0) << app->err();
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
    EXPECT_EQ(app->wait(20s), 0) << app->err();
}
