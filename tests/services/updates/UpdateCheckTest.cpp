// The version check against a scripted update site, on the manual clock: when the panel is asked
// for, its 3.0 s self-hiding, late answers, broken answers and the daily timer.
#include "UpdateHarness.h"

#include "platform/update/UpdateTransport.h"

#include "support/WaitUntil.h"

#include <gtest/gtest.h>

#include <fstream>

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

TEST_F(UpdateCheck, OneCheckAtATimeAndATricklingSiteEndsByTheDeadline) {
    AutoUpdateManager& manager = make();
    // A byte a second: the transfer's own timeout, which counts silence only, would never end it.
    HttpTestServer::Response trickle = HttpTestServer::ok(R"({"version": "2.0.0", "pad": ")" + std::string(200, 'x') + "\"}");
    trickle.chunkSize = 1;
    trickle.pauseMilliseconds = 1000;
    server.route("/currentVersion", trickle);
    manager.startPeriodicChecks();
    scheduler.advance(AutoUpdateManager::checkIntervalSeconds - 30);
    manager.checkForUpdates(true, true, true);
    ASSERT_TRUE(pumpUntil([this] { return server.requestCount("/currentVersion") == 1; }, 0));
    // The daily check comes due, and the popup opens: both join the check under way.
    scheduler.advance(30);
    manager.checkForUpdates(true, false, false);
    EXPECT_TRUE(manager.isManualCheck);
    scheduler.advance(AutoUpdateManager::checkDeadline - 31);
    EXPECT_EQ(manager.updateState.get(), UpdateState::checking());
    testing::internal::CaptureStdout();
    scheduler.advance(1);
    const std::string printed = testing::internal::GetCapturedStdout();
    EXPECT_EQ(manager.updateState.get(),
              UpdateState::error("Failed to check for updates: the update site did not answer within 60 seconds",
                                 UpdateState::Reason::siteUnreachable));
    EXPECT_EQ(printed, "Version check: Failed to check for updates: the update site did not answer within 60 seconds\n");
    EXPECT_TRUE(manager.showUpdateDialog.get()) << "the user asked";
    // The trickle is cut off; the next check is a new one, and its answer counts.
    EXPECT_TRUE(pumpUntil([this] { return server.abortedCount("/currentVersion") == 1; }, 0));
    EXPECT_EQ(server.requestCount("/currentVersion"), 1);
    offer("1.5.0");
    check(true, false);
    EXPECT_EQ(manager.updateState.get(), UpdateState::updateAvailable("1.5.0"));
    EXPECT_EQ(server.requestCount("/currentVersion"), 2);
}

// What a check shows, by who asked: Check for Updates in the settings window always answers; the
// popup's and the daily checks show only an offer.
TEST_F(UpdateCheck, ACheckTheUserAskedForAlwaysAnswersTheAutomaticOnesStayQuiet) {
    using Reason = UpdateState::Reason;
    struct Case {
        const char* name;
        std::function<void(UpdateConfig&)> site;
        const char* answer; // nullptr: nothing is routed
        Kind kind;
        Reason reason;
        bool automaticShows;
    };
    const Case cases[] = {
        {"no update site", [](UpdateConfig& c) { c.baseURL.clear(); }, nullptr, Kind::error, Reason::noUpdateSite, false},
        // Nothing listens on port 9 of this machine.
        {"unreachable", [](UpdateConfig& c) { c.baseURL = "http://127.0.0.1:9"; }, nullptr, Kind::error, Reason::siteUnreachable, false},
        {"garbage", {}, "<html>Service Unavailable</html>", Kind::error, Reason::unreadableAnswer, false},
        {"no version", {}, R"({"name": "Orvessa"})", Kind::error, Reason::unreadableAnswer, false},
        {"up to date", {}, R"({"version": "1.4.0"})", Kind::noUpdateAvailable, Reason::none, false},
        {"newer", {}, R"({"version": "1.5.0"})", Kind::updateAvailable, Reason::none, true},
    };
    for (const Case& c : cases) {
        for (const bool manual : {true, false}) {
            SCOPED_TRACE(testing::Message() << c.name << (manual ? ", from the settings" : ", automatic"));
            AutoUpdateManager& manager = make(c.site);
            if (c.answer) server.route("/currentVersion", HttpTestServer::ok(c.answer));
            testing::internal::CaptureStdout();
            if (manual) check(true, true, true);
            else check(true, false, false);
            const std::string printed = testing::internal::GetCapturedStdout();
            EXPECT_EQ(manager.updateState.get().kind, c.kind);
            EXPECT_EQ(manager.updateState.get().reason, c.reason);
            EXPECT_EQ(manager.showUpdateDialog.get(), manual || c.automaticShows);
            // The detail of a failure the user asked about goes to the log.
            EXPECT_EQ(printed.starts_with("Version check: "), manual && c.kind == Kind::error) << printed;
        }
    }
}

TEST_F(UpdateCheck, AnAutomaticCheckLeavesNothingOfWhatTheSettingsCheckShowed) {
    AutoUpdateManager& manager = make([](UpdateConfig& c) { c.baseURL = "http://127.0.0.1:9"; });
    check(true, true, true);
    ASSERT_TRUE(manager.showUpdateDialog.get());
    // Retry in that panel stays a check the user asked for.
    manager.checkForUpdates(false, false, manager.isManualCheck);
    EXPECT_TRUE(manager.showUpdateDialog.get());
    pumpUntil([&] { return !manager.updateState.get().is(Kind::checking); }, 0);
    EXPECT_TRUE(manager.showUpdateDialog.get());
    // The popup opens: its check hides the failure at once, and fails quietly.
    manager.checkForUpdates(true, false, false);
    EXPECT_FALSE(manager.showUpdateDialog.get());
    pumpUntil([&] { return !manager.updateState.get().is(Kind::checking); }, 0);
    EXPECT_TRUE(manager.updateState.get().is(Kind::error));
    EXPECT_FALSE(manager.showUpdateDialog.get());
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
    EXPECT_EQ(manager.updateState.get(), UpdateState::error("Invalid version check URL", UpdateState::Reason::noUpdateSite));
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
    EXPECT_EQ(server.requestCount("/currentVersion"), 0);
    // The answer may already have come while the clock moved on: it is handed to this scheduler.
    scheduler.advance(1);
    EXPECT_TRUE(manager.updateState.get().is(Kind::checking) || manager.updateState.get().is(Kind::updateAvailable))
        << manager.updateState.get();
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

// A redirect that leads nowhere is a site that could not be reached, not an empty answer: a host
// that refuses, and a scheme that is not followed (here a file holding a valid offer).
TEST_F(UpdateCheck, ARedirectThatLeadsNowhereIsAFailedCheck) {
    const ClosedPort closed;
    std::ofstream(dir / "offer.json") << R"({"version": "1.5.0"})";
    const std::string targets[] = {
        closed.url("/currentVersion"),
        "file://" + (dir / "offer.json").string(),
    };
    AutoUpdateManager& manager = make();
    for (const std::string& target : targets) {
        SCOPED_TRACE(target);
        server.route("/currentVersion", HttpTestServer::redirect(target));
        check(true, false, true);
        const UpdateState& state = manager.updateState.get();
        EXPECT_TRUE(state.is(Kind::error)) << state;
        EXPECT_EQ(state.reason, UpdateState::Reason::siteUnreachable) << state;
        EXPECT_TRUE(state.message().starts_with("Failed to check for updates: the redirect to " + target + " led nowhere: ")) << state;
        EXPECT_EQ(manager.remoteVersion.get(), std::nullopt);
    }
}

// Update sites that sit behind a release link and a download host answer through a chain of
// redirects: it is followed to its end, each address asked once, and only the last answer counts.
// A chain longer than the limit, or one that comes back to an address it passed, is a failure
// that says so, and the addresses past the limit are never asked.
TEST_F(UpdateCheck, AChainOfRedirectsIsFollowedOnceToItsEnd) {
    struct Case {
        const char* name;
        std::vector<std::string> chain; // the addresses after /currentVersion, each redirecting to the next
        bool loopsBack;                 // the last one redirects to the first of the chain instead of answering
        const char* failure;            // the message, up to the address it names; nullptr: answered
    };
    auto hops = [](int count) {
        std::vector<std::string> chain;
        for (int i = 1; i < count; ++i) chain.push_back("/hop/" + std::to_string(i));
        chain.push_back("/final");
        return chain;
    };
    const int most = UpdateTransport::maxRedirects;
    const Case cases[] = {
        {"one", hops(1), false, nullptr},
        {"two", hops(2), false, nullptr},
        {"the most", hops(most), false, nullptr},
        {"one too many", hops(most + 1), false, "Failed to check for updates: more than 5 redirects: the next leads to "},
        {"a loop", {"/loop/a", "/loop/b"}, true, "Failed to check for updates: the redirects lead in a loop back to "},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        HttpTestServer site; // a log of its own for each chain
        const std::string offer = R"({"version": "1.5.0"})";
        std::string from = "/currentVersion";
        for (const std::string& to : c.chain) {
            site.route(from, HttpTestServer::redirect(site.baseURL() + to));
            from = to;
        }
        if (c.loopsBack) site.route(from, HttpTestServer::redirect(site.baseURL() + c.chain.front()));
        else site.route(from, HttpTestServer::ok(offer));
        AutoUpdateManager& manager = make([&](UpdateConfig& config) { config.baseURL = site.baseURL(); });
        check(true, false, true);
        const UpdateState& state = manager.updateState.get();
        if (!c.failure) {
            EXPECT_EQ(state, UpdateState::updateAvailable("1.5.0"));
        } else {
            EXPECT_TRUE(state.is(Kind::error)) << state;
            EXPECT_EQ(state.reason, UpdateState::Reason::siteUnreachable) << state;
            const std::string named = c.loopsBack ? c.chain.front() : c.chain[std::size_t(most)];
            EXPECT_EQ(state.message(), c.failure + site.baseURL() + named);
            EXPECT_EQ(manager.remoteVersion.get(), std::nullopt);
        }
        // Each address asked once; past the limit, not at all.
        const std::size_t asked = c.failure && !c.loopsBack ? std::size_t(most) : c.chain.size();
        EXPECT_EQ(site.requestCount("/currentVersion"), 1);
        for (std::size_t i = 0; i < c.chain.size(); ++i)
            EXPECT_EQ(site.requestCount(c.chain[i]), i < asked ? 1 : 0) << c.chain[i];
    }
}

// Each way a redirect fails has its own name. Locations that differ only in their fragment are one
// address, so a chain of them is a loop, however many fragments follow; a redirect without a
// target is not a loop back to itself; a Location that is no address is named as it came; and a
// hop, or the first address, that stays silent for the transfer's timeout says it timed out.
TEST_F(UpdateCheck, AFailedRedirectSaysWhatWentWrong) {
    using Response = HttpTestServer::Response;
    Response noLocation;
    noLocation.status = 307;
    Response emptyLocation = HttpTestServer::redirect("");
    Response silent = HttpTestServer::ok(R"({"version": "1.5.0"})");
    silent.delayMilliseconds = 20000;
    std::vector<Response> fragments;
    for (int i = 2; i <= 7; ++i) fragments.push_back(HttpTestServer::redirect("{site}/a#" + std::to_string(i)));
    struct Case {
        const char* name;
        std::vector<std::pair<std::string, std::vector<Response>>> routes; // "{site}" in a Location: the site's address
        std::string failure;                                               // after "Failed to check for updates: "
        bool shortTimeout = false;
    };
    const Case cases[] = {
        {"fragments of one address",
         {{"/currentVersion", {HttpTestServer::redirect("{site}/a#1")}}, {"/a", fragments}},
         "the redirects lead in a loop back to {site}/a"},
        {"no Location", {{"/currentVersion", {noLocation}}}, "the redirect from {site}/currentVersion has no target"},
        {"an empty Location", {{"/currentVersion", {emptyLocation}}}, "the redirect from {site}/currentVersion has no target"},
        {"no address",
         {{"/currentVersion", {HttpTestServer::redirect("http://[oops/version")}}},
         "refused redirect to \"http://[oops/version\": not an address"},
        {"a port out of range",
         {{"/currentVersion", {HttpTestServer::redirect("http://127.0.0.1:70000/version")}}},
         "refused redirect to \"http://127.0.0.1:70000/version\": its port is out of range"},
        {"a silent hop",
         {{"/currentVersion", {HttpTestServer::redirect("{site}/slow")}}, {"/slow", {silent}}},
         "the redirect to {site}/slow led nowhere: timed out after 1 s of silence", true},
        {"a silent site", {{"/currentVersion", {silent}}}, "timed out after 1 s of silence", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        HttpTestServer site; // a log of its own for each case
        auto withSite = [&site](std::string text) {
            for (std::size_t at; (at = text.find("{site}")) != std::string::npos;) text.replace(at, 6, site.baseURL());
            return text;
        };
        for (auto [path, responses] : c.routes) {
            for (Response& response : responses)
                for (auto& header : response.headers) header.second = withSite(header.second);
            site.route(path, responses);
        }
        AutoUpdateManager& manager = make([&](UpdateConfig& config) {
            config.baseURL = site.baseURL();
            if (c.shortTimeout) config.transferTimeout = std::chrono::seconds(1);
        });
        check(true, false, true);
        EXPECT_EQ(manager.updateState.get(),
                  UpdateState::error("Failed to check for updates: " + withSite(c.failure), UpdateState::Reason::siteUnreachable));
        EXPECT_EQ(manager.remoteVersion.get(), std::nullopt);
        for (const auto& route : c.routes) EXPECT_EQ(site.requestCount(route.first), 1) << route.first;
    }
}
