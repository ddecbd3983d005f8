// Both programs start, idle and end cleanly on the signals a desktop session sends.
#include "support/FakeCameraSystem.h"
#include "support/Process.h"
#include "support/TempDir.h"
#include "support/WaitUntil.h"

#include <gtest/gtest.h>

#include <csignal>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <sstream>
#include <thread>

using namespace orvessa::test;

namespace {
// True once `signal` is in the process's mask named `mask` in /proc: "SigCgt" once it has a handler,
// "SigBlk" once it blocks the signal to read it from a signalfd. A signal that is only blocked would
// still end a process that means to catch it but has no handler yet.
bool hasInMask(int pid, const std::string& mask, int signal, std::chrono::seconds timeout) {
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    while (std::chrono::steady_clock::now() < deadline) {
        std::ifstream status("/proc/" + std::to_string(pid) + "/status");
        std::string line;
        while (std::getline(status, line)) {
            if (line.rfind(mask + ":", 0) == 0) {
                const auto bits = std::stoull(line.substr(mask.size() + 1), nullptr, 16);
                if (bits & (1ULL << (signal - 1))) return true;
            }
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return false;
}

int threadCount(int pid) {
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind("Threads:", 0) == 0) return std::stoi(line.substr(8));
    return -1;
}
} // namespace

class ApplicationSignals : public testing::TestWithParam<int> {};

TEST_P(ApplicationSignals, LeaveTheEventLoopAndExitZero) {
    TempDir home; // with no XDG_CONFIG_HOME the settings go below HOME
    Process app({toolPath("orvessa")}, {{"XDG_CONFIG_HOME", ""}, {"HOME", home.path().string()}});
    ASSERT_TRUE(hasInMask(app.pid(), "SigCgt", GetParam(), kProgramStepWait)) << app.err();
    app.signal(GetParam());
    EXPECT_EQ(app.wait(std::chrono::seconds(30)), 0) << app.err();
}

INSTANTIATE_TEST_SUITE_P(Signals, ApplicationSignals, testing::Values(SIGTERM, SIGINT, SIGHUP));

// A configuration folder whose store says the first-run introduction is done.
class ReturningUser {
public:
    ReturningUser() {
        std::filesystem::create_directories(config.path() / "orvessa");
        std::ofstream(config.path() / "orvessa" / "defaults.json")
            << R"({"$format": 1, "values": {"IntroductionCompleted": true, "lastRunBuildNumber": 18}})";
    }
    std::map<std::string, std::string> env() const { return {{"XDG_CONFIG_HOME", config.path().string()}}; }
    TempDir config;
};

// Whether a window titled exactly `title` is shown.
bool windowShown(const std::string& title) {
    Process search({"xdotool", "search", "--onlyvisible", "--name", "^" + title + "$"});
    return search.wait(std::chrono::seconds(30)) == 0 && !search.out().empty();
}

TEST(Application, WithoutATraySaysSoOnceShowsTheMenuAndKeepsRunning) {
    ReturningUser user;
    Process app({toolPath("orvessa")}, user.env());
    EXPECT_TRUE(waitUntil([&] { return app.err().find("no system tray is available") != std::string::npos || !app.running(); }, kProgramStepWait));
    EXPECT_TRUE(app.running());
    EXPECT_TRUE(waitUntil([] { return windowShown("Orvessa"); }, kProgramStepWait)) << "the menu opens once";
    const std::string err = app.err();
    EXPECT_NE(err.find("no system tray is available"), std::string::npos) << err;
    EXPECT_EQ(err.find("no system tray"), err.rfind("no system tray")) << err;
    app.signal(SIGTERM);
    EXPECT_EQ(app.wait(std::chrono::seconds(30)), 0);
}

TEST(Application, ASecondStartShowsTheFirstOnesMenuAndExitsZero) {
    ReturningUser user;
    Process tray({toolPath("tray_owner"), "1700", "0", "200", "24"});
    ASSERT_TRUE(tray.waitForOutput("ready 0x", kProgramStepWait));
    Process first({toolPath("orvessa")}, user.env());
    ASSERT_TRUE(tray.waitForOutput("docked 0x", kProgramStepWait)) << first.err();
    EXPECT_FALSE(windowShown("Orvessa"));

    Process second({toolPath("orvessa")}, user.env());
    EXPECT_EQ(second.wait(kProgramStepWait), 0) << second.err();
    EXPECT_TRUE(waitUntil([] { return windowShown("Orvessa"); }, kProgramStepWait)) << "the first one's menu";
    EXPECT_TRUE(first.running());
    first.signal(SIGTERM);
    EXPECT_EQ(first.wait(std::chrono::seconds(30)), 0) << first.err();
}

TEST(Application, WithoutARuntimeFolderItRunsUnguardedAndSaysSoOnce) {
    ReturningUser user;
    auto env = user.env();
    env["XDG_RUNTIME_DIR"] = "";
    Process app({toolPath("orvessa")}, env);
    ASSERT_TRUE(hasInMask(app.pid(), "SigCgt", SIGTERM, kProgramStepWait)) << app.err();
    EXPECT_TRUE(waitUntil([&] { return app.err().find("no usable runtime folder") != std::string::npos; }, kProgramStepWait)) << app.err();
    app.signal(SIGTERM);
    EXPECT_EQ(app.wait(std::chrono::seconds(30)), 0);
    const std::string err = app.err();
    EXPECT_EQ(err.find("no usable runtime folder"), err.rfind("no usable runtime folder")) << err;
}

TEST(Application, ACorruptSettingsFileIsMovedAsideAndAFreshOneWrittenAtTheEnd) {
    TempDir config;
    std::filesystem::create_directories(config.path() / "orvessa");
    std::ofstream(config.path() / "orvessa" / "defaults.json") << "{ this is not json";
    Process app({toolPath("orvessa")}, {{"XDG_CONFIG_HOME", config.path().string()}});
    ASSERT_TRUE(hasInMask(app.pid(), "SigCgt", SIGTERM, kProgramStepWait)) << app.err();
    EXPECT_TRUE(waitUntil([] { return windowShown("Welcome to Orvessa"); }, kProgramStepWait)) << "it runs on, from the defaults";
    std::ifstream bad(config.path() / "orvessa" / "defaults.json.bad");
    std::stringstream kept;
    kept << bad.rdbuf();
    EXPECT_EQ(kept.str(), "{ this is not json");
    app.signal(SIGTERM);
    EXPECT_EQ(app.wait(std::chrono::seconds(30)), 0) << app.err();

    std::ifstream fresh(config.path() / "orvessa" / "defaults.json");
    std::stringstream written;
    written << fresh.rdbuf();
    for (const char* key : {"selectedDisplay", "selectedAspectRatioName", "customWidth", "showFrame", "showOverlay",
                            "captureCursor", "hotkeyLetter", "blurredApps", "customExcludeRules", "insetInPixels",
                            "frameOpacity", "selectedLanguage", "darkModePreference", "drawingColor", "showToolbar",
                            "savedRatios", "captureFPS", "cameraOutputQuality", "toolbarPosition", "pipWindowWidth",
                            "virtualCameraEnabled", "useShiftKey", "IntroductionCompleted", "lastRunBuildNumber"})
        EXPECT_NE(written.str().find(std::string("\"") + key + "\""), std::string::npos) << key;
}

TEST(Application, WithoutADisplayPrintsOneLineAndExitsOne) {
    for (const char* display : {"", ":999"}) {
        Process app({toolPath("orvessa")}, {{"DISPLAY", display}, {"QT_QPA_PLATFORM", ""}});
        EXPECT_EQ(app.wait(std::chrono::seconds(30)), 1) << display;
        const auto err = app.err();
        EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1) << err;
        EXPECT_NE(err.find("display"), std::string::npos) << err;
    }
}

// Waits until standard error holds `text`, for at most kProgramStepWait.
bool waitForError(Process& process, const std::string& text) {
    const auto deadline = std::chrono::steady_clock::now() + kProgramStepWait;
    while (process.err().find(text) == std::string::npos && process.running() && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    return process.err().find(text) != std::string::npos;
}

TEST(Application, UsesATestCameraSystemOnlyFromAnAbsoluteFolderOfItsUser) {
    FakeCameraSystem system(true);
    Process app({toolPath("orvessa")}, {{"ORVESSA_TEST_CAMERA_SYSTEM", system.path().string()}});
    EXPECT_TRUE(waitForError(app, "orvessa: test camera system in use: " + system.path().string() + "\n")) << app.err();
    ASSERT_TRUE(hasInMask(app.pid(), "SigCgt", SIGTERM, kProgramStepWait));
    app.signal(SIGTERM);
    EXPECT_EQ(app.wait(std::chrono::seconds(30)), 0) << app.err();
    EXPECT_TRUE(system.calls().empty()) << "starting runs nothing of the camera system";

    Process ignored({toolPath("orvessa")}, {{"ORVESSA_TEST_CAMERA_SYSTEM", "relative/folder"}});
    EXPECT_TRUE(waitForError(ignored, "ORVESSA_TEST_CAMERA_SYSTEM is ignored")) << ignored.err();
    ASSERT_TRUE(hasInMask(ignored.pid(), "SigCgt", SIGTERM, std::chrono::seconds(20)));
    ignored.signal(SIGTERM);
    EXPECT_EQ(ignored.wait(std::chrono::seconds(30)), 0);
    EXPECT_EQ(ignored.err().find("test camera system in use"), std::string::npos);
}

class CameraHelperSignals : public testing::TestWithParam<int> {};

TEST_P(CameraHelperSignals, EndTheLoopAndExitZero) {
    Process helper({toolPath("orvessa-virtual-camera")});
    ASSERT_TRUE(hasInMask(helper.pid(), "SigBlk", GetParam(), std::chrono::seconds(10)));
    EXPECT_EQ(threadCount(helper.pid()), 1); // idles in its loop, no worker threads
    helper.signal(GetParam());
    EXPECT_EQ(helper.wait(std::chrono::seconds(30)), 0) << helper.err();
}

INSTANTIATE_TEST_SUITE_P(Signals, CameraHelperSignals, testing::Values(SIGTERM, SIGINT));
