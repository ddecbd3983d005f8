// The version check against a scripted update site, on the manual clock: when the panel is asked
// for, its 3.0 s self-hiding, late answers, broken answers and the daily timer.
#include "UpdateHarness.h"

#include "support/WaitUntil.h"

#include <gtest/gtest.h>

using namespace orvessa;
using namespace orvessa::test;
using Kind = UpdateState::Kind;

namespace {

struct UpdateCheck : testing::Test, UpdateHarness {};

} // namespace

TEST_F(UpdateCheck, ThePanelIsAskedForByTheCheckAndItsCaller) {
    struct Case {
        bool showDialog, forceShow, newer, dismissed, shownBefore, shownAfter;
    };
    const Case cases[] = {
        // A newer version: shown unless dismissed, the settings' forced check shows it anyway;
        // a timer-less check that may not show keeps what was there.
        {true, false, true, false, false, true},
        {true, false, true, true, false, false},
        {true, true, true, true, false, true},
        {false, false, true, false, false, false},
        {false, false, true, false, true, true},
        // Up to date: only a forced check shows it (for 3 s); any other hides the panel.
        {true, true, false, false, false, true},
        {true, false, false, false, true, false},
        {false, false, false, false, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "show " << c.showDialog << " force " << c.forceShow << " newer " << c.newer
                                        << " dismissed " << c.dismissed << " before " << c.shownBefore);
        AutoUpdateManager& manager = make();
        store.setBool("dismissedVersion_1.5.0", c.dismissed);
        store.setBool("dismissedVersion_1.4.0", c.dismissed);
        offer(c.newer ? "1.5.0" : "1.4.0");
        manager.showUpdateDialog = c.shownBefore;
        check(c.showDialog, c.forceShow);
        EXPECT_EQ(manager.updateState.get(), c.newer ? UpdateState::updateAvailable("1.5.0") : UpdateState::noUpdateAvailable());
        EXPECT_EQ(manager.showUpdateDialog.get(), c.shownAfter);
        EXPECT_EQ(manager.remoteVersion.get(), c.newer ? "1.5.0" : "1.4.0");
    }
}

TEST_F(UpdateCheck, AForcedUpToDatePanelHidesAfterThreeSecondsUnlessAnotherStateCame) {
    AutoUpdateManager& manager = make();
    offer("1.4.0");
    check(true, true, true);
    EXPECT_TRUE(manager.isManualCheck);
    scheduler.advance(2.9);
    EXPECT_TRUE(manager.showUpdateDialog.get());
    scheduler.advance(0.2);
    EXPECT_FALSE(manager.showUpdateDialog.get());

    // Within the 3 s a newer version turns up: the panel stays with the offer.
    check(true, true, true);
    scheduler.advance(1.0);
    offer("1.5.0");
    check(true, false);
    scheduler.advance(5.0);
    EXPECT_EQ(manager.updateState.get(), UpdateState::updateAvailable("1.5.0"));
    EXPECT_TRUE(manager.showUpdateDialog.get());
}

TEST_F(UpdateCheck, ALateAnswerToAnEarlierCheckIsDropped) {
    AutoUpdateManager& manager = make();
    HttpTestServer::Response slow = HttpTestServer::ok(R"({"version": "2.0.0"})");
    slow.delayMilliseconds = 300;
    server.route("/currentVersion", {slow, HttpTestServer::ok(R"({"version": "1.5.0"})")});
    manager.checkForUpdates(true, false, false);
    ASSERT_TRUE(pumpUntil([this] { return server.requestCount("/currentVersion") == 1; }, 0));
    check(true, false);
    EXPECT_EQ(manager.updateState.get(), UpdateState::updateAvailable("1.5.0"));
    // The first answer arrives now, and changes nothing.
    ASSERT_TRUE(waitUntil([this] { return scheduler.pendingCount() > 0; }));
    scheduler.runPending();
    EXPECT_EQ(manager.updateState.get(), UpdateState::updateAvailable("1.5.0"));
    EXPECT_EQ(manager.remoteVersion.get(), "1.5.0");
}

TEST_F(UpdateCheck, BrokenAnswersEndInTheirErrorAndKeepTheLastOffer) {
    struct Case {
        std::string body;
        std::string message; // the whole message, or its beginning when it ends with ": "
    };
    const Case cases[] = {
        {R"({"version": "1.5.0", "build": 12})", "Failed to parse version data: "},
        {R"(["1.5.0"])", "Failed to parse version data: "},
        {"<html>Not Found</html>", "Failed to parse version data: "},
        {R"({"name": "Orvessa"})", "Invalid response format"},
        {R"({"version": "+1.5.0"})", "Invalid response format"},
        {R"({"version": "1.5.0/../../x"})", "Invalid response format"},
        {"", "No data received from version check"},
        {"{\"version\": \"1.5.0\", \"pad\": \"" + std::string(64 * 1024, 'x') + "\"}", "Failed to check for updates: "},
    };
    AutoUpdateManager& manager = make();
    offer("1.5.0");
    check(true, false);
    ASSERT_TRUE(manager.showUpdateDialog.get());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.body.substr(0, 60));
        server.route("/currentVersion", HttpTestServer::ok(c.body));
        check(true, false);
        ASSERT_TRUE(manager.updateState.get().is(Kind::error));
        if (c.message.ends_with(": ")) EXPECT_TRUE(manager.updateState.get().message().starts_with(c.message)) << manager.updateState.get().message();
        else EXPECT_EQ(manager.updateState.get().message(), c.message);
        EXPECT_EQ(manager.remoteVersion.get(), "1.5.0");
        EXPECT_TRUE(manager.showUpdateDialog.get());
    }
}

TEST_F(UpdateCheck, AnswersOfExactlyTheCapAreReadAndTheSiteMayAnswerWithAnyStatus) {
    AutoUpdateManager& manager = make();
    std::string body = R"({"version": "1.5.0", "pad": ")";
    body += std::string(AutoUpdateManager::maxAnswerBytes - body.size() - 2, 'x') + "\"}";
    ASSERT_EQ(body.size(), AutoUpdateManager::maxAnswerBytes);
    HttpTestServer::Response answer = HttpTestServer::ok(body);
    answer.status = 404; // the status is not looked at: the body decides
    server.route("/currentVersion", answer);
    check(true, false);
    EXPECT_EQ(manager.updateState.get(), UpdateState::updateAvailable("1.5.0"));
}

TEST_F(UpdateCheck, WithoutAnUpdateSiteEveryCheckFailsAtOnce) {
    AutoUpdateManager& manager = make([](UpdateConfig& c) { c.baseURL.clear(); });
    manager.checkForUpdates(true, true, false);
    EXPECT_EQ(manager.updateState.get(), UpdateState::error("Invalid version check URL"));
    EXPECT_FALSE(manager.showUpdateDialog.get());
    EXPECT_EQ(manager.downloadURL(), "");
    scheduler.advance(10);
    EXPECT_EQ(server.requestCount("/currentVersion"), 0);
}

TEST_F(UpdateCheck, ClosingThePanelRemembersTheLastOfferedVersionWhateverItShowed) {
    AutoUpdateManager& manager = make();
    offer("1.5.0");
    check(true, false);
    server.route("/currentVersion", HttpTestServer::ok("{}"));
    check(true, false);
    ASSERT_TRUE(manager.updateState.get().is(Kind::error));
    manager.updateAttempts = 1;
    manager.dismissUpdateDialog();
    EXPECT_FALSE(manager.showUpdateDialog.get());
    EXPECT_EQ(manager.updateAttempts, 0);
    EXPECT_TRUE(store.boolForKey("dismissedVersion_1.5.0"));
    // The popup's next check does not offer it again on its own.
    offer("1.5.0");
    check(true, false);
    EXPECT_EQ(manager.updateState.get(), UpdateState::updateAvailable("1.5.0"));
    EXPECT_FALSE(manager.showUpdateDialog.get());
}

TEST_F(UpdateCheck, TheDailyCheckFirstRunsADayAfterItStarts) {
    AutoUpdateManager& manager = make();
    offer("1.5.0");
    manager.startPeriodicChecks();
    scheduler.advance(AutoUpdateManager::checkIntervalSeconds - 1);
    EXPECT_EQ(manager.updateState.get(), UpdateState::idle());
    scheduler.advance(1);
    EXPECT_EQ(manager.updateState.get(), UpdateState::checking());
    ASSERT_TRUE(pumpUntil([&] { return manager.updateState.get().is(Kind::updateAvailable); }, 0));
    EXPECT_TRUE(manager.showUpdateDialog.get());
    manager.stopPeriodicChecks();
    scheduler.advance(AutoUpdateManager::checkIntervalSeconds * 2);
    EXPECT_EQ(server.requestCount("/currentVersion"), 1);
}

TEST_F(UpdateCheck, OutsideAPerUserInstallationTheUpdateGoesStraightToTheManualDownload) {
    AutoUpdateManager& manager = make([this](UpdateConfig& c) {
        c.ownPath = "/usr/bin/orvessa";
        c.publicKey.assign(32, 7);
    });
    offer("2.1.0");
    check(true, false);
    testing::internal::CaptureStdout();
    manager.downloadAndInstallUpdate();
    const std::string printed = testing::internal::GetCapturedStdout();
    EXPECT_TRUE(printed.starts_with("Automatic update unavailable: /usr/bin/orvessa is not in a per-user installation")) << printed;
    const std::string release = server.baseURL() + "/download/Orvessa-2.1.0-linux-x86_64.tar.gz";
    EXPECT_EQ(manager.updateState.get(), UpdateState::failedAfterRetry(release));
    EXPECT_EQ(server.requestCount("/download/Orvessa-2.1.0-linux-x86_64.tar.gz"), 0);
    // The update button does nothing outside an offer.
    manager.downloadAndInstallUpdate();
    EXPECT_EQ(manager.updateState.get(), UpdateState::failedAfterRetry(release));

    EXPECT_TRUE(manager.openDownloadPage(release)); // loopback http: the test site
    EXPECT_TRUE(manager.openDownloadPage("https://example.org/download/Orvessa-2.1.0-linux-x86_64.tar.gz"));
    EXPECT_FALSE(manager.openDownloadPage("http://example.org/download/Orvessa-2.1.0-linux-x86_64.tar.gz"));
    EXPECT_FALSE(manager.openDownloadPage("file:///etc/passwd"));
    EXPECT_EQ(opened, (std::vector<std::string>{release, "https://example.org/download/Orvessa-2.1.0-linux-x86_64.tar.gz"}));
}

TEST_F(UpdateCheck, AnUpdateSiteMustBeHttpsOrOnThisMachine) {
    EXPECT_EQ(UpdateConfig::acceptedBaseURL("https://example.org/orvessa/"), "https://example.org/orvessa");
    EXPECT_EQ(UpdateConfig::acceptedBaseURL("http://127.0.0.1:8080"), "http://127.0.0.1:8080");
    EXPECT_EQ(UpdateConfig::acceptedBaseURL("http://[::1]:8080/x"), "http://[::1]:8080/x");
    EXPECT_EQ(UpdateConfig::acceptedBaseURL("http://localhost/x"), "http://localhost/x");
    for (const char* refused : {"http://example.org", "ftp://example.org", "https://user:pw@example.org", "https://example.org/?q",
                                "file:///tmp", "", "example.org", "http://127.0.0.1.example.org"})
        EXPECT_EQ(UpdateConfig::acceptedBaseURL(refused), std::nullopt) << refused;
}

TEST_F(UpdateCheck, AManagerDroppedRightAfterItsCheckEndsAtOnce) {
    // Its transfers' thread may not have started its loop yet: ending must not wait for it.
    for (int round = 0; round < 20; ++round) {
        AutoUpdateManager& manager = make();
        manager.checkForUpdates(true, false, false);
        this->manager.reset();
    }
    offer("1.5.0");
    make();
    check(true, false);
    EXPECT_EQ(manager->updateState.get(), UpdateState::updateAvailable("1.5.0"));
}
