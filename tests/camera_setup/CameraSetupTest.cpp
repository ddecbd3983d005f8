// The administrator's camera setup over fake /etc, /sys and /lib/modules roots with a fake modprobe:
// each exit code, and the configuration files' exact bytes. The program itself is only started with
// an argument here: without one it would change this machine.
#include "camera_setup/CameraSetup.h"
#include "support/Process.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <fstream>
#include <sstream>

using namespace orvessa;
using namespace orvessa::test;
namespace fs = std::filesystem;

namespace {

constexpr const char* release = "6.1.0-18-amd64";

std::string contents(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

void touch(const fs::path& file, const std::string& text = {}) {
    fs::create_directories(file.parent_path());
    std::ofstream(file, std::ios::binary) << text;
}

class CameraSetupTest : public ::testing::Test {
public: // for the table's arrangements
    CameraSetupTest() {
        paths.etc = root / "etc";
        paths.sysfs = root / "sys";
        paths.modules = root / "lib/modules";
        paths.kernelRelease = release;
        paths.deviceWait = std::chrono::milliseconds(300);
        paths.modprobe = [this] {
            ++modprobeRuns;
            if (modprobeLoads) {
                fs::create_directories(paths.sysfs / "module/v4l2loopback");
                if (modprobeListsDevice) touch(paths.sysfs / "class/video4linux/video2/name", "Orvessa Camera\n");
            }
            return modprobeStatus;
        };
        fs::create_directories(paths.etc);
        fs::create_directories(paths.sysfs / "class/video4linux");
    }
    SetupResult run() { return runCameraSetup(0, true, paths); }
    void installModule(const std::string& kernel, const char* file = "updates/dkms/v4l2loopback.ko.xz") {
        touch(paths.modules / kernel / file);
    }

    TempDir root;
    SetupPaths paths;
    int modprobeRuns = 0;
    int modprobeStatus = 0;
    bool modprobeLoads = true;
    bool modprobeListsDevice = true;
};

TEST_F(CameraSetupTest, WritesBothFilesLoadsTheModuleAndSeesTheDevice) {
    installModule(release);
    const auto result = run();
    EXPECT_EQ(result.exitCode, setupExit::ok) << result.reason;
    EXPECT_EQ(modprobeRuns, 1);
    EXPECT_EQ(contents(paths.etc / "modprobe.d/orvessa-camera.conf"),
              "options v4l2loopback devices=1 exclusive_caps=1 max_buffers=2 card_label=\"Orvessa Camera\"\n");
    EXPECT_EQ(contents(paths.etc / "modules-load.d/orvessa-camera.conf"), "v4l2loopback\n");
    for (const auto* file : {"modprobe.d/orvessa-camera.conf", "modules-load.d/orvessa-camera.conf"}) {
        struct stat status {};
        ASSERT_EQ(::stat((paths.etc / file).c_str(), &status), 0);
        EXPECT_EQ(status.st_mode & 07777, 0644u) << file;
    }
    EXPECT_EQ(run().exitCode, setupExit::ok) << "again: the module is loaded with our device";
    EXPECT_EQ(modprobeRuns, 1);
}

struct ExitCase {
    const char* name;
    std::function<void(CameraSetupTest&)> arrange;
    int exitCode;
    const char* reasonPart;
    int modprobeRuns;
};

class CameraSetupExits : public CameraSetupTest, public ::testing::WithParamInterface<ExitCase> {};

TEST_P(CameraSetupExits, SayWhyInOneLine) {
    const auto& row = GetParam();
    row.arrange(*this);
    const auto result = run();
    EXPECT_EQ(result.exitCode, row.exitCode) << result.reason;
    EXPECT_NE(result.reason.find(row.reasonPart), std::string::npos) << result.reason;
    EXPECT_EQ(result.reason.find('\n'), std::string::npos);
    EXPECT_EQ(modprobeRuns, row.modprobeRuns);
    EXPECT_TRUE(fs::exists(paths.etc / "modprobe.d/orvessa-camera.conf")) << "written before anything else is tried";
}

INSTANTIATE_TEST_SUITE_P(
    Codes, CameraSetupExits,
    ::testing::Values(
        ExitCase{"LoadedWithoutOurDevice",
                 [](CameraSetupTest& test) {
                     test.installModule(release);
                     fs::create_directories(test.paths.sysfs / "module/v4l2loopback");
                     touch(test.paths.sysfs / "class/video4linux/video0/name", "OBS Virtual Camera\n");
                 },
                 setupExit::moduleWithoutDevice, "modprobe -r v4l2loopback", 0},
        ExitCase{"OnlyAnotherKernelHasTheModule",
                 [](CameraSetupTest& test) {
                     test.installModule("6.1.0-17-amd64");
                     test.installModule(release, "kernel/drivers/media/v4l2-core/videodev.ko");
                 },
                 setupExit::rebootRequired, "restart", 0},
        ExitCase{"NoKernelHasTheModule", [](CameraSetupTest& test) { fs::create_directories(test.paths.modules / release); },
                 setupExit::moduleMissing, release, 0},
        ExitCase{"ModuleBehindASymbolicLinkDoesNotCount",
                 [](CameraSetupTest& test) {
                     touch(test.root / "usr/src/v4l2loopback/v4l2loopback.ko");
                     fs::create_directories(test.paths.modules / release);
                     fs::create_directory_symlink(test.root / "usr/src/v4l2loopback", test.paths.modules / release / "build");
                     test.installModule(release, "extra/v4l2loopback.txt");
                 },
                 setupExit::moduleMissing, "not installed", 0},
        ExitCase{"ModprobeCannotBeExecuted",
                 [](CameraSetupTest& test) {
                     test.installModule(release);
                     test.modprobeStatus = -ENOENT;
                 },
                 setupExit::moduleNotLoadable, "cannot run /usr/sbin/modprobe", 1},
        ExitCase{"ModprobeFails",
                 [](CameraSetupTest& test) {
                     test.installModule(release);
                     test.modprobeStatus = 1;
                     test.modprobeLoads = false;
                 },
                 setupExit::moduleNotLoadable, "status 1", 1},
        ExitCase{"TheDeviceNeverAppears",
                 [](CameraSetupTest& test) {
                     test.installModule(release);
                     test.modprobeListsDevice = false;
                 },
                 setupExit::failed, "did not appear", 1}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(CameraSetupTest, ArgumentsOrAnotherUserChangeNothing) {
    installModule(release);
    for (const auto& [arguments, asRoot] : {std::pair{1, true}, std::pair{0, false}}) {
        const auto result = runCameraSetup(arguments, asRoot, paths);
        EXPECT_EQ(result.exitCode, setupExit::failed);
        EXPECT_FALSE(result.reason.empty());
    }
    EXPECT_FALSE(fs::exists(paths.etc / "modprobe.d"));
    EXPECT_EQ(modprobeRuns, 0);
}

TEST_F(CameraSetupTest, AnUnwritableConfigurationFails) {
    installModule(release);
    touch(paths.etc / "modules-load.d"); // a file where the folder should be
    const auto result = run();
    EXPECT_EQ(result.exitCode, setupExit::failed);
    EXPECT_NE(result.reason.find("modules-load.d/orvessa-camera.conf"), std::string::npos) << result.reason;
    EXPECT_EQ(modprobeRuns, 0);
}

TEST(CameraSetupProgram, WithAnArgumentItSaysWhyAndExitsFive) {
    Process setup({toolPath("orvessa-camera-setup"), "--help"});
    EXPECT_EQ(setup.wait(std::chrono::seconds(10)), setupExit::failed);
    EXPECT_EQ(setup.err(), "orvessa-camera-setup takes no arguments\n");
    EXPECT_EQ(setup.out(), "");
}

} // namespace
