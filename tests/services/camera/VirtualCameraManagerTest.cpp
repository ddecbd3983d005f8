// The camera manager's status on the manual clock: activation through the helper's service and the
// administrator's setup, the 30 s renewal, deactivation, the frame server's failures and polling.
// The commands are the fake runner's; the device list is a real folder in the fake camera system.
#include "platform/camera_system/CameraInstaller.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/ManualScheduler.h"
#include "services/camera/VirtualCameraManager.h"
#include "support/CameraSetupFailures.h"
#include "support/FakeCameraSystem.h"
#include "support/FakeCommandRunner.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <optional>
#include <ostream>

namespace orvessa {
void PrintTo(const VirtualCameraManager::Status& status, std::ostream* out) {
    static constexpr const char* names[] = {"error", "unknown", "installing", "waitingForApproval", "active", "frameServerFailed"};
    *out << names[int(status.kind())];
    if (status.kind() == VirtualCameraManager::Status::Kind::error) *out << "(" << cameraMessage(*status.problem()).key << ")";
}
} // namespace orvessa

using namespace orvessa;
using namespace orvessa::test;
using Status = VirtualCameraManager::Status;
using Owner = VirtualCameraManager::PollingOwner;

namespace {

CommandResult exited(int code, std::string errorLine = {}) {
    return {CommandResult::Ending::exited, code, std::move(errorLine)};
}

class VirtualCameraManagerTest : public ::testing::Test {
protected:
    // How pkexec ends, 1 s after it started; nothing: it runs until the test ends it.
    std::optional<CommandResult> pkexecResult;
    std::optional<int> systemctlExitCode = 0; // nothing: systemctl never answers

    void makeManager(CameraSystemPaths paths) {
        paths.unitFile = config / "orvessa-virtual-camera.service";
        auto owned = std::make_unique<FakeCommandRunner>();
        runner = owned.get();
        runner->script = [this](const FakeCommandRunner::Call& call) -> std::optional<FakeCommandRunner::Ending> {
            if (call.program == "systemctl")
                return systemctlExitCode ? std::optional(FakeCommandRunner::Ending{0.1, exited(*systemctlExitCode)}) : std::nullopt;
            if (call.program == "pkexec" && pkexecResult) return FakeCommandRunner::Ending{1.0, *pkexecResult};
            return std::nullopt;
        };
        auto installer = std::make_unique<CameraInstaller>(std::move(paths), std::move(owned), [this](std::function<void()> task) {
            ++probes;
            task();
        });
        manager = std::make_unique<VirtualCameraManager>(std::move(installer), center, [this] { ++reopens; });
        statusChanges = manager->status.publisher().sink([this](const Status& status) { statuses.push_back(status); });
        statuses.clear();
        scheduler.runPending();
    }
    void makeManager() { makeManager(system.paths("/bin/true")); }

    Status status() const { return manager->status.get(); }
    std::size_t pkexecRuns() const { return runner->callsOf("pkexec").size(); }
    void postListener(std::optional<bool> ok) {
        if (ok) center.post("VirtualCameraListenerStatusDidChange", nullptr, {{"ok", *ok}});
        else center.post("VirtualCameraListenerStatusDidChange", nullptr, {{"ok", std::string("yes")}});
        scheduler.runPending();
    }

    ManualScheduler scheduler;
    FakeCameraSystem system;
    TempDir config;
    NotificationCenter center;
    FakeCommandRunner* runner = nullptr;
    int probes = 0;
    int reopens = 0;
    std::vector<Status> statuses;
    Cancellable statusChanges;
    std::unique_ptr<VirtualCameraManager> manager;
};

TEST_F(VirtualCameraManagerTest, StartsUnknownAndChecksTheDeviceOnceWithoutTheHelperInstalled) {
    system.setDeviceListed(true); // listed, but no unit and no helper of ours: not our camera yet
    makeManager();
    EXPECT_EQ(status(), Status::unknown());
    EXPECT_FALSE(manager->isCameraDevicePresent.get());
    EXPECT_EQ(probes, 1);
    scheduler.advance(60);
    EXPECT_EQ(probes, 1) << "checks repeat only while polling";
    EXPECT_TRUE(runner->calls().empty());
}

TEST_F(VirtualCameraManagerTest, WithTheDeviceListedTheServiceIsWrittenAndNothingAsksTheAdministrator) {
    system.setDeviceListed(true);
    makeManager();
    manager->install();
    EXPECT_EQ(status(), Status::installing());
    scheduler.advance(1);
    EXPECT_EQ(status(), Status::active());
    EXPECT_TRUE(manager->isCameraDevicePresent.get());
    EXPECT_EQ(runner->lines(), (std::vector<std::string>{"systemctl --user daemon-reload",
                                                         "systemctl --user enable --now orvessa-virtual-camera.service",
                                                         "systemctl --user restart orvessa-virtual-camera.service"}));
    EXPECT_TRUE(std::filesystem::exists(config / "orvessa-virtual-camera.service"));

    // Once active, installing again keeps the status while the unit, unchanged, is left alone.
    statuses.clear();
    manager->install();
    scheduler.advance(1);
    EXPECT_EQ(std::count(statuses.begin(), statuses.end(), Status::active()), std::ptrdiff_t(statuses.size()));
    EXPECT_EQ(runner->lines().back(), "systemctl --user enable --now orvessa-virtual-camera.service");
    EXPECT_EQ(pkexecRuns(), 0u);
}

TEST_F(VirtualCameraManagerTest, AnApprovedSetupIsActiveOnceTheDeviceIsListedWithin5Seconds) {
    for (const auto& [listedAfter, expected] :
         {std::pair{4.9, Status::active()}, std::pair{5.1, Status::error(CameraProblem::activationFailed)}}) {
        system.setDeviceListed(false);
        makeManager();
        manager->install();
        scheduler.advance(1);
        ASSERT_EQ(pkexecRuns(), 1u);
        MainQueue::after(listedAfter, [this] { system.setDeviceListed(true); });
        runner->finish(runner->callsOf("pkexec")[0].id, exited(0));
        scheduler.advance(10);
        EXPECT_EQ(status(), expected) << listedAfter;
        EXPECT_EQ(manager->isCameraDevicePresent.get(), expected == Status::active());
    }
}

class SetupFailures : public ::testing::TestWithParam<CameraSetupFailureCase> {};

// Every failure is told by its problem (the sentence the user reads); the details go to the log.
TEST_P(SetupFailures, EndInTheirProblemWithTheDetailsInTheLog) {
    const auto& failure = GetParam();
    ManualScheduler scheduler;
    FailingCameraSetup camera(failure);
    std::vector<std::string> logged;
    Log::Capture capture([&](LogLevel level, const std::string&, const std::string& message) {
        if (level == LogLevel::error) logged.push_back(message);
    });
    camera.manager->install();
    scheduler.advance(10);
    EXPECT_EQ(camera.manager->status.get(), Status::error(failure.problem));
    ASSERT_EQ(logged.size(), 1u);
    EXPECT_EQ(logged[0].rfind("Virtual camera extension activation failed: ", 0), 0u) << logged[0];
    EXPECT_NE(logged[0].find(failure.logged), std::string::npos) << logged[0];
    scheduler.advance(60);
    EXPECT_LE(camera.commands->callsOf("pkexec").size(), 1u) << "an answered request asks nothing more";
    EXPECT_EQ(camera.manager->status.get(), Status::error(failure.problem)) << "device checks leave an error alone";
}

INSTANTIATE_TEST_SUITE_P(Table, SetupFailures, ::testing::ValuesIn(cameraSetupFailures()),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(VirtualCameraManagerTest, AnUnansweredRequestWaitsForApprovalWithOnePkexecAndALateApprovalCompletesIt) {
    makeManager(); // pkexec keeps running: the administrator has not answered
    manager->install();
    scheduler.advance(1);
    ASSERT_EQ(pkexecRuns(), 1u);
    EXPECT_EQ(status(), Status::installing());
    scheduler.advance(29.5);
    EXPECT_EQ(status(), Status::waitingForApproval());
    scheduler.advance(90);
    EXPECT_EQ(status(), Status::waitingForApproval());
    EXPECT_EQ(pkexecRuns(), 1u) << "renewals never ask the administrator again";
    manager->install();
    scheduler.advance(1);
    EXPECT_EQ(pkexecRuns(), 1u) << "install() with a request pending does nothing";

    system.setDeviceListed(true);
    runner->finish(runner->callsOf("pkexec")[0].id, exited(0));
    scheduler.advance(1);
    EXPECT_EQ(status(), Status::active());
    EXPECT_TRUE(manager->isCameraDevicePresent.get());
}

TEST_F(VirtualCameraManagerTest, ARenewalCompletesWhenTheDeviceCameMeanwhile) {
    makeManager();
    manager->install();
    scheduler.advance(1);
    system.setDeviceListed(true); // set up by hand while the dialog is open
    scheduler.advance(29.5);
    EXPECT_EQ(status(), Status::active());
    // The setup's late answer has no request left to answer.
    runner->finish(runner->callsOf("pkexec")[0].id, exited(127, "Not authorized"));
    scheduler.advance(1);
    EXPECT_EQ(status(), Status::active());
}

TEST_F(VirtualCameraManagerTest, DeactivationRemovesTheServiceAndALateSetupResultIsDropped) {
    makeManager();
    manager->install();
    scheduler.advance(1);
    ASSERT_EQ(pkexecRuns(), 1u);
    manager->deactivate();
    manager->deactivate(); // one at a time
    scheduler.advance(1);
    EXPECT_EQ(status(), Status::unknown());
    EXPECT_FALSE(manager->isCameraDevicePresent.get());
    EXPECT_FALSE(std::filesystem::exists(config / "orvessa-virtual-camera.service"));
    const auto lines = runner->lines();
    EXPECT_EQ(std::vector<std::string>(lines.end() - 2, lines.end()),
              (std::vector<std::string>{"systemctl --user disable --now orvessa-virtual-camera.service",
                                        "systemctl --user daemon-reload"}));

    system.setDeviceListed(true);
    runner->finish(runner->callsOf("pkexec")[0].id, exited(0));
    scheduler.advance(10);
    EXPECT_EQ(status(), Status::unknown());
    EXPECT_FALSE(manager->isCameraDevicePresent.get()) << "the helper is no longer installed";
    scheduler.advance(60);
    EXPECT_EQ(status(), Status::unknown()) << "no renewal after a deactivation";
}

TEST_F(VirtualCameraManagerTest, InstallAfterDeactivationTakesOverTheRunningSetup) {
    makeManager();
    manager->install();
    scheduler.advance(1);
    manager->deactivate();
    scheduler.advance(1);
    manager->install();
    scheduler.advance(1);
    EXPECT_EQ(pkexecRuns(), 1u);
    EXPECT_EQ(status(), Status::installing());
    system.setDeviceListed(true);
    runner->finish(runner->callsOf("pkexec")[0].id, exited(0));
    scheduler.advance(1);
    EXPECT_EQ(status(), Status::active());
    EXPECT_TRUE(manager->isCameraDevicePresent.get());
}

TEST_F(VirtualCameraManagerTest, DeactivationDuringTheServiceStepsStopsThemBeforeRemoving) {
    makeManager();
    manager->install();
    scheduler.advance(0.05); // daemon-reload under way
    manager->deactivate();
    scheduler.advance(5);
    EXPECT_EQ(runner->lines(), (std::vector<std::string>{"systemctl --user daemon-reload",
                                                         "systemctl --user disable --now orvessa-virtual-camera.service",
                                                         "systemctl --user daemon-reload"}));
    EXPECT_EQ(status(), Status::unknown());
    EXPECT_FALSE(std::filesystem::exists(config / "orvessa-virtual-camera.service"));
}

TEST_F(VirtualCameraManagerTest, WithoutAUserManagerTheHelperRunsAsOurChildUntilDeactivated) {
    systemctlExitCode = 1;
    system.setDeviceListed(true);
    makeManager(system.paths("/bin/true"));
    manager->install();
    scheduler.advance(1);
    EXPECT_EQ(status(), Status::active());
    const auto helpers = runner->callsOf("true");
    ASSERT_EQ(helpers.size(), 1u);
    EXPECT_TRUE(helpers[0].options.helper);
    EXPECT_EQ(helpers[0].arguments, (std::vector<std::string>{"--device", (system.path() / "camera.y4m").string()}));
    EXPECT_EQ(pkexecRuns(), 0u);
    EXPECT_FALSE(std::filesystem::exists(config / "orvessa-virtual-camera.service")) << "no unit without a user manager";

    manager->deactivate();
    scheduler.advance(1);
    EXPECT_EQ(runner->terminated, std::vector<CommandRunner::CommandId>{helpers[0].id});
    EXPECT_FALSE(runner->isRunning(helpers[0].id));
    EXPECT_EQ(runner->callsOf("systemctl").size(), 1u) << "no user manager to disable anything in";
    EXPECT_EQ(status(), Status::unknown());
    manager->checkCameraDevicePresence();
    scheduler.runPending();
    EXPECT_FALSE(manager->isCameraDevicePresent.get()) << "listed, but our helper no longer runs";
    EXPECT_EQ(status(), Status::unknown());
}

TEST_F(VirtualCameraManagerTest, ShutDownStopsTheHelperChildAndLetsThePendingSetupGo) {
    systemctlExitCode = 1;
    makeManager();
    manager->install();
    scheduler.advance(1);
    const auto helper = runner->callsOf("true").at(0).id;
    const auto pkexec = runner->callsOf("pkexec").at(0).id;
    manager->shutDown();
    EXPECT_EQ(runner->stopped, std::vector<CommandRunner::CommandId>{helper});
    EXPECT_EQ(runner->letGone, std::vector<CommandRunner::CommandId>{pkexec});
    manager->install();
    manager->startPolling(Owner::session);
    scheduler.advance(60);
    EXPECT_EQ(runner->calls().size(), 3u) << "nothing runs after shutting down";
}

// Quitting while systemctl has not answered: its timeout is cancelled with it, and with the
// timeout the call's state it holds (nothing stays behind at exit).
TEST_F(VirtualCameraManagerTest, ShutDownWhileSystemctlIsUnansweredCancelsItsTimeout) {
    systemctlExitCode.reset();
    makeManager();
    manager->install();
    scheduler.advance(1);
    ASSERT_EQ(runner->callsOf("systemctl").size(), 1u);
    ASSERT_GT(scheduler.pendingCount(), 0u);
    manager->shutDown();
    EXPECT_EQ(runner->letGone, std::vector<CommandRunner::CommandId>{runner->callsOf("systemctl")[0].id});
    EXPECT_EQ(scheduler.pendingCount(), 0u);
}

// MARK: - The frame server

TEST_F(VirtualCameraManagerTest, ListenerFailureWhileInstallingAndItsRecovery) {
    makeManager();
    manager->install();
    scheduler.advance(1);
    postListener(false);
    EXPECT_EQ(status(), Status::frameServerFailed());
    postListener(true);
    EXPECT_EQ(status(), Status::active());
}

TEST_F(VirtualCameraManagerTest, AnActivationCompletingWhileTheListenerFailsIsAFrameServerFailure) {
    pkexecResult = exited(0);
    makeManager();
    postListener(false);
    manager->install();
    MainQueue::after(1.5, [this] { system.setDeviceListed(true); });
    scheduler.advance(5);
    EXPECT_EQ(status(), Status::frameServerFailed());
}

TEST_F(VirtualCameraManagerTest, ListenerReportsChangeTheStatusOnlyOnChangesWithAUsableFlag) {
    makeManager();
    statuses.clear();
    postListener(true); // success without an earlier failure
    postListener(std::nullopt);
    center.post("VirtualCameraListenerStatusDidChange");
    scheduler.runPending();
    EXPECT_TRUE(statuses.empty());
    postListener(false);
    postListener(false);
    EXPECT_EQ(statuses, std::vector<Status>{Status::frameServerFailed()});
}

TEST_F(VirtualCameraManagerTest, WhileTheListenerFailsEachDeviceCheckReopensIt) {
    makeManager();
    manager->startPolling(Owner::session);
    scheduler.runPending();
    EXPECT_EQ(reopens, 0);
    postListener(false);
    scheduler.advance(10.5);
    EXPECT_EQ(reopens, 2);
    postListener(true);
    scheduler.advance(10);
    EXPECT_EQ(reopens, 2);
}

TEST_F(VirtualCameraManagerTest, TheDeviceDoesNotOverrideAPendingRequestOrAnError) {
    makeManager();
    manager->startPolling(Owner::settingsTab);
    manager->install();
    scheduler.advance(1);
    system.setDeviceListed(true); // listed, but no helper of ours yet: the status stays
    scheduler.advance(6);
    EXPECT_EQ(status(), Status::installing());
    runner->finish(runner->callsOf("pkexec")[0].id, exited(3, "no module"));
    scheduler.advance(1);
    ASSERT_EQ(status(), Status::error(CameraProblem::moduleMissing));
    scheduler.advance(10);
    EXPECT_EQ(status(), Status::error(CameraProblem::moduleMissing)) << "device checks leave an error alone";
    EXPECT_TRUE(manager->isCameraDevicePresent.get());
}

// MARK: - Polling

TEST_F(VirtualCameraManagerTest, PollingRunsWhileAnyOwnerHoldsIt) {
    makeManager();
    EXPECT_EQ(probes, 1);
    manager->startPolling(Owner::session);
    manager->startPolling(Owner::accessCard);
    manager->startPolling(Owner::session);
    scheduler.runPending();
    EXPECT_EQ(probes, 2) << "one check at the first start";
    scheduler.advance(5);
    EXPECT_EQ(probes, 3);
    manager->stopPolling(Owner::session);
    scheduler.advance(5);
    EXPECT_EQ(probes, 4) << "the card still holds it";
    manager->stopPolling(Owner::accessCard);
    scheduler.advance(30);
    EXPECT_EQ(probes, 4);

    manager->startPolling(Owner::settingsTab);
    scheduler.runPending();
    EXPECT_EQ(probes, 5);
    system.setDeviceListed(true);
    std::ofstream(config / "orvessa-virtual-camera.service") << "[Unit]\n"; // a unit of ours
    scheduler.advance(5);
    EXPECT_TRUE(manager->isCameraDevicePresent.get());
    EXPECT_EQ(status(), Status::active());
}

} // namespace
