#pragma once
// The real orvessa program for tests: started once as a script would start it, or kept running for
// a returning user with a seeded store, on a camera system that runs nothing, its icon in a tray
// (so no menu opens by itself).
#include "support/FakeCameraSystem.h"
#include "support/Process.h"
#include "support/TempDir.h"
#include "support/WaitUntil.h"

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

namespace orvessa::test {

inline std::string fileText(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

struct Result {
    int status = -1;
    std::string err;
};

// orvessa run once with `arguments`, as a script would.
inline Result orvessaOnce(const std::vector<std::string>& arguments, const std::map<std::string, std::string>& env) {
    std::vector<std::string> argv{toolPath("orvessa")};
    argv.insert(argv.end(), arguments.begin(), arguments.end());
    Process once(argv, env);
    const auto status = once.wait(std::chrono::seconds(90));
    return {status.value_or(-1), once.err()};
}

class RunningOrvessa {
public:
    // `beforeStart` prepares the configuration folder (XDG_CONFIG_HOME) once the store is seeded.
    explicit RunningOrvessa(const std::function<void(const std::filesystem::path& configHome)>& beforeStart = {}) {
        if (!tray.waitForOutput("ready 0x", kProgramStepWait)) ADD_FAILURE() << "no tray: " << tray.err();
        std::filesystem::create_directories(config.path() / "orvessa");
        std::ofstream(store()) << R"({"$format": 1, "values": {"IntroductionCompleted": true, "lastRunBuildNumber": 18,
            "previewWindowTitle": "Seeded \"title\" ✓", "captureFPS": 24}})";
        if (beforeStart) beforeStart(config.path());
        env = {{"XDG_CONFIG_HOME", config.path().string()}, {"ORVESSA_TEST_CAMERA_SYSTEM", cameraSystem.path().string()}};
        app = std::make_unique<Process>(std::vector<std::string>{toolPath("orvessa")}, env);
    }
    ~RunningOrvessa() {
        if (app->running()) app->signal(SIGTERM);
        app->wait(std::chrono::seconds(30));
    }
    std::filesystem::path store() const { return config.path() / "orvessa" / "defaults.json"; }

    // Asks until the instance listens (a fresh start takes a moment); the first real answer.
    Result ask(const std::vector<std::string>& arguments) {
        Result result;
        waitUntil([&] {
            result = orvessaOnce(arguments, env);
            return result.status != 2 || !app->running();
        });
        return result;
    }

    Process tray{{toolPath("tray_owner"), "1700", "0", "200", "24"}};
    TempDir config;
    FakeCameraSystem cameraSystem{true};
    std::map<std::string, std::string> env;
    std::unique_ptr<Process> app;
};

} // namespace orvessa::test
