// The camera helper's device side. The v4l2loopback device itself cannot exist here (no kernel
// module on build machines): its node lookup, letterboxing and formats are tested through their
// functions, and opening anything else is refused.
#include "platform/camera_device/ConsumerMonitor.h"
#include "platform/camera_device/FrameSink.h"
#include "platform/camera_device/Letterbox.h"
#include "platform/camera_device/ServiceUnit.h"
#include "platform/foundation/ManualScheduler.h"
#include "support/TempDir.h"
#include "support/VideoCheck.h"
#include "support/WaitUntil.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <array>
#include <cstring>
#include <fcntl.h>
#include <mutex>
#include <poll.h>
#include <thread>
#include <fstream>
#include <iterator>
#include <sys/stat.h>
#include <unistd.h>

using namespace orvessa;
using test::TempDir;

namespace {
constexpr std::size_t i420Size = 1920 * 1080 * 3 / 2;

PixelBufferRef solid(int width, int height, std::uint8_t b, std::uint8_t g, std::uint8_t r) {
    auto picture = PixelBuffer::create(width, height, PixelFormat::bgra);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            auto* p = picture->baseAddress() + std::size_t(y) * picture->bytesPerRow() + 4 * x;
            p[0] = b, p[1] = g, p[2] = r, p[3] = 255;
        }
    return picture;
}
} // namespace

TEST(Letterbox, AreaKeepsTheAspectWithEvenOffsets) {
    struct Case {
        int width, height;
        PictureArea area;
    };
    const Case cases[] = {
        {1920, 1080, {0, 0, 1920, 1080}}, {1280, 720, {0, 0, 1920, 1080}}, {1000, 1000, {420, 0, 1080, 1080}},
        {640, 480, {240, 0, 1440, 1080}}, {1920, 1440, {240, 0, 1440, 1080}}, {3840, 1080, {0, 270, 1920, 540}},
        {161, 91, {4, 0, 1910, 1080}},
    };
    for (const auto& c : cases) EXPECT_EQ(letterboxArea(c.width, c.height, 1920, 1080), c.area) << c.width << "x" << c.height;
}

// Red from the link as BGRA and as decoded BT.709 YUV (Y 63, U 102, V 240) into each YUV form of
// the camera: BT.601 red (Y 81, U 90, V 240) between black bars, whatever the picture held before.
TEST(Letterbox, BarsAreBlackAndThePictureIsBt601Limited) {
    struct Case {
        const char* what;
        int width, height;
        int barX, barY; // a pixel in a bar
    };
    const Case cases[] = {
        {"square: bars left and right", 32, 32, 2, 10},
        {"wide: bars above and below", 64, 16, 30, 2},
        {"same size, scaled", 32, 16, -1, -1},
    };
    for (const auto& c : cases)
        for (const auto sourceFormat : {PixelFormat::bgra, PixelFormat::yuv420p})
            for (const auto targetFormat : {PixelFormat::yuyv, PixelFormat::yuv420p}) {
                auto source = sourceFormat == PixelFormat::bgra ? solid(c.width, c.height, 0, 0, 255)
                                                                : PixelBuffer::create(c.width, c.height, PixelFormat::yuv420p);
                if (sourceFormat == PixelFormat::yuv420p) {
                    const std::uint8_t values[3] = {63, 102, 240};
                    for (int plane = 0; plane < 3; ++plane)
                        std::memset(source->baseAddress(plane), values[plane], std::size_t(source->bytesPerRow(plane)) * source->planeHeight(plane));
                }
                auto target = PixelBuffer::create(64, 32, targetFormat);
                std::memset(target->baseAddress(0), 0x5A, target->dataSize()); // what a pool picture held
                ASSERT_TRUE(Letterboxer().render(*source, *target)) << c.what;
                const bool yuyv = targetFormat == PixelFormat::yuyv;
                // Y, U and V of a pixel.
                const auto sample = [&](int x, int y) {
                    if (yuyv) {
                        const auto* pair = target->baseAddress() + std::size_t(y) * target->bytesPerRow() + (x & ~1) * 2;
                        return std::array<int, 3>{pair[(x & 1) * 2], pair[1], pair[3]};
                    }
                    return std::array<int, 3>{target->baseAddress(0)[y * target->bytesPerRow(0) + x],
                                              target->baseAddress(1)[y / 2 * target->bytesPerRow(1) + x / 2],
                                              target->baseAddress(2)[y / 2 * target->bytesPerRow(2) + x / 2]};
                };
                const auto what = std::string(c.what) + (sourceFormat == PixelFormat::bgra ? ", BGRA" : ", YUV") + " into " +
                                  (yuyv ? "YUYV" : "I420");
                const auto red = sample(33, 17);
                EXPECT_NEAR(red[0], 81, 2) << what;
                EXPECT_NEAR(red[1], 90, 2) << what;
                EXPECT_NEAR(red[2], 240, 2) << what;
                if (c.barX >= 0) {
                    EXPECT_EQ(sample(c.barX, c.barY), (std::array<int, 3>{16, 128, 128})) << what;
                    EXPECT_EQ(sample(63 - c.barX, 31 - c.barY), (std::array<int, 3>{16, 128, 128})) << what << ", other side";
                }
                fillBlack(*target);
                EXPECT_EQ(sample(33, 17), (std::array<int, 3>{16, 128, 128})) << what;
            }
}

TEST(Letterbox, BgraPicturesKeepTheirSize) {
    const auto source = test::testPattern(20, 10, 0);
    auto same = PixelBuffer::create(20, 10, PixelFormat::bgra);
    ASSERT_TRUE(Letterboxer().render(*source, *same));
    EXPECT_EQ(test::psnr(*same, *source, 20, 10), 99.0);
    auto other = PixelBuffer::create(40, 10, PixelFormat::bgra);
    EXPECT_FALSE(Letterboxer().render(*source, *other));
    EXPECT_EQ(std::count(other->baseAddress(), other->baseAddress() + other->dataSize(), 0), std::ptrdiff_t(other->dataSize()));
}

TEST(V4l2Sink, FindsItsNodeByNameAndRefusesOtherFiles) {
    TempDir sysfs;
    for (auto [node, name] : {std::pair{"video0", "Integrated Camera\n"}, std::pair{"video7", "Orvessa Camera\n"},
                              std::pair{"media0", "Orvessa Camera\n"}}) {
        std::filesystem::create_directories(sysfs / node);
        std::ofstream(sysfs / node / "name") << name;
    }
    EXPECT_EQ(V4l2Sink::findDevice("Orvessa Camera", sysfs.path()), "/dev/video7");
    EXPECT_EQ(V4l2Sink::findDevice("Something Else", sysfs.path()), "");
    std::ofstream(sysfs / "plain") << "x";
    std::string error;
    EXPECT_FALSE(V4l2Sink::open(sysfs / "plain", error));
    EXPECT_NE(error.find("not a video device"), std::string::npos) << error;
    EXPECT_FALSE(V4l2Sink::open(sysfs / "missing", error));
    EXPECT_NE(error.find("No such file"), std::string::npos) << error;
}

TEST(Y4mSink, RegularFileStreamsFromTheStart) {
    TempDir dir;
    const auto path = dir / "camera.y4m";
    {
        std::string error;
        auto sink = openFrameSink(path, error);
        ASSERT_TRUE(sink);
        sink->setFrameRate(25);
        const auto form = sink->pictureForm(320, 180);
        EXPECT_EQ(form, (PictureForm{PixelFormat::yuv420p, 1920, 1080}));
        EXPECT_FALSE(sink->write(test::testPattern(320, 180, 0))) << "a picture of another form";
        auto picture = PixelBuffer::create(form.width, form.height, form.format);
        for (int plane = 0; plane < 3; ++plane)
            std::memset(picture->baseAddress(plane), 100 + plane, std::size_t(picture->bytesPerRow(plane)) * picture->planeHeight(plane));
        EXPECT_TRUE(sink->write(picture));
        EXPECT_TRUE(sink->write(nullptr));
    }
    std::ifstream in(path, std::ios::binary);
    std::string header;
    std::getline(in, header);
    EXPECT_EQ(header, "YUV4MPEG2 W1920 H1080 F25:1 Ip A1:1 C420jpeg");
    EXPECT_EQ(std::filesystem::file_size(path), header.size() + 1 + 2 * (6 + i420Size));
    // Each frame's Y, U and V planes one after the other; black is video black.
    std::string frames((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const std::size_t luma = 1920 * 1080, chroma = luma / 4;
    for (const auto& [frame, values] : {std::pair{0, std::array<int, 3>{100, 101, 102}}, std::pair{1, std::array<int, 3>{16, 128, 128}}}) {
        const auto* bytes = reinterpret_cast<const std::uint8_t*>(frames.data()) + frame * (6 + i420Size);
        EXPECT_EQ(std::string(reinterpret_cast<const char*>(bytes), 6), "FRAME\n");
        EXPECT_EQ(std::count(bytes + 6, bytes + 6 + luma, values[0]), std::ptrdiff_t(luma)) << frame;
        EXPECT_EQ(std::count(bytes + 6 + luma, bytes + 6 + luma + chroma, values[1]), std::ptrdiff_t(chroma)) << frame;
        EXPECT_EQ(std::count(bytes + 6 + luma + chroma, bytes + 6 + i420Size, values[2]), std::ptrdiff_t(chroma)) << frame;
    }
}

TEST(Y4mSink, FifoStreamsWhileAReaderHoldsIt) {
    TempDir dir;
    const auto path = dir / "camera.y4m";
    ASSERT_EQ(::mkfifo(path.c_str(), 0600), 0);
    Y4mSink sink(path);
    ASSERT_TRUE(sink.isFifo());
    EXPECT_FALSE(sink.pollForReader());
    EXPECT_FALSE(sink.write(nullptr));
    const int reader = ::open(path.c_str(), O_RDONLY | O_NONBLOCK);
    ASSERT_GE(reader, 0);
    EXPECT_TRUE(sink.pollForReader());
    // The pipe holds 64 KiB: read while the frame is written.
    std::string received;
    std::thread drain([&] {
        char buffer[65536];
        for (;;) {
            const ssize_t n = ::read(reader, buffer, sizeof buffer);
            if (n > 0) received.append(buffer, std::size_t(n));
            else if (n == 0 || (errno != EAGAIN && errno != EINTR)) break;
            const auto frame = received.find("FRAME\n");
            if (frame != std::string::npos && received.size() - frame - 6 >= i420Size) break;
        }
    });
    EXPECT_TRUE(sink.write(nullptr));
    drain.join();
    EXPECT_EQ(received.rfind("YUV4MPEG2 W1920 H1080 F30:1", 0), 0u);
    ::close(reader);
    EXPECT_FALSE(sink.write(nullptr)); // the reader left
    EXPECT_FALSE(sink.isOpen());
}

// A reader that takes nothing for a while (a busy camera program) gets the rest of the frame it
// was in, then later frames whole: those that came while it stalled are dropped, none is torn.
TEST(Y4mSink, AStalledReaderGetsWholeFramesWhenItReadsAgain) {
    TempDir dir;
    const auto path = dir / "camera.y4m";
    ASSERT_EQ(::mkfifo(path.c_str(), 0600), 0);
    Y4mSink sink(path);
    sink.setStallTimeout(std::chrono::milliseconds(50));
    const int reader = ::open(path.c_str(), O_RDONLY | O_NONBLOCK);
    ASSERT_GE(reader, 0);
    ASSERT_TRUE(sink.pollForReader());
    const auto filled = [](int luma) {
        auto picture = PixelBuffer::create(1920, 1080, PixelFormat::yuv420p);
        std::memset(picture->baseAddress(0), luma, std::size_t(picture->bytesPerRow(0)) * picture->planeHeight(0));
        for (int plane = 1; plane < 3; ++plane)
            std::memset(picture->baseAddress(plane), 128, std::size_t(picture->bytesPerRow(plane)) * picture->planeHeight(plane));
        return picture;
    };
    // Nobody reads: the pipe fills within the first frame.
    EXPECT_TRUE(sink.write(filled(60)));
    EXPECT_TRUE(sink.write(filled(90))) << "dropped, not a failure";
    EXPECT_TRUE(sink.isOpen());

    std::mutex mutex;
    std::string received;
    std::atomic<bool> stop{false};
    std::thread drain([&] {
        char buffer[65536];
        while (!stop) {
            pollfd readable{reader, POLLIN, 0};
            if (::poll(&readable, 1, 10) < 1) continue;
            const ssize_t n = ::read(reader, buffer, sizeof buffer);
            if (n == 0) break;
            std::lock_guard guard(mutex);
            if (n > 0) received.append(buffer, std::size_t(n));
        }
    });
    const std::string header = "YUV4MPEG2 W1920 H1080 F30:1 Ip A1:1 C420jpeg\n";
    const auto later = filled(200);
    EXPECT_TRUE(test::waitUntil([&] {
        EXPECT_TRUE(sink.write(later));
        std::lock_guard guard(mutex);
        return received.size() >= header.size() + 3 * (6 + i420Size);
    }));
    stop = true;
    drain.join();
    ::close(reader);

    ASSERT_EQ(received.compare(0, header.size(), header), 0);
    std::vector<int> lumas;
    for (std::size_t at = header.size(); at + 6 + i420Size <= received.size(); at += 6 + i420Size) {
        ASSERT_EQ(received.compare(at, 6, "FRAME\n"), 0) << "frame " << lumas.size() << " at byte " << at;
        const auto* y = reinterpret_cast<const std::uint8_t*>(received.data()) + at + 6;
        lumas.push_back(*y);
        EXPECT_EQ(std::count(y, y + 1920 * 1080, *y), 1920 * 1080) << "frame " << lumas.size() - 1;
    }
    ASSERT_GE(lumas.size(), 3u);
    EXPECT_EQ(lumas[0], 60) << "the stalled frame, completed";
    for (std::size_t i = 1; i < lumas.size(); ++i) EXPECT_EQ(lumas[i], 200) << "frame " << i;
}

TEST(ConsumerMonitor, StartsAfter300msOfUseAndStopsAtZero) {
    ManualScheduler scheduler;
    TempDir dir;
    const auto node = dir / "video9";
    std::ofstream(node) << "";
    // This process plays the camera program: it is not excluded as the helper's own pid would be.
    InotifyConsumerMonitor monitor(scheduler, node, "/proc", /*ownPid=*/1);
    ASSERT_TRUE(monitor.valid());
    std::vector<bool> events;
    monitor.setCallback([&](bool streaming) { events.push_back(streaming); });

    // A probe that opens and closes at once does not start the stream.
    ::close(::open(node.c_str(), O_RDONLY));
    monitor.handleEvents();
    scheduler.advance(1.0);
    EXPECT_TRUE(events.empty());

    const int first = ::open(node.c_str(), O_RDONLY), second = ::open(node.c_str(), O_RDONLY);
    monitor.handleEvents();
    EXPECT_EQ(monitor.clientCount(), 2);
    scheduler.advance(0.29);
    EXPECT_TRUE(events.empty());
    scheduler.advance(0.01);
    EXPECT_EQ(events, std::vector<bool>{true});
    ::close(first);
    monitor.handleEvents();
    EXPECT_EQ(events, std::vector<bool>{true});
    ::close(second);
    monitor.handleEvents();
    EXPECT_EQ(events, (std::vector<bool>{true, false}));
}

TEST(ConsumerMonitor, FifoStreamsWhileItsReaderStaysAndAFileAlways) {
    ManualScheduler scheduler;
    TempDir dir;
    const auto fifo = dir / "camera.y4m";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    std::string error;
    auto sink = openFrameSink(fifo, error);
    ASSERT_TRUE(sink);
    auto monitor = consumerMonitorFor(*sink, scheduler);
    ASSERT_TRUE(monitor);
    std::vector<bool> events;
    monitor->setCallback([&](bool streaming) { events.push_back(streaming); });
    scheduler.advance(1.0);
    EXPECT_TRUE(events.empty());

    const int reader = ::open(fifo.c_str(), O_RDONLY | O_NONBLOCK);
    scheduler.advance(FifoConsumerMonitor::checkInterval + ConsumerMonitor::startDelay);
    EXPECT_EQ(events, std::vector<bool>{true});
    ::close(reader);
    EXPECT_FALSE(sink->write(nullptr)); // the writer learns that the reader left
    scheduler.advance(FifoConsumerMonitor::checkInterval);
    EXPECT_EQ(events, (std::vector<bool>{true, false}));

    auto file = openFrameSink(dir / "file.y4m", error);
    ASSERT_TRUE(file);
    auto always = consumerMonitorFor(*file, scheduler);
    bool streaming = false;
    always->setCallback([&](bool on) { streaming = on; });
    scheduler.advance(ConsumerMonitor::startDelay);
    EXPECT_TRUE(streaming);
}

TEST(Y4mSink, FileThatCannotBeMadeIsAnError) {
    TempDir dir;
    std::string error;
    EXPECT_FALSE(openFrameSink(dir / "missing" / "camera.y4m", error));
    EXPECT_NE(error.find("No such file"), std::string::npos) << error;
}

TEST(ConsumerMonitor, CountsOtherProcessesFromProc) {
    TempDir proc;
    const auto node = proc / "video9";
    std::ofstream(node) << "";
    for (auto [pid, fd, target] : {std::tuple{"100", "3", node}, std::tuple{"100", "4", proc / "other"},
                                   std::tuple{"200", "5", node}, std::tuple{"300", "6", node}}) {
        std::filesystem::create_directories(proc / pid / "fd");
        std::filesystem::create_symlink(target, proc / pid / "fd" / fd);
    }
    std::filesystem::create_directories(proc / "self" / "fd");
    EXPECT_EQ(InotifyConsumerMonitor::countOpeners(node, proc.path(), 300), 2); // 300 is us
}

TEST(ServiceUnit, QuotesThePathForExecStart) {
    struct Case {
        const char* path;
        const char* quoted;
    };
    const Case cases[] = {
        {"/usr/bin/orvessa-virtual-camera", "\"/usr/bin/orvessa-virtual-camera\""},
        {"/home/a b/bin/x", "\"/home/a b/bin/x\""},
        {"/opt/100%/$HOME/x", "\"/opt/100%%/$$HOME/x\""},
        {"/opt/q\"uote\\d/x", "\"/opt/q\\\"uote\\\\d/x\""},
    };
    for (const auto& c : cases) EXPECT_EQ(quoteExecArgument(c.path), c.quoted) << c.path;
    const auto unit = cameraServiceUnit("/opt/orvessa/orvessa-virtual-camera");
    ASSERT_TRUE(unit);
    EXPECT_EQ(unit->rfind("[Unit]\nDescription=Orvessa Camera\n[Service]\nExecStart=\"/opt/orvessa/orvessa-virtual-camera\"\n", 0), 0u);
    EXPECT_NE(unit->find("WantedBy=default.target\n"), std::string::npos);
    EXPECT_FALSE(cameraServiceUnit("relative/helper"));
    EXPECT_FALSE(cameraServiceUnit("/opt/evil\nExecStartPre=/bin/sh"));
}
