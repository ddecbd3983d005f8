// The installer with real processes: the fake camera system's systemctl, pkexec and setup scripts
// run through the QProcess runner in a Qt event loop, and their log shows what was asked of them.
#include "platform/camera_device/ServiceUnit.h"
#include "platform/camera_system/CameraInstaller.h"
#include "platform/camera_system/QtCommandRunner.h"
#include "platform/foundation/QtScheduler.h"
#include "platform/foundation/SerialQueue.h"
#include "support/FakeCameraSystem.h"
#include "support/QtCoreApplication.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <chrono>
#include <fstream>
#include <sstream>
#include <thread>

using namespace orvessa;
using namespace orvessa::test;
namespace fs = std::filesystem;

namespace {

std::string contents(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

class CameraServiceTest : public ::testing::Test {
protected:
    CameraServiceTest() {
        qtCoreApplication();
        scheduler = std::make_unique<QtScheduler>();
    }
    ~CameraServiceTest() override {
        installer.reset();
        scheduler.reset();
    }
    void makeInstaller(const fs::path& helper) {
        auto paths = system.paths(helper);
        paths.unitFile = config / "systemd/user/orvessa-virtual-camera.service";
        installer = std::make_unique<CameraInstaller>(paths, std::make_unique<QtCommandRunner>(), [](std::function<void()> task) {
            GlobalQueue::shared().async(std::move(task));
        });
    }
    std::optional<CameraSetupOutcome> prepare() {
        bool done = false;
        std::optional<CameraSetupOutcome> failure;
        installer->prepareHelper([&](std::optional<CameraSetupOutcome> result) {
            failure = result;
            done = true;
        });
        EXPECT_TRUE(spinEventsUntil([&] { return done; }));
        return failure;
    }
    CameraSetupOutcome setup() {
        std::optional<CameraSetupOutcome> outcome;
        installer->onSetupFinished([&](const CameraSetupOutcome& result) { outcome = result; });
        EXPECT_FALSE(installer->startSetup());
        EXPECT_TRUE(spinEventsUntil([&] { return outcome.has_value(); }));
        return outcome.value_or(CameraSetupOutcome{});
    }

    std::unique_ptr<QtScheduler> scheduler;
    FakeCameraSystem system;
    TempDir config;
    std::unique_ptr<CameraInstaller> installer;
};

TEST_F(CameraServiceTest, TheUnitIsWrittenEnabledRewrittenOnlyWhenItChangesAndRemoved) {
    makeInstaller("/bin/true");
    const auto unitFile = config / "systemd/user/orvessa-virtual-camera.service";
    EXPECT_FALSE(prepare());
    EXPECT_EQ(contents(unitFile), cameraServiceUnit("/bin/true").value());
    struct stat first {};
    ASSERT_EQ(::stat(unitFile.c_str(), &first), 0);
    EXPECT_EQ(first.st_mode & 0777, 0644u);
    EXPECT_EQ(system.calls(), (std::vector<std::string>{"systemctl --user daemon-reload",
                                                        "systemctl --user enable --now orvessa-virtual-camera.service",
                                                        "systemctl --user restart orvessa-virtual-camera.service"}));

    EXPECT_FALSE(prepare());
    struct stat second {};
    ASSERT_EQ(::stat(unitFile.c_str(), &second), 0);
    EXPECT_EQ(second.st_ino, first.st_ino) << "the same text is not written again";
    EXPECT_EQ(system.calls().size(), 5u);
    EXPECT_EQ(system.calls().back(), "systemctl --user enable --now orvessa-virtual-camera.service");

    makeInstaller("/bin/false"); // the program moved
    EXPECT_FALSE(prepare());
    EXPECT_EQ(contents(unitFile), cameraServiceUnit("/bin/false").value());
    EXPECT_EQ(system.calls().back(), "systemctl --user restart orvessa-virtual-camera.service");

    bool removed = false;
    installer->removeHelper([&] { removed = true; });
    ASSERT_TRUE(spinEventsUntil([&] { return removed; }));
    EXPECT_FALSE(fs::exists(unitFile));
    const auto calls = system.calls();
    EXPECT_EQ(std::vector<std::string>(calls.end() - 2, calls.end()),
              (std::vector<std::string>{"systemctl --user disable --now orvessa-virtual-camera.service",
                                        "systemctl --user daemon-reload"}));
}

TEST_F(CameraServiceTest, TheSetupRunsThroughPkexecAndItsReasonReachesTheOutcome) {
    makeInstaller("/bin/true");
    ASSERT_FALSE(prepare());
    system.setSetup({3, 0, "v4l2loopback is not installed for the running kernel"});
    const auto missing = setup();
    EXPECT_EQ(missing.kind, CameraSetupOutcome::Kind::failed);
    EXPECT_EQ(missing.failure.kind, CameraSetupFailure::Kind::moduleMissing);
    EXPECT_EQ(missing.failure.entries,
              (std::vector<std::pair<std::string, std::string>>{{"reason", "v4l2loopback is not installed for the running kernel"}}));
    const auto setupProgram = (system.path() / "libexec/orvessa/orvessa-camera-setup").string();
    EXPECT_EQ(system.calls().back(), "orvessa-camera-setup");
    EXPECT_EQ(system.calls()[system.calls().size() - 2], "pkexec " + setupProgram);

    system.setSetup({0, 0.3, {}}); // lists the device as it ends
    EXPECT_EQ(setup().kind, CameraSetupOutcome::Kind::completed);
}

// pkexec's own answers, told apart by its status and what it says last on standard error.
TEST_F(CameraServiceTest, PkexecsAnswersAreToldApart) {
    makeInstaller("/bin/true");
    ASSERT_FALSE(prepare());
    system.setPkexec({126, 0, "Error executing command as another user: Request dismissed"});
    EXPECT_EQ(setup().kind, CameraSetupOutcome::Kind::cancelled);
    EXPECT_EQ(system.calls().back(), "pkexec " + (system.path() / "libexec/orvessa/orvessa-camera-setup").string());

    using Kind = CameraSetupFailure::Kind;
    for (const auto& [said, kind] : {std::pair{"Error executing command as another user: No authentication agent found.", Kind::noAuthenticationAgent},
                                     std::pair{"Error executing command as another user: Not authorized\n\nThis incident has been reported.",
                                               Kind::notAuthorised}}) {
        system.setPkexec({127, 0, said});
        const auto outcome = setup();
        EXPECT_EQ(outcome.kind, CameraSetupOutcome::Kind::failed) << said;
        EXPECT_EQ(outcome.failure.kind, kind) << said;
        EXPECT_EQ(outcome.failure.domain, "org.freedesktop.PolicyKit1");
    }
}

TEST(QtCommandRunner, ReportsAProgramThatCannotStartAndNothingOfOneLetGo) {
    qtCoreApplication();
    QtScheduler scheduler;
    QtCommandRunner runner;
    std::optional<CommandResult> missing, letGo;
    runner.run("/nonexistent/program", {}, {}, [&](const CommandResult& result) { missing = result; });
    const auto sleeper = runner.run("/bin/sleep", {"30"}, {}, [&](const CommandResult& result) { letGo = result; });
    ASSERT_TRUE(spinEventsUntil([&] { return missing.has_value(); }));
    EXPECT_EQ(missing->ending, CommandResult::Ending::failedToStart);
    runner.letGo(sleeper);
    std::optional<CommandResult> shell;
    runner.run("/bin/sh", {"-c", "echo first >&2; echo 'second line' >&2; exit 7"}, {}, [&](const CommandResult& result) { shell = result; });
    ASSERT_TRUE(spinEventsUntil([&] { return shell.has_value(); }));
    EXPECT_EQ(shell->ending, CommandResult::Ending::exited);
    EXPECT_EQ(shell->exitCode, 7);
    EXPECT_EQ(shell->lastErrorLine, "second line");
    EXPECT_FALSE(letGo);
}

} // namespace
