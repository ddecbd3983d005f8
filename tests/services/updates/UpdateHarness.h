#pragma once
// An update manager on the manual clock, asking a scripted update site on 127.0.0.1, with its own
// defaults store and download folder. The transfers run on their own threads; their results wait
// on the manual main queue until the test lets them in.
#include "platform/foundation/DefaultsStore.h"
#include "platform/foundation/ManualScheduler.h"
#include "services/updates/AutoUpdateManager.h"
#include "support/HttpTestServer.h"
#include "support/QtCoreApplication.h"
#include "support/TempDir.h"

#include <chrono>
#include <functional>
#include <memory>
#include <thread>

namespace orvessa::test {

struct UpdateHarness {

    UpdateConfig config() {
        UpdateConfig config;
        config.baseURL = server.baseURL();
        config.runningVersion = "1.4.0";
        config.downloadFolder = dir / "cache" / "update";
        config.scheduler = &scheduler;
        config.store = &store;
        config.openURL = [this](const std::string& url) {
            opened.push_back(url);
            return true;
        };
        return config;
    }

    AutoUpdateManager& make(std::function<void(UpdateConfig&)> adjust = {}) {
        UpdateConfig c = config();
        if (adjust) adjust(c);
        manager = std::make_unique<AutoUpdateManager>(std::move(c));
        return *manager;
    }

    // Lets the main queue run, and the clock move on by `step` each round, until `done` holds.
    bool pumpUntil(const std::function<bool()>& done, double step = 0.02,
                   std::chrono::seconds timeout = std::chrono::seconds(30)) {
        const auto deadline = std::chrono::steady_clock::now() + timeout;
        for (;;) {
            scheduler.runPending();
            if (done()) return true;
            if (std::chrono::steady_clock::now() > deadline) return false;
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
            if (step > 0) scheduler.advance(step);
        }
    }

    // A check, answered: the state has left `checking`.
    void check(bool showDialog, bool forceShow, bool manual = false) {
        manager->checkForUpdates(showDialog, forceShow, manual);
        pumpUntil([this] { return !manager->updateState.get().is(UpdateState::Kind::checking); }, 0);
    }

    void offer(const std::string& version) {
        server.route("/currentVersion", HttpTestServer::ok("{\"version\": \"" + version + "\"}"));
    }

    // First: the transfers and the site need the application object.
    QCoreApplication& application = qtCoreApplication();
    ManualScheduler scheduler;
    TempDir dir;
    DefaultsStore store{dir / "defaults.json"};
    HttpTestServer server;
    std::vector<std::string> opened;
    std::unique_ptr<AutoUpdateManager> manager;
};

} // namespace orvessa::test
