#pragma once
// Each way the camera's setup can fail, made on a stand-in camera system: what is missing or unsafe
// there, and how pkexec (with the setup program behind it) or `systemctl --user enable` end. A
// camera manager over such a system fails that way once installed; commands end on the manual
// clock, pkexec 1 s after it started.
#include "platform/camera_system/CameraInstaller.h"
#include "platform/foundation/Scheduler.h"
#include "services/camera/VirtualCameraManager.h"
#include "support/FakeCameraSystem.h"
#include "support/FakeCommandRunner.h"

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

namespace orvessa::test {

struct CameraSetupFailureCase {
    const char* name;
    // Before the manager is made: files of the stand-in system, the helper's path.
    std::function<void(FakeCameraSystem&, CameraSystemPaths&)> arrange;
    CommandResult pkexec;
    CommandResult enable;
    CameraProblem problem; // what the user is told
    const char* logged;    // part of the log line that has the details
};

inline void PrintTo(const CameraSetupFailureCase& failure, std::ostream* out) { *out << failure.name; }

inline CommandResult exitedWith(int code, std::string errorLine = {}) {
    return {CommandResult::Ending::exited, code, std::move(errorLine)};
}

inline const std::vector<CameraSetupFailureCase>& cameraSetupFailures() {
    namespace fs = std::filesystem;
    const auto nothing = [](FakeCameraSystem&, CameraSystemPaths&) {};
    const auto removed = [](const char* file) {
        return [file](FakeCameraSystem& system, CameraSystemPaths&) { fs::remove(system.path() / file); };
    };
    const auto openToOthers = [](FakeCameraSystem& system, CameraSystemPaths&) {
        fs::permissions(system.path() / "libexec/orvessa", fs::perms::others_write, fs::perm_options::add);
    };
    const auto noHelper = [](FakeCameraSystem& system, CameraSystemPaths& paths) {
        paths.helper = system.path() / "bin/orvessa-virtual-camera";
    };
    const CommandResult fine = exitedWith(0);
    static const std::vector<CameraSetupFailureCase> cases{
        {"PkexecMissing", removed("bin/pkexec"), fine, fine, CameraProblem::pkexecMissing, "pkexec cannot be used (OrvessaCameraSetup -1)"},
        {"PkexecCannotStart", nothing, {CommandResult::Ending::failedToStart, -1, {}}, fine, CameraProblem::pkexecMissing,
         "reason=cannot be started]"},
        {"SetupProgramMissing", removed("libexec/orvessa/orvessa-camera-setup"), fine, fine, CameraProblem::setupMissing,
         "reason=missing]"},
        {"SetupFolderWritableByOthers", openToOthers, fine, fine, CameraProblem::setupUnsafe, "reason=writable by group or others]"},
        {"SetupOfAnotherOwner", [](FakeCameraSystem&, CameraSystemPaths& paths) { ++paths.trustedOwner; }, fine, fine,
         CameraProblem::setupUnsafe, "reason=not owned by this user]"},
        {"NoAuthenticationAgent", nothing,
         exitedWith(127, "Error executing command as another user: No authentication agent found."), fine,
         CameraProblem::noAuthenticationAgent, "(org.freedesktop.PolicyKit1 127) [reason=Error executing command"},
        {"PasswordRefused", nothing,
         exitedWith(127, "Error executing command as another user: Not authorized\n\nThis incident has been reported."), fine,
         CameraProblem::notAuthorised, "The camera setup was not authorised (org.freedesktop.PolicyKit1 127)"},
        {"DialogDismissed", nothing, exitedWith(126, "Error executing command as another user: Request dismissed"), fine,
         CameraProblem::authenticationDismissed, "authentication was dismissed"},
        {"ModuleMissing", nothing, exitedWith(3, "v4l2loopback is not installed for the running kernel 6.1.0-18-amd64"), fine,
         CameraProblem::moduleMissing, "(OrvessaCameraSetup 3) [reason=v4l2loopback is not installed"},
        {"ModuleNotLoadable", nothing, exitedWith(6, "modprobe v4l2loopback failed with status 1"), fine,
         CameraProblem::moduleNotLoadable, "(OrvessaCameraSetup 6) [reason=modprobe v4l2loopback failed with status 1]"},
        {"ModuleLoadedWithoutOurDevice", nothing, exitedWith(4, "unload it"), fine, CameraProblem::moduleWithoutDevice,
         "(OrvessaCameraSetup 4) [reason=unload it]"},
        {"SetupFailedSilently", nothing, exitedWith(5), fine, CameraProblem::setupFailed, "The camera setup failed (OrvessaCameraSetup 5) []"},
        {"ModuleForAnotherKernelOnly", nothing, exitedWith(2), fine, CameraProblem::rebootRequired, "after a restart"},
        {"NoDeviceAfterTheSetup", nothing, fine, fine, CameraProblem::activationFailed, "not listed within 5 s"},
        {"HelperMissing", noHelper, fine, fine, CameraProblem::helperMissing, "The camera helper is missing (OrvessaCameraService -1)"},
        {"ServiceNotStarting", nothing, fine, exitedWith(1, "Unit file is masked."), CameraProblem::serviceFailed,
         "[step=enable | reason=Unit file is masked.]"},
    };
    return cases;
}

// A camera manager over its own stand-in camera system, failing as `failure` says.
class FailingCameraSetup {
public:
    explicit FailingCameraSetup(const CameraSetupFailureCase& failure) {
        auto paths = system.paths("/bin/true");
        paths.unitFile = config.path() / "orvessa-virtual-camera.service";
        failure.arrange(system, paths);
        auto runner = std::make_unique<FakeCommandRunner>();
        commands = runner.get();
        runner->script = [failure](const FakeCommandRunner::Call& call) -> std::optional<FakeCommandRunner::Ending> {
            if (call.program == "pkexec") return FakeCommandRunner::Ending{1.0, failure.pkexec};
            const bool enable = call.arguments.size() > 1 && call.arguments[1] == "enable";
            return FakeCommandRunner::Ending{0.1, enable ? failure.enable : exitedWith(0)};
        };
        manager = std::make_unique<VirtualCameraManager>(
            std::make_unique<CameraInstaller>(std::move(paths), std::move(runner), [](std::function<void()> task) { task(); }),
            center, [] {});
    }

    FakeCameraSystem system;
    TempDir config;
    NotificationCenter center;
    FakeCommandRunner* commands = nullptr; // owned by the manager's installer
    std::unique_ptr<VirtualCameraManager> manager;
};

} // namespace orvessa::test
