// The camera system's pieces without a process: the device list in sysfs, the trust check, the
// last error line, the test system's folder, and the installer's timeouts and helper child on the
// manual clock.
#include "platform/camera_system/CameraDeviceList.h"
#include "platform/camera_system/CameraInstaller.h"
#include "platform/camera_system/CameraSystemPaths.h"
#include "platform/camera_system/CommandRunner.h"
#include "platform/camera_system/SetupTrust.h"
#include "platform/foundation/ManualScheduler.h"
#include "support/FakeCameraSystem.h"
#include "support/FakeCommandRunner.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <cstdlib>
#include <fstream>

using namespace orvessa;
using namespace orvessa::test;
namespace fs = std::filesystem;

namespace {

struct ListCase {
    const char* name;
    std::vector<std::pair<std::string, std::string>> entries; // folder, contents of its name file
    std::optional<std::string> expected;
};

class DeviceList : public ::testing::TestWithParam<ListCase> {};

TEST_P(DeviceList, FindsOurDeviceByItsName) {
    TempDir sysfs;
    for (const auto& [folder, name] : GetParam().entries) {
        fs::create_directories(sysfs / folder);
        std::ofstream(sysfs / folder / "name", std::ios::binary) << name;
    }
    EXPECT_EQ(listedVideoDevice(sysfs.path()), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(
    Trees, DeviceList,
    ::testing::Values(ListCase{"TrailingNewline", {{"video0", "Dummy video device\n"}, {"video3", "Orvessa Camera\n"}}, "video3"},
                      ListCase{"NoNewline", {{"video1", "Orvessa Camera"}}, "video1"},
                      ListCase{"LongerName", {{"video0", "Orvessa Camera2\n"}}, std::nullopt},
                      ListCase{"TwoNewlines", {{"video0", "Orvessa Camera\n\n"}}, std::nullopt},
                      ListCase{"NotAVideoEntry", {{"radio0", "Orvessa Camera\n"}}, std::nullopt},
                      ListCase{"HugeName", {{"video0", std::string(1 << 20, 'O')}}, std::nullopt}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(DeviceList, AMissingFolderListsNothing) {
    TempDir dir;
    EXPECT_EQ(listedVideoDevice(dir / "sys/class/video4linux"), std::nullopt);
}

// MARK: - Trust

PathRecord record(const char* path, unsigned owner, unsigned mode, bool exists = true, bool symlink = false) {
    return {path, exists, symlink, owner, mode};
}

struct TrustCase {
    const char* name;
    std::vector<PathRecord> chain;
    unsigned owner;
    std::optional<std::pair<std::string, std::string>> expected; // path, reason
};

class Trust : public ::testing::TestWithParam<TrustCase> {};

TEST_P(Trust, NamesTheFirstPathThatCannotBeTrusted) {
    const auto problem = trustProblem(GetParam().chain, GetParam().owner);
    if (!GetParam().expected) {
        EXPECT_FALSE(problem) << problem->path << ": " << problem->reason;
        return;
    }
    ASSERT_TRUE(problem);
    EXPECT_EQ(problem->path, GetParam().expected->first);
    EXPECT_EQ(problem->reason, GetParam().expected->second);
}

const std::vector<PathRecord> rootChain{record("/usr/libexec/orvessa/orvessa-camera-setup", 0, 0755),
                                        record("/usr/libexec/orvessa", 0, 0755), record("/usr/libexec", 0, 0755),
                                        record("/usr", 0, 0755), record("/", 0, 0755)};

std::vector<PathRecord> with(std::size_t index, PathRecord changed) {
    auto chain = rootChain;
    chain[index] = changed;
    return chain;
}

INSTANTIATE_TEST_SUITE_P(
    Chains, Trust,
    ::testing::Values(
        TrustCase{"AllRootAndClosed", rootChain, 0, std::nullopt},
        TrustCase{"SetuidProgramIsFine", with(0, record("/usr/libexec/orvessa/orvessa-camera-setup", 0, 04755)), 0, std::nullopt},
        TrustCase{"Missing", with(0, record("/usr/libexec/orvessa/orvessa-camera-setup", 0, 0, false)), 0,
                  std::pair{"/usr/libexec/orvessa/orvessa-camera-setup", "missing"}},
        TrustCase{"ProgramOfAUser", with(0, record("/usr/libexec/orvessa/orvessa-camera-setup", 1000, 0755)), 0,
                  std::pair{"/usr/libexec/orvessa/orvessa-camera-setup", "not owned by root"}},
        TrustCase{"GroupWritableProgram", with(0, record("/usr/libexec/orvessa/orvessa-camera-setup", 0, 0775)), 0,
                  std::pair{"/usr/libexec/orvessa/orvessa-camera-setup", "writable by group or others"}},
        TrustCase{"FolderOfAUser", with(1, record("/usr/libexec/orvessa", 1000, 0755)), 0,
                  std::pair{"/usr/libexec/orvessa", "not owned by root"}},
        TrustCase{"StickyWorldWritableFolder", with(2, record("/usr/libexec", 0, 01777)), 0,
                  std::pair{"/usr/libexec", "writable by group or others"}},
        TrustCase{"SymbolicLink", with(1, record("/usr/libexec/orvessa", 0, 0777, true, true)), 0,
                  std::pair{"/usr/libexec/orvessa", "a symbolic link"}},
        TrustCase{"OwnedByUsWhereWeAreTheOwner", {record("/t/bin/pkexec", 1000, 0755), record("/t/bin", 1000, 0755),
                                                   record("/t", 1000, 0700)}, 1000, std::nullopt},
        TrustCase{"RootWhereWeAreTheOwner", {record("/t/bin/pkexec", 0, 0755), record("/t", 1000, 0700)}, 1000,
                  std::pair{"/t/bin/pkexec", "not owned by this user"}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(Trust, TheChainEndsAtItsRoot) {
    TempDir dir;
    fs::create_directories(dir / "libexec/orvessa");
    const auto chain = pathChain(dir / "libexec/orvessa/orvessa-camera-setup", dir.path());
    ASSERT_EQ(chain.size(), 4u);
    EXPECT_FALSE(chain[0].exists);
    EXPECT_EQ(chain[1].path, dir / "libexec/orvessa");
    EXPECT_EQ(chain[3].path, dir.path());
    EXPECT_EQ(chain[3].owner, ::getuid());
    EXPECT_EQ(chain[3].mode, 0700u);
    EXPECT_EQ(pathChain("/usr/bin/pkexec", "/").back().path, "/");
    EXPECT_EQ(pathChain("/usr/bin/pkexec", dir.path()).back().path, "/") << "outside its root it goes up to /";
}

// MARK: - Standard error's last line

TEST(LastErrorLine, IsTheLastLineWithTextCleanedAndCut) {
    const std::string euro = "\xe2\x82\xac"; // three bytes
    const std::vector<std::pair<std::string, std::string>> cases{
        {"", ""},
        {"one\ntwo\n", "two"},
        {"one\ntwo\n\n  \n", "two"},
        {"Error: \x1b[1mbold\x1b[0m\ttab\r\n", "Error: [1mbold[0mtab"},
        {"no newline at the end", "no newline at the end"},
        {std::string(250, 'x'), std::string(200, 'x')},
        {std::string(199, 'x') + euro, std::string(199, 'x')},
        {std::string(197, 'x') + euro + "y", std::string(197, 'x') + euro},
    };
    for (const auto& [output, expected] : cases) EXPECT_EQ(lastErrorLine(output), expected) << output;
}

// MARK: - The test system's folder

TEST(CameraSystemPaths, TheTestFolderIsUsedOnlyWhenAbsoluteAndOurs) {
    TempDir dir;
    const auto use = [](const char* value) {
        ::setenv(CameraSystemPaths::testSystemVariable, value, 1);
        ::testing::internal::CaptureStderr();
        const auto paths = CameraSystemPaths::fromEnvironment("/opt/helper");
        const auto said = ::testing::internal::GetCapturedStderr();
        ::unsetenv(CameraSystemPaths::testSystemVariable);
        return std::pair{paths, said};
    };
    const auto [test, said] = use(dir.path().c_str());
    EXPECT_EQ(said, "orvessa: test camera system in use: " + dir.path().string() + "\n");
    EXPECT_EQ(test.pkexec, dir / "bin/pkexec");
    EXPECT_EQ(test.systemctl, dir / "bin/systemctl");
    EXPECT_EQ(test.setupProgram, dir / "libexec/orvessa/orvessa-camera-setup");
    EXPECT_EQ(test.video4linux, dir / "sys/class/video4linux");
    EXPECT_EQ(test.trustedRoot, dir.path());
    EXPECT_EQ(test.trustedOwner, ::getuid());
    EXPECT_EQ(test.helperArguments, (std::vector<std::string>{"--device", (dir / "camera.y4m").string()}));

    for (const auto& value : {std::string("relative/folder"), (dir / "missing").string()}) {
        const auto [paths, warning] = use(value.c_str());
        EXPECT_EQ(paths.pkexec, "/usr/bin/pkexec") << value;
        EXPECT_EQ(paths.setupProgram, "/usr/libexec/orvessa/orvessa-camera-setup");
        EXPECT_EQ(paths.trustedOwner, 0u);
        EXPECT_TRUE(paths.helperArguments.empty());
        EXPECT_EQ(std::count(warning.begin(), warning.end(), '\n'), 1) << warning;
        EXPECT_NE(warning.find("ORVESSA_TEST_CAMERA_SYSTEM is ignored"), std::string::npos) << warning;
    }
    EXPECT_EQ(CameraSystemPaths::system("/opt/helper").unitFile.filename(), "orvessa-virtual-camera.service");
}

// MARK: - The installer on the manual clock

class InstallerTest : public ::testing::Test {
protected:
    InstallerTest() {
        auto paths = system.paths("/bin/true");
        paths.unitFile = config / "orvessa-virtual-camera.service";
        auto owned = std::make_unique<FakeCommandRunner>();
        runner = owned.get();
        runner->script = [this](const FakeCommandRunner::Call& call) -> std::optional<FakeCommandRunner::Ending> {
            if (call.program != "systemctl" || systemctlHangs) return std::nullopt;
            return FakeCommandRunner::Ending{0.1, {CommandResult::Ending::exited, systemctlExitCode, "Failed to connect to bus"}};
        };
        installer = std::make_unique<CameraInstaller>(paths, std::move(owned), [](std::function<void()> task) { task(); });
    }
    // What the preparation reported, once it has: a failure or nothing.
    const std::optional<std::optional<CameraSetupOutcome>>& prepare(double seconds = 1) {
        installer->prepareHelper([this](std::optional<CameraSetupOutcome> failure) { prepared = failure; });
        scheduler.advance(seconds);
        return prepared;
    }

    ManualScheduler scheduler;
    FakeCameraSystem system;
    TempDir config;
    FakeCommandRunner* runner = nullptr;
    bool systemctlHangs = false;
    int systemctlExitCode = 0;
    std::optional<std::optional<CameraSetupOutcome>> prepared;
    std::unique_ptr<CameraInstaller> installer;
};

TEST_F(InstallerTest, AReloadThatHangsMeansNoUserManagerAfterTenSeconds) {
    systemctlHangs = true;
    EXPECT_FALSE(prepare(9.9));
    EXPECT_FALSE(installer->isHelperChildRunning());
    scheduler.advance(0.1);
    ASSERT_TRUE(prepared);
    EXPECT_FALSE(*prepared);
    EXPECT_EQ(runner->killed, std::vector<CommandRunner::CommandId>{runner->calls()[0].id});
    EXPECT_TRUE(installer->isHelperChildRunning());
    EXPECT_EQ(runner->lines().back(), "true --device " + (system.path() / "camera.y4m").string());
}

TEST_F(InstallerTest, ASystemctlOthersCouldHaveSwappedIsNeverRun) {
    fs::permissions(system.path() / "bin/systemctl", fs::perms::others_write, fs::perm_options::add);
    ASSERT_TRUE(prepare());
    EXPECT_FALSE(*prepared);
    EXPECT_TRUE(runner->callsOf("systemctl").empty());
    EXPECT_TRUE(installer->isHelperChildRunning()) << "as without a user manager";
    bool removed = false;
    installer->removeHelper([&] { removed = true; });
    scheduler.advance(3);
    EXPECT_TRUE(removed);
    EXPECT_TRUE(runner->callsOf("systemctl").empty());
}

TEST_F(InstallerTest, AFailingEnableIsAServiceFailureWithItsReason) {
    runner->script = [](const FakeCommandRunner::Call& call) -> std::optional<FakeCommandRunner::Ending> {
        const bool enable = call.arguments.size() > 1 && call.arguments[1] == "enable";
        return FakeCommandRunner::Ending{0.1, {CommandResult::Ending::exited, enable ? 1 : 0, enable ? "Unit file is masked." : ""}};
    };
    const auto& result = prepare();
    ASSERT_TRUE(result && *result);
    const auto& failure = (*result)->failure;
    EXPECT_EQ(failure.kind, CameraSetupFailure::Kind::serviceFailed);
    EXPECT_EQ(failure.domain, "OrvessaCameraService");
    EXPECT_EQ(failure.code, 1);
    EXPECT_EQ(failure.entries, (std::vector<std::pair<std::string, std::string>>{{"step", "enable"}, {"reason", "Unit file is masked."}}));
}

TEST_F(InstallerTest, AMissingHelperIsToldBeforeAnythingRuns) {
    auto paths = system.paths(system.path() / "bin/orvessa-virtual-camera");
    paths.unitFile = config / "unit.service";
    installer = std::make_unique<CameraInstaller>(paths, std::make_unique<FakeCommandRunner>(), [](std::function<void()> task) { task(); });
    const auto& result = prepare();
    ASSERT_TRUE(result && *result);
    EXPECT_EQ((*result)->failure.kind, CameraSetupFailure::Kind::helperMissing);
    EXPECT_EQ((*result)->failure.entries[1].second, "missing");
    EXPECT_FALSE(fs::exists(config / "unit.service"));
}

TEST_F(InstallerTest, TheHelperChildRestartsAfterAFailureAndIsKilledWhenItIgnoresSigterm) {
    systemctlExitCode = 1;
    ASSERT_TRUE(prepare());
    auto helper = runner->callsOf("true").at(0).id;
    runner->finish(helper, {CommandResult::Ending::crashed, SIGSEGV, {}});
    scheduler.advance(1.9);
    EXPECT_FALSE(installer->isHelperChildRunning());
    scheduler.advance(0.2);
    ASSERT_EQ(runner->callsOf("true").size(), 2u) << "started again 2 s later, as the service would be";
    helper = runner->callsOf("true")[1].id;

    runner->helperIgnoresTerminate = true;
    bool removed = false;
    installer->removeHelper([&] { removed = true; });
    scheduler.advance(1.9);
    EXPECT_FALSE(removed);
    scheduler.advance(0.2);
    EXPECT_TRUE(removed);
    EXPECT_EQ(runner->terminated, std::vector<CommandRunner::CommandId>{helper});
    EXPECT_EQ(runner->killed, std::vector<CommandRunner::CommandId>{helper});
    scheduler.advance(10);
    EXPECT_EQ(runner->callsOf("true").size(), 2u) << "a removed helper is not started again";
}

TEST_F(InstallerTest, AHelperThatEndsWellIsNotStartedAgain) {
    systemctlExitCode = 1;
    ASSERT_TRUE(prepare());
    runner->finish(runner->callsOf("true").at(0).id, {});
    scheduler.advance(10);
    EXPECT_EQ(runner->callsOf("true").size(), 1u);
    EXPECT_FALSE(installer->isHelperChildRunning());
}

} // namespace
