// The whole per-frame path of the camera output at 1920 x 1080 and 30 fps, from the grab to the
// encoded frame in the writer's store, on two cores with animated content; and, in the same run,
// ffmpeg's x11grab of the same region and rate through libx264 with our encoder's settings.
// Reported: our process CPU per stored frame (median, 95th percentile, mean) and ffmpeg's mean,
// and their ratio. Starts its own Xvfb; another client animates the screen.
#include "camera_link/LinkTestClient.h"
#include "camera_link/VirtualCameraEncoder.h"
#include "camera_link/VirtualCameraFrameWriter.h"
#include "platform/display/X11DisplayList.h"
#include "platform/foundation/PollScheduler.h"
#include "services/capture/FakeCaptureAppState.h"
#include "services/capture/PartialScreenCaptureController.h"
#include "support/XServer.h"

#include <benchmark/benchmark.h>
#include <xcb/xcb.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <sched.h>
#include <stdexcept>
#include <string>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

using namespace orvessa;

namespace {
constexpr int width = 1920, height = 1080, fps = 30;
constexpr double warmUpSeconds = 2, measuredSeconds = 8;
constexpr int rounds = 3; // ours and ffmpeg in turn, so that both see the same machine

pid_t painter = 0;

// Another client scrolls a page of coloured lines over a gradient, 4 rows a frame, with a block
// moving across it: every frame changes everywhere, as a scrolled document does.
void startPainter() {
    painter = fork();
    if (painter != 0) {
        std::this_thread::sleep_for(std::chrono::milliseconds(700));
        return;
    }
    prctl(PR_SET_PDEATHSIG, SIGTERM);
    xcb_connection_t* c = xcb_connect(nullptr, nullptr);
    xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(c)).data;
    const xcb_window_t window = xcb_generate_id(c);
    const std::uint32_t values[] = {0, 1};
    xcb_create_window(c, XCB_COPY_FROM_PARENT, window, screen->root, 0, 0, width, height, 0, XCB_WINDOW_CLASS_INPUT_OUTPUT,
                      screen->root_visual, XCB_CW_BACK_PIXEL | XCB_CW_OVERRIDE_REDIRECT, values);
    xcb_map_window(c, window);
    const xcb_pixmap_t page = xcb_generate_id(c);
    xcb_create_pixmap(c, screen->root_depth, page, window, width, 2 * height);
    const xcb_gcontext_t gc = xcb_generate_id(c);
    xcb_create_gc(c, gc, page, 0, nullptr);
    std::vector<std::uint32_t> row(width);
    for (int y = 0; y < 2 * height; ++y) {
        for (int x = 0; x < width; ++x) {
            const std::uint32_t r = 40 + 150 * x / width, g = 60 + 120 * (y % height) / height, b = 200 - 120 * x / width;
            // Lines of "words": short dark runs on every 24th band of 14 rows.
            const bool ink = (y % 24) > 3 && (y % 24) < 14 && ((x / 9 + y / 24 * 7) % 11) < 7;
            row[std::size_t(x)] = ink ? 0x202020 : (r << 16 | g << 8 | b);
        }
        xcb_put_image(c, XCB_IMAGE_FORMAT_Z_PIXMAP, page, gc, width, 1, 0, static_cast<std::int16_t>(y), 0, screen->root_depth,
                      width * 4, reinterpret_cast<const std::uint8_t*>(row.data()));
    }
    const std::uint32_t white = 0xFFFFFF;
    xcb_change_gc(c, gc, XCB_GC_FOREGROUND, &white);
    for (int frame = 0;; ++frame) {
        const int offset = (frame * 4) % height;
        xcb_copy_area(c, page, window, gc, 0, static_cast<std::int16_t>(offset), 0, 0, width, height);
        const xcb_rectangle_t block{static_cast<std::int16_t>((frame * 13) % (width - 200)), 400, 200, 120};
        xcb_poly_fill_rectangle(c, window, gc, 1, &block);
        std::free(xcb_get_input_focus_reply(c, xcb_get_input_focus(c), nullptr));
        std::this_thread::sleep_for(std::chrono::milliseconds(1000 / 60));
    }
}

void pinToTwoCores() {
    cpu_set_t set;
    CPU_ZERO(&set);
    CPU_SET(0, &set);
    CPU_SET(1, &set);
    sched_setaffinity(0, sizeof set, &set);
}

// CPU seconds of each of our threads by name (/proc; clock ticks).
std::map<std::string, double> threadCpuSeconds() {
    std::map<std::string, double> result;
    const double tick = double(sysconf(_SC_CLK_TCK));
    for (const auto& entry : std::filesystem::directory_iterator("/proc/self/task")) {
        std::ifstream stat(entry.path() / "stat");
        std::string text((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
        const auto open = text.find('('), close = text.rfind(')');
        if (open == std::string::npos || close == std::string::npos) continue;
        std::istringstream fields(text.substr(close + 2));
        std::string field;
        double utime = 0, stime = 0;
        for (int index = 3; fields >> field; ++index) {
            if (index == 14) utime = std::stod(field);
            if (index == 15) {
                stime = std::stod(field);
                break;
            }
        }
        result[text.substr(open + 1, close - open - 1)] += (utime + stime) / tick;
    }
    return result;
}

double processCpuSeconds() {
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return double(t.tv_sec) + double(t.tv_nsec) * 1e-9;
}

struct Environment {
    test::XServer server{/*windowManager=*/false, "1920x1080x24"};
    Environment() {
        startPainter();
        // Xvfb and the painter keep the cores they were started with; we and ffmpeg get two.
        pinToTwoCores();
        xcb_connection_t* c = xcb_connect(nullptr, nullptr);
        xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(c)).data;
        xcb_warp_pointer(c, XCB_NONE, screen->root, 0, 0, 0, 0, width / 2, height / 2);
        xcb_disconnect(c);
    }
    ~Environment() {
        kill(painter, SIGTERM);
        waitpid(painter, nullptr, 0);
    }
};

// The encoder of the camera frame writer, noting our CPU time when each frame is in the store.
class TimedEncoder final : public VirtualCameraFrameEncoder {
public:
    explicit TimedEncoder(VirtualCameraFrameWriter& writer) : inner_(writer, EncoderEnvironment{false, [] { return false; }}) {}
    bool ensureEncoder(int w, int h, std::uint32_t rate) override { return inner_.ensureEncoder(w, h, rate); }
    bool hasSession() const override { return inner_.hasSession(); }
    void encodeFrame(const PixelBufferRef& picture, int rate, bool keyframe) override {
        inner_.encodeFrame(picture, rate, keyframe);
        std::lock_guard guard(mutex_);
        if (measuring_) stored_.push_back(processCpuSeconds());
    }
    void measure(bool on) {
        std::lock_guard guard(mutex_);
        measuring_ = on;
    }
    std::vector<double> stored() {
        std::lock_guard guard(mutex_);
        return stored_;
    }

private:
    VirtualCameraEncoder inner_;
    std::mutex mutex_;
    bool measuring_ = false;
    std::vector<double> stored_;
};

// The controller, publishing to the benchmark's own writer.
class BenchController final : public PartialScreenCaptureController {
public:
    BenchController(DisplayList& displays, VirtualCameraFrameWriter& writer) : PartialScreenCaptureController(displays), writer_(writer) {}
    void publishCameraFrame(const PixelBufferRef& buffer, int frameRate) override { writer_.enqueuePublish(buffer, frameRate); }
    PixelFormat cameraPixelFormat() const override { return writer_.preferredPixelFormat(); }

private:
    VirtualCameraFrameWriter& writer_;
};

struct OurRun {
    std::vector<double> perFrameMs;
    double cpuSeconds = 0, frames = 0;
    std::map<std::string, double> threadSeconds; // during the measured time
    std::uint64_t writerDrops = 0;
    int poolDrops = 0;
};

OurRun runOurPath() {
    PollScheduler loop(PollScheduler::Signals::ignored);
    Scheduler::setMain(&loop);
    std::string error;
    auto displays = X11DisplayList::open(&error);
    if (!displays) throw std::runtime_error(error);
    // The idle client stands for a helper that pulls every frame: no idle limit closes it.
    VirtualCameraFrameWriter writer(test::unusedLoopbackPort(), ConnectionLimits{std::chrono::hours(1), std::chrono::hours(1)});
    auto encoder = std::make_unique<TimedEncoder>(writer);
    TimedEncoder& timed = *encoder;
    writer.setEncoder(std::move(encoder));
    writer.ensureReady();
    test::LinkTestClient client(writer.port()); // connected and idle: frames are encoded and stored
    while (writer.activeClientCount() < 1) std::this_thread::sleep_for(std::chrono::milliseconds(5));

    test::FakeCaptureAppState state;
    state.camera = true;
    state.fps = fps;
    auto controller = std::make_shared<BenchController>(*displays, writer);
    controller->setAppState(&state);
    controller->updateInsets(0);
    controller->setDisplayID(displays->snapshot().mainDisplayID);
    writer.beginFrameServing();
    controller->setupCapture(RectL(0, 0, width, height), true, false, false);

    double startedAt = 0;
    std::map<std::string, double> threadsAtStart, threadsAtEnd;
    loop.schedule(seconds(warmUpSeconds), [&] {
        timed.measure(true);
        startedAt = processCpuSeconds();
        threadsAtStart = threadCpuSeconds();
    });
    loop.schedule(seconds(warmUpSeconds + measuredSeconds), [&] {
        timed.measure(false);
        threadsAtEnd = threadCpuSeconds();
        loop.stop();
    });
    loop.run();
    controller->stopCapture();
    loop.schedule(seconds(0.5), [&] { loop.stop(); });
    loop.run();
    Scheduler::setMain(nullptr);

    OurRun result;
    const auto stored = timed.stored();
    for (std::size_t i = 1; i < stored.size(); ++i) result.perFrameMs.push_back(1000 * (stored[i] - stored[i - 1]));
    if (!stored.empty()) result.cpuSeconds = stored.back() - startedAt;
    result.frames = double(stored.size());
    for (const auto& [name, cpu] : threadsAtEnd) result.threadSeconds[name] = cpu - threadsAtStart[name];
    result.writerDrops = writer.droppedFrameCount();
    result.poolDrops = controller->cameraPoolDrops();
    return result;
}

struct FfmpegRun {
    double cpuSeconds = 0;
    long frames = 0;
};

FfmpegRun runFfmpeg() {
    const auto settings = cameraEncoderSettings(width, height, fps);
    const std::string bitRate = std::to_string(settings.averageBitRate);
    int out[2];
    if (pipe(out) != 0) throw std::runtime_error("pipe");
    const pid_t child = fork();
    if (child == 0) {
        prctl(PR_SET_PDEATHSIG, SIGTERM);
        dup2(out[1], 1);
        close(out[0]);
        const std::string input = std::string(std::getenv("DISPLAY")) + "+0,0", size = std::to_string(width) + "x" + std::to_string(height),
                          rate = std::to_string(fps), duration = std::to_string(int(warmUpSeconds + measuredSeconds));
        execlp("ffmpeg", "ffmpeg", "-nostdin", "-loglevel", "error", "-f", "x11grab", "-draw_mouse", "1", "-framerate",
               rate.c_str(), "-video_size", size.c_str(), "-i", input.c_str(), "-t", duration.c_str(), "-c:v", "libx264",
               "-pix_fmt", "yuv420p", "-profile:v", "high", "-preset", "ultrafast", "-tune", "zerolatency", "-x264-params",
               "cabac=1:8x8dct=1", "-threads", "1", "-b:v", bitRate.c_str(), "-maxrate", bitRate.c_str(), "-bufsize",
               bitRate.c_str(), "-g", "60", "-bf", "0", "-progress", "pipe:1", "-f", "null", "-", static_cast<char*>(nullptr));
        _exit(127);
    }
    close(out[1]);
    std::string progress;
    char buffer[4096];
    for (ssize_t n; (n = read(out[0], buffer, sizeof buffer)) > 0;) progress.append(buffer, std::size_t(n));
    close(out[0]);
    int status = 0;
    rusage usage{};
    wait4(child, &status, 0, &usage);
    FfmpegRun result;
    const auto at = progress.rfind("frame=");
    if (at != std::string::npos) result.frames = std::strtol(progress.c_str() + at + 6, nullptr, 10);
    result.cpuSeconds = double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
                        double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) * 1e-6;
    return result;
}

double percentile(std::vector<double> values, double p) {
    if (values.empty()) return 0;
    std::sort(values.begin(), values.end());
    return values[std::min(values.size() - 1, static_cast<std::size_t>(std::ceil(p * double(values.size()))) - 1)];
}
} // namespace

static void BM_CameraFramePath1080p30(benchmark::State& state) {
    static Environment environment;
    for (auto _ : state) {
        std::vector<double> perFrameMs;
        double ourSeconds = 0, ourFrames = 0, ffmpegSeconds = 0, ffmpegFrames = 0, drops = 0;
        std::map<std::string, double> threads;
        for (int round = 0; round < rounds; ++round) {
            const OurRun ours = runOurPath();
            perFrameMs.insert(perFrameMs.end(), ours.perFrameMs.begin(), ours.perFrameMs.end());
            ourSeconds += ours.cpuSeconds;
            ourFrames += ours.frames;
            drops += double(ours.writerDrops) + ours.poolDrops;
            for (const auto& [name, cpu] : ours.threadSeconds) threads[name] += cpu;
            const FfmpegRun ffmpeg = runFfmpeg();
            ffmpegSeconds += ffmpeg.cpuSeconds;
            ffmpegFrames += double(ffmpeg.frames);
        }
        const double ours = ourFrames > 0 ? ourSeconds / ourFrames : 0, theirs = ffmpegFrames > 0 ? ffmpegSeconds / ffmpegFrames : 0;
        state.counters["ours_cpu_ms_median"] = percentile(perFrameMs, 0.5);
        state.counters["ours_cpu_ms_p95"] = percentile(perFrameMs, 0.95);
        state.counters["ours_cpu_s_per_frame"] = ours;
        state.counters["ours_fps"] = ourFrames / (rounds * measuredSeconds);
        state.counters["ours_drops"] = drops;
        state.counters["ffmpeg_cpu_s_per_frame"] = theirs;
        state.counters["ratio"] = theirs > 0 ? ours / theirs : 0;
        // Where our time goes, per stored frame.
        for (const char* name : {"orvessa.capture", "orvessa.publish"}) state.counters[std::string(name) + "_ms"] = 1000 * threads[name] / ourFrames;
        state.counters["main_thread_ms"] = 1000 * threads["frame_path_benc"] / ourFrames;
    }
}

BENCHMARK(BM_CameraFramePath1080p30)->Iterations(1)->Unit(benchmark::kSecond);

BENCHMARK_MAIN();
