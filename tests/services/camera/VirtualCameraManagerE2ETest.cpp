// The camera manager with the real camera helper, on a fake camera system without a user manager:
// the manager runs the helper itself, the frame writer's pictures reach the helper's YUV4MPEG2 FIFO,
// and deactivating or shutting down ends the helper on SIGTERM.
#include "camera_link/LinkTestClient.h"
#include "camera_link/VirtualCameraFrameWriter.h"
#include "platform/camera_system/CameraInstaller.h"
#include "platform/camera_system/QtCommandRunner.h"
#include "platform/foundation/QtScheduler.h"
#include "platform/foundation/SerialQueue.h"
#include "services/camera/VirtualCameraManager.h"
#include "support/FakeCameraSystem.h"
#include "support/Process.h"
#include "support/QtCoreApplication.h"
#include "support/VideoCheck.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <numeric>
#include <thread>

using namespace orvessa;
using namespace orvessa::test;
using Status = VirtualCameraManager::Status;

namespace {

constexpr std::size_t cameraFrameBytes = 1920 * 1080 * 3 / 2;

// The reading end of the helper's FIFO: pictures after the stream header, until the helper closes it.
class FifoReader {
public:
    explicit FifoReader(const std::filesystem::path& fifo) : fd_(::open(fifo.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC)) {}
    ~FifoReader() {
        if (fd_ >= 0) ::close(fd_);
    }
    // Reads what has come, without waiting; false once the writer has gone after writing.
    bool pump() {
        char buffer[1 << 16];
        for (;;) {
            const ssize_t got = ::read(fd_, buffer, sizeof buffer);
            if (got > 0) {
                bytes_.append(buffer, std::size_t(got));
                if (bytes_.size() > 4 * cameraFrameBytes) bytes_.erase(0, bytes_.size() - 2 * cameraFrameBytes);
                received_ = true;
                continue;
            }
            return !(got == 0 && received_);
        }
    }
    // True once a whole frame whose luma is not black (16) has come.
    bool sawBrightFrame() {
        for (std::size_t at = bytes_.find("FRAME\n"); at != std::string::npos; at = bytes_.find("FRAME\n", at + 1)) {
            if (bytes_.size() - at - 6 < cameraFrameBytes) break;
            const auto* luma = reinterpret_cast<const unsigned char*>(bytes_.data() + at + 6);
            const double mean = std::accumulate(luma, luma + 1920 * 1080, 0.0) / (1920.0 * 1080.0);
            if (mean > 24) return true;
        }
        return false;
    }

private:
    int fd_;
    std::string bytes_;
    bool received_ = false;
};

class VirtualCameraManagerEndToEnd : public ::testing::Test {
protected:
    VirtualCameraManagerEndToEnd() : port(unusedLoopbackPort()), writer(port) {
        qtCoreApplication();
        scheduler = std::make_unique<QtScheduler>();
        ::setenv("ORVESSA_CAMERA_LINK_PORT", std::to_string(port).c_str(), 1); // the helper inherits it
        system.setSystemctl({1, 0, "Failed to connect to bus: No medium found"});
        EXPECT_EQ(::mkfifo((system.path() / "camera.y4m").c_str(), 0600), 0);
        auto paths = system.paths(toolPath("orvessa-virtual-camera"));
        paths.unitFile = config / "orvessa-virtual-camera.service";
        auto owned = std::make_unique<CameraInstaller>(paths, std::make_unique<QtCommandRunner>(), [](std::function<void()> task) {
            GlobalQueue::shared().async(std::move(task));
        });
        installer = owned.get();
        // The helper is asked to end within a minute, not 2 s: an ASan helper's exit (its leak
        // check) on a busy machine can take longer, and what is checked is that SIGTERM ends it.
        installer->setHelperStopTimeout(std::chrono::minutes(1));
        manager = std::make_unique<VirtualCameraManager>(std::move(owned), center, [this] { writer.ensureReady(); });
        writer.beginFrameServing();
        writer.ensureReady();
        publisher = std::thread([this] {
            const auto pattern = testPattern(1280, 720, 0);
            while (publishing) {
                writer.enqueuePublish(pattern, 30);
                std::this_thread::sleep_for(std::chrono::milliseconds(33));
            }
        });
    }
    ~VirtualCameraManagerEndToEnd() override {
        publishing = false;
        publisher.join();
        manager.reset();
        scheduler.reset();
        ::unsetenv("ORVESSA_CAMERA_LINK_PORT");
    }
    // Starts the helper through the manager and waits until its pictures come through the FIFO.
    void activateAndWatch(FifoReader& camera) {
        manager->install();
        ASSERT_TRUE(spinEventsUntil([&] {
            camera.pump();
            return manager->status.get() == Status::active() && manager->isCameraDevicePresent.get();
        })) << int(manager->status.get().kind());
        EXPECT_TRUE(installer->isHelperChildRunning());
        ASSERT_TRUE(spinEventsUntil([&] { return camera.pump() && camera.sawBrightFrame(); }));
    }

    std::uint16_t port;
    VirtualCameraFrameWriter writer;
    std::unique_ptr<QtScheduler> scheduler;
    FakeCameraSystem system{true};
    TempDir config;
    NotificationCenter center;
    CameraInstaller* installer = nullptr;
    std::unique_ptr<VirtualCameraManager> manager;
    std::atomic<bool> publishing{true};
    std::thread publisher;
    LogLines log;
};

TEST_F(VirtualCameraManagerEndToEnd, RunsTheHelperWhosePicturesReachTheFifoUntilDeactivated) {
    FifoReader camera(system.path() / "camera.y4m");
    activateAndWatch(camera);
    EXPECT_EQ(system.calls(), std::vector<std::string>{"systemctl --user daemon-reload"}) << "no pkexec with the device listed";

    // The camera's reader keeps reading, as a camera client would: a helper blocked on a full FIFO
    // could not see its SIGTERM.
    manager->deactivate();
    ASSERT_TRUE(spinEventsUntil([&] {
        camera.pump();
        return !manager->isCameraDevicePresent.get() && manager->status.get() == Status::unknown();
    }));
    EXPECT_FALSE(installer->isHelperChildRunning());
    EXPECT_TRUE(spinEventsUntil([&] { return !camera.pump(); })) << "the helper closed its end";
    EXPECT_EQ(log.countStartingWith("the camera helper did not end within"), 0u) << "it ended on SIGTERM";
}

TEST_F(VirtualCameraManagerEndToEnd, ShuttingDownEndsTheHelper) {
    FifoReader camera(system.path() / "camera.y4m");
    activateAndWatch(camera);
    // Shutting down blocks the main thread while the helper ends; the camera is read meanwhile.
    std::atomic<bool> ended{false};
    std::thread reader([&] {
        while (!ended && camera.pump()) std::this_thread::sleep_for(std::chrono::milliseconds(5));
        ended = true;
    });
    manager->shutDown();
    EXPECT_FALSE(installer->isHelperChildRunning());
    EXPECT_TRUE(spinEventsUntil([&] { return ended.load(); })) << "the helper has closed its end";
    ended = true;
    reader.join();
}

} // namespace
