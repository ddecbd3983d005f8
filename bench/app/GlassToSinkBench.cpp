// Glass-to-sink latency of the camera output: the time from a change on the screen inside the frame
// to the first camera picture that shows it, for the whole product (orvessa with the test camera
// system, mirroring started by its hotkey, the helper writing a YUV4MPEG2 FIFO that this benchmark
// reads as a camera program would) and, in the same run, for ffmpeg's x11grab at 30 fps writing the
// same region to a FIFO.
//
// The change: the root window's colour, as a wallpaper setter leaves it (a new background pixmap,
// published in _XROOTPMAP_ID, the root cleared), 24 times each after 3 that warm up, a quiet 0.4 to
// 0.7 s apart.
// Counters (milliseconds): median and worst for both and the ratio of the medians; for ours, the
// median of each stage from the frame trace (ORVESSA_FRAME_TRACE): change to grab, grab to the
// rendered camera picture, waiting for the encoder, encoding and storing, the helper's fetch, its
// decoding, its write, and the FIFO to the reader. Starts its own Xvfb with openbox; about a minute.
#include "camera_link/LinkTestClient.h"
#include "platform/foundation/HostClock.h"
#include "support/FakeCameraSystem.h"
#include "support/Process.h"
#include "support/TempDir.h"
#include "support/XServer.h"
#include "support/Y4mReader.h"

#include <benchmark/benchmark.h>
#include <xcb/xcb.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <cstdio>
#include <csignal>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <mutex>
#include <random>
#include <sstream>
#include <stdexcept>
#include <thread>

using namespace orvessa;
using namespace std::chrono_literals;

namespace {
constexpr int screenWidth = 1920, screenHeight = 1080;
// The product's frame: 970 x 550 centred, so the 960 x 540 inside its 5-pixel inset is captured.
constexpr int captureX = 480, captureY = 270, captureWidth = 960, captureHeight = 540;
constexpr int changes = 24;
// Changes before the measured ones: the first pictures of a run find buffers not touched yet.
constexpr int warmUpChanges = 3;
constexpr auto seenWithin = 2s;

// Wallpaper colours far apart in luma (BT.601 limited range, what both FIFOs carry).
constexpr std::uint32_t palette[] = {0x1848A0, 0xE8D050, 0x30A040, 0xD04070};

double lumaOf(std::uint32_t rgb) {
    const double r = (rgb >> 16) & 0xFF, g = (rgb >> 8) & 0xFF, b = rgb & 0xFF;
    return 16 + (65.481 * r + 128.553 * g + 24.966 * b) / 255;
}

bool waitFor(const std::function<bool()>& done, std::chrono::milliseconds timeout) {
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    while (!done()) {
        if (std::chrono::steady_clock::now() > deadline) return false;
        std::this_thread::sleep_for(20ms);
    }
    return true;
}

// The root background as wallpaper setters leave it: a pixmap of one colour, published.
class Wallpaper {
public:
    Wallpaper() : c_(xcb_connect(nullptr, nullptr)) {
        if (xcb_connection_has_error(c_)) throw std::runtime_error("no X connection");
        screen_ = xcb_setup_roots_iterator(xcb_get_setup(c_)).data;
        rootPixmap_ = atom("_XROOTPMAP_ID");
        setRootPixmap_ = atom("ESETROOT_PMAP_ID");
    }
    ~Wallpaper() { xcb_disconnect(c_); }

    // Shows `rgb`; the host time just before the server takes the change.
    std::uint64_t set(std::uint32_t rgb) {
        const xcb_pixmap_t pixmap = xcb_generate_id(c_);
        xcb_create_pixmap(c_, screen_->root_depth, pixmap, screen_->root, screen_->width_in_pixels, screen_->height_in_pixels);
        const xcb_gcontext_t gc = xcb_generate_id(c_);
        xcb_create_gc(c_, gc, pixmap, XCB_GC_FOREGROUND, &rgb);
        const xcb_rectangle_t all{0, 0, screen_->width_in_pixels, screen_->height_in_pixels};
        xcb_poly_fill_rectangle(c_, pixmap, gc, 1, &all);
        xcb_free_gc(c_, gc);
        sync();
        const std::uint64_t at = HostClock::now();
        xcb_change_window_attributes(c_, screen_->root, XCB_CW_BACK_PIXMAP, &pixmap);
        for (xcb_atom_t property : {rootPixmap_, setRootPixmap_})
            xcb_change_property(c_, XCB_PROP_MODE_REPLACE, screen_->root, property, XCB_ATOM_PIXMAP, 32, 1, &pixmap);
        xcb_clear_area(c_, 0, screen_->root, 0, 0, 0, 0);
        if (current_) xcb_free_pixmap(c_, current_);
        current_ = pixmap;
        sync();
        return at;
    }

private:
    xcb_atom_t atom(const char* name) {
        auto* reply = xcb_intern_atom_reply(c_, xcb_intern_atom(c_, 0, std::uint16_t(std::strlen(name)), name), nullptr);
        const xcb_atom_t value = reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
        std::free(reply);
        return value;
    }
    void sync() { std::free(xcb_get_input_focus_reply(c_, xcb_get_input_focus(c_), nullptr)); }

    xcb_connection_t* c_;
    xcb_screen_t* screen_ = nullptr;
    xcb_atom_t rootPixmap_ = 0, setRootPixmap_ = 0;
    xcb_pixmap_t current_ = 0;
};

// Reads a YUV4MPEG2 FIFO on a thread of its own and notes, for every picture, when it was read in
// full and the mean luma of its centre.
class FifoWatch {
public:
    struct Seen {
        std::uint64_t at = 0; // host clock
        double luma = 0;
    };
    explicit FifoWatch(const std::filesystem::path& fifo)
        : fd_(::open(fifo.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC)), thread_([this] { run(); }) {}
    ~FifoWatch() {
        stopping_ = true;
        thread_.join();
        if (fd_ >= 0) ::close(fd_);
    }
    std::vector<Seen> seen() {
        std::lock_guard guard(mutex_);
        return seen_;
    }

private:
    void run() {
        test::Y4mReader stream(fd_, stopping_);
        if (!stream.readHeader()) return;
        std::vector<std::uint8_t> picture;
        const int w = stream.width(), h = stream.height();
        while (stream.readFrame(picture)) {
            const std::uint64_t at = HostClock::now();
            double sum = 0;
            for (int y = h / 2 - 16; y < h / 2 + 16; ++y)
                for (int x = w / 2 - 16; x < w / 2 + 16; ++x) sum += picture[std::size_t(y) * w + x];
            std::lock_guard guard(mutex_);
            seen_.push_back({at, sum / (32 * 32)});
        }
    }

    const int fd_;
    std::atomic<bool> stopping_{false};
    std::mutex mutex_;
    std::vector<Seen> seen_;
    std::thread thread_;
};

// The colour change of each step and when a picture first showed it (0: never within 2 s).
struct Step {
    std::uint64_t changedAt = 0, shownAt = 0;
};

// Changes the wallpaper `changes` times and notes when `watch` first shows each colour.
std::vector<Step> measure(Wallpaper& wallpaper, FifoWatch& watch, std::size_t& colour) {
    std::mt19937 random(7);
    std::uniform_int_distribution<int> quiet(400, 700);
    std::vector<Step> steps;
    for (int i = 0; i < warmUpChanges + changes; ++i) {
        colour = (colour + 1) % std::size(palette);
        const double want = lumaOf(palette[colour]);
        const double previous = lumaOf(palette[(colour + std::size(palette) - 1) % std::size(palette)]);
        Step step;
        step.changedAt = wallpaper.set(palette[colour]);
        waitFor([&] {
            for (const auto& seen : watch.seen())
                if (seen.at > step.changedAt && std::abs(seen.luma - want) < std::abs(seen.luma - previous) &&
                    std::abs(seen.luma - want) < 12) {
                    step.shownAt = seen.at;
                    return true;
                }
            return false;
        }, seenWithin);
        if (i >= warmUpChanges) steps.push_back(step);
        std::this_thread::sleep_for(std::chrono::milliseconds(quiet(random)));
    }
    return steps;
}

double ms(std::uint64_t from, std::uint64_t to) { return to >= from ? double(to - from) / 1e6 : 0; }

double median(std::vector<double> values) {
    if (values.empty()) return 0;
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

// The trace's marks: stage → frame → host time.
using Trace = std::map<std::string, std::map<std::uint64_t, std::uint64_t>>;

Trace readTrace(const std::filesystem::path& file) {
    Trace trace;
    std::ifstream in(file);
    std::string stage;
    std::uint64_t frame = 0, at = 0;
    while (in >> stage >> frame >> at) trace[stage][frame] = at;
    return trace;
}

struct OurRun {
    std::vector<Step> steps;
    std::map<std::string, std::vector<double>> stages;
};

constexpr const char* stageNames[] = {"to_grab", "grab_to_render", "render_to_publish", "encode_store",
                                      "store_to_fetch", "decode", "decode_to_write", "write_to_reader"};

OurRun runOurs(Wallpaper& wallpaper, std::size_t& colour) {
    test::TempDir config;
    test::FakeCameraSystem camera{true};
    camera.setSystemctl({1, 0, "Failed to connect to bus: No medium found"});
    const auto fifo = camera.path() / "camera.y4m";
    if (::mkfifo(fifo.c_str(), 0600) != 0) throw std::runtime_error("no FIFO");
    const auto trace = config.path() / "frames.trace";
    std::filesystem::create_directories(config.path() / "orvessa");
    std::ofstream(config.path() / "orvessa" / "defaults.json") << R"({"$format": 1, "values": {
        "lastRunBuildNumber": 18, "IntroductionCompleted": true, "FrameHintShown": true, "virtualCameraEnabled": true,
        "hotkeyLetter": {"$dict": {"mirroring_shortcut": "M", "open_menu": "O"}},
        "selectedAspectRatioName": "Custom", "customWidth": "970", "customHeight": "550"}})";

    FifoWatch watch(fifo);
    test::Process app({std::string(ORVESSA_BIN_DIR) + "/orvessa"},
                      {{"XDG_CONFIG_HOME", config.path().string()},
                       {"ORVESSA_CAMERA_LINK_PORT", std::to_string(test::unusedLoopbackPort())},
                       {"ORVESSA_TEST_CAMERA_SYSTEM", camera.path().string()},
                       {"ORVESSA_FRAME_TRACE", trace.string()}});
    if (!waitFor([&] { return !watch.seen().empty(); }, 30s)) throw std::runtime_error("no camera pictures: " + app.err());
    // The popup opens once at start on a desktop without a tray: closed, as a user would.
    std::this_thread::sleep_for(1s);
    test::xdotool({"key", "ctrl+shift+o"});
    std::this_thread::sleep_for(500ms);
    test::xdotool({"key", "ctrl+shift+m"});
    const double now = lumaOf(palette[colour]);
    if (!waitFor([&] {
            const auto seen = watch.seen();
            return !seen.empty() && std::abs(seen.back().luma - now) < 12;
        }, 20s))
        throw std::runtime_error("mirroring did not start: " + app.err());
    // The run settles (the overlay, the toolbar and the encoder are made) before the first change.
    std::this_thread::sleep_for(2s);

    OurRun run;
    run.steps = measure(wallpaper, watch, colour);
    app.signal(SIGTERM);
    app.wait(20s);

    const auto marks = readTrace(trace);
    auto at = [&](const char* stage, std::uint64_t frame) -> std::uint64_t {
        const auto s = marks.find(stage);
        if (s == marks.end()) return 0;
        const auto f = s->second.find(frame);
        return f == s->second.end() ? 0 : f->second;
    };
    for (const auto& step : run.steps) {
        if (!step.shownAt) continue;
        // The picture read is the last one the helper wrote before it arrived.
        std::uint64_t frame = 0, written = 0;
        if (const auto writes = marks.find("write"); writes != marks.end())
            for (const auto& [number, time] : writes->second)
                if (time <= step.shownAt && time >= written) frame = number, written = time;
        if (!frame) continue;
        const std::uint64_t times[] = {step.changedAt, at("grab", frame), at("render", frame), at("publish", frame),
                                       at("store", frame), at("fetch", frame), at("decode", frame), written, step.shownAt};
        if (std::getenv("ORVESSA_BENCH_VERBOSE")) {
            std::fprintf(stderr, "frame %llu:", static_cast<unsigned long long>(frame));
            for (std::size_t i = 1; i < std::size(times); ++i)
                std::fprintf(stderr, " %s=%.1f", stageNames[i - 1], times[i] && times[i - 1] ? (double(times[i]) - double(times[i - 1])) / 1e6 : -1.0);
            std::fprintf(stderr, "\n");
        }
        if (std::find(std::begin(times), std::end(times), 0u) != std::end(times)) continue;
        for (std::size_t i = 0; i < std::size(stageNames); ++i) {
            const std::size_t from = i, to = i + 1;
            run.stages[stageNames[i]].push_back(ms(times[from], times[to]));
        }
    }
    return run;
}

std::vector<Step> runFfmpeg(Wallpaper& wallpaper, std::size_t& colour) {
    test::TempDir dir;
    const auto fifo = dir.path() / "ffmpeg.y4m";
    if (::mkfifo(fifo.c_str(), 0600) != 0) throw std::runtime_error("no FIFO");
    FifoWatch watch(fifo);
    const std::string input = std::string(std::getenv("DISPLAY")) + "+" + std::to_string(captureX) + "," + std::to_string(captureY);
    test::Process ffmpeg({"ffmpeg", "-nostdin", "-loglevel", "error", "-f", "x11grab", "-draw_mouse", "0", "-framerate", "30",
                          "-video_size", std::to_string(captureWidth) + "x" + std::to_string(captureHeight), "-i", input,
                          "-pix_fmt", "yuv420p", "-f", "yuv4mpegpipe", "-flush_packets", "1", "-y", fifo.string()});
    if (!waitFor([&] { return watch.seen().size() > 30; }, 20s)) throw std::runtime_error("ffmpeg: " + ffmpeg.err());
    auto steps = measure(wallpaper, watch, colour);
    ffmpeg.signal(SIGTERM);
    ffmpeg.wait(10s);
    return steps;
}

struct Figures {
    double median = 0, worst = 0;
    int missed = 0;
};

Figures figures(const std::vector<Step>& steps) {
    Figures f;
    std::vector<double> latencies;
    for (const auto& step : steps) {
        if (!step.shownAt) {
            ++f.missed;
            continue;
        }
        latencies.push_back(ms(step.changedAt, step.shownAt));
        f.worst = std::max(f.worst, latencies.back());
    }
    f.median = median(latencies);
    return f;
}

struct Environment {
    test::XServer server{/*windowManager=*/true, "1920x1080x24"};
    Environment() {
        // The pointer stays out of the frame.
        test::xdotool({"mousemove", "5", "5"});
    }
};
} // namespace

static void BM_GlassToSink(benchmark::State& state) {
    static Environment environment;
    for (auto _ : state) {
        Wallpaper wallpaper;
        std::size_t colour = 0;
        wallpaper.set(palette[colour]);
        const auto ours = runOurs(wallpaper, colour);
        const auto theirs = runFfmpeg(wallpaper, colour);
        const auto o = figures(ours.steps), f = figures(theirs);
        state.counters["ours_median_ms"] = o.median;
        state.counters["ours_worst_ms"] = o.worst;
        state.counters["ours_missed"] = o.missed;
        state.counters["ffmpeg_median_ms"] = f.median;
        state.counters["ffmpeg_worst_ms"] = f.worst;
        state.counters["ffmpeg_missed"] = f.missed;
        state.counters["ratio"] = f.median > 0 ? o.median / f.median : 0;
        for (const char* name : stageNames) {
            const auto it = ours.stages.find(name);
            state.counters[std::string("stage_") + name + "_ms"] = it == ours.stages.end() ? 0 : median(it->second);
        }
    }
}

BENCHMARK(BM_GlassToSink)->Iterations(1)->Unit(benchmark::kSecond);

BENCHMARK_MAIN();
