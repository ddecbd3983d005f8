// Updates end to end in this process: releases packed by scripts/package-release (or written member
// by member) and signed with a key the test makes, served by a scripted site on 127.0.0.1,
// downloaded, checked and installed into a per-user installation whose path holds a space, a quote
// and "é". A refused release changes nothing in the installation and ends in the manual download;
// an installation killed at any step leaves one that starts.
#include "UpdateHarness.h"

#include "platform/update/UpdateArchive.h"
#include "platform/update/UpdateTransport.h"
#include "services/updates/UpdateInstaller.h"
#include "support/Process.h"
#include "support/ReleaseFixtures.h"
#include "support/WaitUntil.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstring>
#include <future>
#include <limits>
#include <set>
#include <thread>

using namespace orvessa;
using namespace orvessa::test;
using Kind = UpdateState::Kind;

namespace {

const std::string releasePath(const std::string& version) { return "/download/Orvessa-" + version + "-linux-x86_64.tar.gz"; }

// Bytes that do not compress.
std::string noise(std::size_t size) {
    std::string bytes(size, '\0');
    std::uint32_t seed = 1;
    for (char& c : bytes) c = char((seed = seed * 1664525u + 1013904223u) >> 24);
    return bytes;
}

struct Release {
    std::string version;
    std::string tarball;
    std::string answer;
};

class UpdateInstall : public testing::Test, public UpdateHarness {
public:
    void SetUp() override {
        home = dir / "home é 'q\"";
        root = home / ".local" / "opt" / "orvessa";
        program = makeInstallation(root, "1.0.0");
        make([this](UpdateConfig& c) {
            c.ownPath = program;
            c.runningVersion = "1.0.0";
            c.publicKey = key.publicKey();
        });
    }

    // A release packed from a tree by scripts/package-release, with its answer.
    Release packed(const std::string& version, const std::function<void(const std::filesystem::path&)>& adjustTree = {}) {
        const auto tree = dir / ("tree-" + version);
        makeReleaseTree(tree, version);
        if (adjustTree) adjustTree(tree / "Orvessa");
        const auto site = dir / ("site-" + version);
        std::string output;
        EXPECT_EQ(packageRelease(tree, version, key.pem(), site, &output), 0) << output;
        return {version, readFile(site / ("download/Orvessa-" + version + "-linux-x86_64.tar.gz")), readFile(site / "currentVersion")};
    }

    // A release of exactly these members, signed for `version`.
    Release written(const std::string& version, const std::vector<ArchiveMember>& members) {
        const auto file = dir / ("written-" + version + ".tar.gz");
        writeTarball(file, members);
        const std::string sha = sha256Of(file);
        return {version, readFile(file), updateAnswer(version, sha, key.signRelease(version, sha))};
    }

    static std::vector<ArchiveMember> validMembers(const std::string& version) {
        using T = ArchiveMember::Type;
        return {{"Orvessa/", T::folder, "", 0755},
                {"Orvessa/bin/", T::folder, "", 0755},
                {"Orvessa/bin/orvessa", T::file, "#!/bin/sh\n", 0755},
                {"Orvessa/VERSION", T::file, version + "\n", 0644}};
    }

    void serve(const Release& release) {
        server.route("/currentVersion", HttpTestServer::ok(release.answer));
        server.route(releasePath(release.version), HttpTestServer::ok(release.tarball));
    }

    // Offered, Update Now, and on until the update is installed or has failed for good.
    UpdateState update(const std::string& version) {
        check(true, false);
        EXPECT_EQ(manager->updateState.get(), UpdateState::updateAvailable(version));
        manager->downloadAndInstallUpdate();
        pumpUntil([this] {
            const Kind kind = manager->updateState.get().kind;
            return kind == Kind::readyToInstall || kind == Kind::failedAfterRetry || kind == Kind::error;
        }, 0.05);
        return manager->updateState.get();
    }

    // A new installation of 1.0.0, once the installation under way has ended, and a manager of it
    // that asks `site`.
    void installAnew(const HttpTestServer& site) {
        manager.reset();
        std::filesystem::remove_all(root);
        program = makeInstallation(root, "1.0.0");
        make([&](UpdateConfig& config) {
            config.baseURL = site.baseURL();
            config.ownPath = program;
            config.runningVersion = "1.0.0";
            config.publicKey = key.publicKey();
        });
    }

    std::string current() { return std::filesystem::read_symlink(root / "current").string(); }
    std::filesystem::path downloaded() { return dir / "cache" / "update" / "Orvessa-Update.tar.gz"; }

    SigningKey key{dir.path()};
    std::filesystem::path home, root, program;
};

struct Refused {
    const char* name;
    std::function<Release(UpdateInstall&)> release;
    const char* printed; // what standard output says about it
    // Why the panel says it failed: a refused release leads the manual download to the site's
    // page, a failed download to the release's address.
    UpdateState::Reason reason = UpdateState::Reason::none;
};

class RefusedRelease : public UpdateInstall, public testing::WithParamInterface<Refused> {
public:
    static Release signedFor(UpdateInstall& t, Release release, const std::string& version) {
        const auto file = t.dir / "resigned.tar.gz";
        writeFile(file, release.tarball);
        const std::string sha = sha256Of(file);
        return {version, release.tarball, updateAnswer(version, sha, t.key.signRelease(version, sha))};
    }
};

using T = ArchiveMember::Type;

const Refused refusedReleases[] = {
    {"WrongSha256", [](UpdateInstall& t) {
         Release r = t.packed("2.0.0");
         const std::string other(64, 'a');
         r.answer = updateAnswer("2.0.0", other, t.key.signRelease("2.0.0", other));
         return r;
     }, "Update installation failed: the download's SHA-256 is not the one the update site gave", UpdateState::Reason::damagedDownload},
    {"SignatureOfAnotherVersion", [](UpdateInstall& t) {
         Release r = t.packed("2.0.0");
         const auto file = t.dir / "r.tar.gz";
         writeFile(file, r.tarball);
         const std::string sha = sha256Of(file);
         r.answer = updateAnswer("2.0.0", sha, t.key.signRelease("2.0.1", sha));
         return r;
     }, "Update installation failed: the release's signature is not valid", UpdateState::Reason::notSigned},
    {"SignatureByAnotherKey", [](UpdateInstall& t) {
         Release r = t.packed("2.0.0");
         std::filesystem::create_directories(t.dir / "other");
         SigningKey other(t.dir / "other");
         const auto file = t.dir / "r.tar.gz";
         writeFile(file, r.tarball);
         const std::string sha = sha256Of(file);
         r.answer = updateAnswer("2.0.0", sha, other.signRelease("2.0.0", sha));
         return r;
     }, "Update installation failed: the release's signature is not valid", UpdateState::Reason::notSigned},
    {"NoSignature", [](UpdateInstall& t) {
         Release r = t.packed("2.0.0");
         const auto file = t.dir / "r.tar.gz";
         writeFile(file, r.tarball);
         r.answer = "{\"version\": \"2.0.0\", \"sha256\": \"" + sha256Of(file) + "\"}";
         return r;
     }, "Update installation failed: the update site gave no valid \"signature\"", UpdateState::Reason::notSigned},
    {"NotFoundPage", [](UpdateInstall& t) {
         Release r = t.packed("2.0.0");
         r.tarball.clear(); // served as a 404 page below
         return r;
     }, ""},
    {"TruncatedArchive", [](UpdateInstall& t) {
         // Cut inside a large member's data, after the headers before it unpacked.
         Release r = t.packed("2.0.0", [](const std::filesystem::path& top) {
             writeFile(top / "share" / "zz-large", noise(300000));
         });
         r.tarball.resize(r.tarball.size() * 2 / 3);
         return RefusedRelease::signedFor(t, r, "2.0.0");
     }, "Update installation failed: damaged archive", UpdateState::Reason::unusableRelease},
    {"MemberWithDotDot", [](UpdateInstall& t) {
         auto members = UpdateInstall::validMembers("2.0.0");
         members.push_back({"Orvessa/../../escaped", T::file, "x", 0644});
         return t.written("2.0.0", members);
     }, "Update installation failed: the member \"Orvessa/../../escaped\" lies outside Orvessa/", UpdateState::Reason::unusableRelease},
    {"AbsoluteMember", [](UpdateInstall& t) {
         auto members = UpdateInstall::validMembers("2.0.0");
         members.push_back({(t.home / "absolute").string(), T::file, "x", 0644});
         return t.written("2.0.0", members);
     }, "lies outside Orvessa/", UpdateState::Reason::unusableRelease},
    {"EscapingSymlink", [](UpdateInstall& t) {
         auto members = UpdateInstall::validMembers("2.0.0");
         members.push_back({"Orvessa/bin/home", T::symlink, "../../../../../../..", 0777});
         members.push_back({"Orvessa/bin/home/escaped", T::file, "x", 0644});
         return t.written("2.0.0", members);
     }, "Update installation failed: the link \"Orvessa/bin/home\" leads outside Orvessa/", UpdateState::Reason::unusableRelease},
    {"TopFolderIsALink", [](UpdateInstall& t) {
         // Signed, and a link in place of the top folder: the first member a name check meets.
         return t.written("2.0.0", {{"Orvessa", T::symlink, "../..", 0777}, {"Orvessa/bin/orvessa", T::file, "#!/bin/sh\n", 0755}});
     }, "Update installation failed: the link \"Orvessa\" leads outside Orvessa/", UpdateState::Reason::unusableRelease},
    {"HardLinkOut", [](UpdateInstall& t) {
         auto members = UpdateInstall::validMembers("2.0.0");
         members.push_back({"Orvessa/passwd", T::hardlink, "/etc/passwd", 0644});
         return t.written("2.0.0", members);
     }, "Update installation failed: the member \"Orvessa/passwd\" is a hard link", UpdateState::Reason::unusableRelease},
    {"Fifo", [](UpdateInstall& t) {
         auto members = UpdateInstall::validMembers("2.0.0");
         members.push_back({"Orvessa/fifo", T::fifo, "", 0644});
         return t.written("2.0.0", members);
     }, "Update installation failed: the member \"Orvessa/fifo\" is not a file, folder or link", UpdateState::Reason::unusableRelease},
    {"WrongVersionFile", [](UpdateInstall& t) { return RefusedRelease::signedFor(t, t.packed("2.0.0"), "2.0.1"); }, "Update installation failed: the release's VERSION is \"2.0.0\", not 2.0.1", UpdateState::Reason::unusableRelease},
    {"NoProgram", [](UpdateInstall& t) {
         return t.packed("2.0.0", [](const std::filesystem::path& top) { std::filesystem::remove(top / "bin" / "orvessa"); });
     }, "Update installation failed: Could not find app", UpdateState::Reason::unusableRelease},
    {"ReadOnlyVersions", [](UpdateInstall& t) {
         ::chmod((t.root / "versions").c_str(), 0555);
         return t.packed("2.0.0");
     }, "Automatic update unavailable: "},
};

} // namespace

TEST_P(RefusedRelease, LeavesTheInstallationAsItWasAndEndsInTheManualDownload) {
    const Release release = GetParam().release(*this);
    serve(release);
    if (release.tarball.empty()) server.route(releasePath(release.version), std::vector<HttpTestServer::Response>{});
    const auto before = snapshot(dir.path() / "home é 'q\"");
    testing::internal::CaptureStdout();
    const UpdateState state = update(release.version);
    const std::string printed = testing::internal::GetCapturedStdout();
    const auto after = snapshot(dir.path() / "home é 'q\"");
    ::chmod((root / "versions").c_str(), 0755);

    const UpdateState::Reason reason = GetParam().reason;
    EXPECT_EQ(state, reason == UpdateState::Reason::none
                         ? UpdateState::failedAfterRetry(server.baseURL() + releasePath(release.version))
                         : UpdateState::failedAfterRetry(server.baseURL() + "/", reason))
        << printed;
    EXPECT_NE(printed.find(GetParam().printed), std::string::npos) << printed;
    EXPECT_EQ(current(), "versions/1.0.0");
    // Nothing in the installation or beside it changed: no staging, no new version, no file
    // that a member aimed elsewhere.
    EXPECT_EQ(after, before);
    EXPECT_FALSE(std::filesystem::exists(dir / "escaped"));
    EXPECT_FALSE(std::filesystem::exists(downloaded()));
    EXPECT_EQ(manager->downloadedFileURL, std::nullopt);
}

INSTANTIATE_TEST_SUITE_P(Releases, RefusedRelease, testing::ValuesIn(refusedReleases),
                         [](const testing::TestParamInfo<Refused>& info) { return std::string(info.param.name); });

TEST_F(UpdateInstall, ANewVersionReplacesTheCurrentOneKeepingThePreviousAndTheRunningOne) {
    // Running 1.0.0 while current already names 1.1.0; 0.9.0 is older than both.
    makeReleaseTree(dir / "old", "0.9.0");
    std::filesystem::copy(dir / "old" / "Orvessa", root / "versions" / "0.9.0", std::filesystem::copy_options::recursive);
    makeReleaseTree(dir / "previous", "1.1.0");
    std::filesystem::copy(dir / "previous" / "Orvessa", root / "versions" / "1.1.0", std::filesystem::copy_options::recursive);
    std::filesystem::remove(root / "current");
    std::filesystem::create_directory_symlink("versions/1.1.0", root / "current");
    const auto running = snapshot(root / "versions" / "1.0.0");

    serve(packed("2.0.0", [](const std::filesystem::path& top) {
        ::chmod((top / "bin" / "orvessa").c_str(), 04755);
        writeFile(top / "share" / "shared", "x", 02664);
    }));
    EXPECT_EQ(update("2.0.0"), UpdateState::readyToInstall());
    EXPECT_EQ(current(), "versions/2.0.0");
    EXPECT_EQ(readFile(root / "current" / "VERSION"), "2.0.0\n");
    EXPECT_EQ(readFile(root / "current" / "bin" / "orvessa"), "#!/bin/sh\necho orvessa 2.0.0\n");
    struct stat status {};
    ::stat((root / "current" / "bin" / "orvessa").c_str(), &status);
    EXPECT_EQ(status.st_mode & 07777, 0755u); // set-user-ID dropped
    ::stat((root / "current" / "share" / "shared").c_str(), &status);
    EXPECT_EQ(status.st_mode & 07777, 0644u);
    EXPECT_TRUE(std::filesystem::exists(root / "versions" / "1.1.0"));
    EXPECT_EQ(snapshot(root / "versions" / "1.0.0"), running);
    EXPECT_FALSE(std::filesystem::exists(root / "versions" / "0.9.0"));
    std::vector<std::string> entries;
    for (const auto& entry : std::filesystem::directory_iterator(root / "versions")) entries.push_back(entry.path().filename());
    std::sort(entries.begin(), entries.end());
    EXPECT_EQ(entries, (std::vector<std::string>{"1.0.0", "1.1.0", "2.0.0"}));
    EXPECT_FALSE(std::filesystem::exists(downloaded()));
    EXPECT_EQ(manager->downloadedFileURL, std::nullopt);
}

TEST_F(UpdateInstall, RestartStartsTheCurrentVersionWaitingForThisProcessThenEndsThisOne) {
    std::vector<std::string> started;
    int terminated = 0;
    make([&](UpdateConfig& c) {
        c.ownPath = program;
        c.runningVersion = "1.0.0";
        c.publicKey = key.publicKey();
        c.pidToWaitFor = 4242;
        c.launcher = [&](const std::filesystem::path& p, const std::vector<std::string>& arguments,
                         std::string* error) -> std::optional<std::int64_t> {
            started.push_back(p.string());
            started.insert(started.end(), arguments.begin(), arguments.end());
            if (started.size() > 3) {
                *error = "No such file or directory";
                return std::nullopt;
            }
            return 99;
        };
        c.terminate = [&] { ++terminated; };
    });
    serve(packed("2.0.0"));
    ASSERT_EQ(update("2.0.0"), UpdateState::readyToInstall());
    manager->restartApp();
    EXPECT_EQ(started, (std::vector<std::string>{(root / "current" / "bin" / "orvessa").string(), "--wait-for-pid", "4242"}));
    EXPECT_EQ(terminated, 1);
    // The new program cannot be started: this one stays, ready.
    testing::internal::CaptureStdout();
    manager->restartApp();
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "Failed to restart app: No such file or directory\n");
    EXPECT_EQ(terminated, 1);
    EXPECT_EQ(manager->updateState.get(), UpdateState::readyToInstall());
    // A check now leaves the waiting restart alone.
    manager->checkForUpdates(true, true, true);
    EXPECT_EQ(manager->updateState.get(), UpdateState::readyToInstall());
}

TEST_F(UpdateInstall, AConnectionResetOnceIsRetriedAfterOneSecond) {
    const Release release = packed("2.0.0");
    serve(release);
    HttpTestServer::Response cut = HttpTestServer::ok(release.tarball);
    cut.resetAfter = release.tarball.size() / 3;
    server.route(releasePath("2.0.0"), {cut, HttpTestServer::ok(release.tarball)});
    check(true, false);
    manager->downloadAndInstallUpdate();
    ASSERT_TRUE(pumpUntil([this] { return manager->updateAttempts == 1; }, 0));
    // The retry is the program's own download starting again (at 0). The server's count of requests
    // cannot tell it: Qt's HTTP layer sends a request again by itself when the connection closes at
    // some points of a reply, and on a busy machine the server once counted two for the failed one.
    const auto failedAt = scheduler.now();
    std::vector<std::chrono::steady_clock::duration> starts;
    bool first = true;
    Cancellable watching = manager->updateState.publisher().sink([&](const UpdateState& state) {
        if (!std::exchange(first, false) && state == UpdateState::downloading(0)) starts.push_back(scheduler.now() - failedAt);
    });
    // Still downloading, the retry one second away.
    EXPECT_TRUE(manager->updateState.get().is(Kind::downloading));
    scheduler.advance(0.9);
    EXPECT_TRUE(starts.empty()) << "retried before a second had passed";
    EXPECT_TRUE(pumpUntil([this] { return manager->updateState.get().is(Kind::readyToInstall); }, 0.05));
    ASSERT_FALSE(starts.empty());
    EXPECT_EQ(starts.front(), std::chrono::seconds(1));
    EXPECT_EQ(manager->updateAttempts, 1);
    EXPECT_GE(server.requestCount(releasePath("2.0.0")), 2);
    EXPECT_EQ(current(), "versions/2.0.0");
}

// A download whose redirect leads nowhere (a host that refuses, a scheme that is not followed) has
// failed like any other: retried once, then the manual download.
TEST_F(UpdateInstall, ADownloadRedirectedNowhereFails) {
    const ClosedPort closed;
    const Release release = packed("2.0.0");
    writeFile(dir / "release.tar.gz", release.tarball);
    for (const std::string& target : {closed.url("/release.tar.gz"), "file://" + (dir / "release.tar.gz").string()}) {
        SCOPED_TRACE(target);
        make([this](UpdateConfig& c) {
            c.ownPath = program;
            c.runningVersion = "1.0.0";
            c.publicKey = key.publicKey();
        });
        serve(release);
        server.route(releasePath("2.0.0"), HttpTestServer::redirect(target));
        EXPECT_EQ(update("2.0.0"), UpdateState::failedAfterRetry(server.baseURL() + releasePath("2.0.0")));
        EXPECT_EQ(manager->updateAttempts, 2);
        EXPECT_FALSE(std::filesystem::exists(downloaded()));
        EXPECT_EQ(current(), "versions/1.0.0");
    }
}

// A release behind a release link and a download host: a chain of redirects is followed to its
// end, each address asked once, and only the last answer is saved. A chain longer than the limit,
// or one that comes back to an address it passed, fails like any other download: retried once,
// then the manual download, with nothing installed, and each attempt's failure in the log.
TEST_F(UpdateInstall, AChainOfRedirectsIsFollowedOnceToTheRelease) {
    struct Case {
        const char* name;
        int hops;            // redirects from the release's address to the last one
        bool loopsBack;      // the last one redirects to the first it led to instead of answering
        const char* failure; // what the log says of each attempt, up to the address it names; nullptr: installed
        int named;           // that address: the chain's member of this index
    };
    const int most = UpdateTransport::maxRedirects;
    const Case cases[] = {
        {"one", 1, false, nullptr, 0},
        {"two", 2, false, nullptr, 0},
        {"the most", most, false, nullptr, 0},
        {"one too many", most + 1, false, "more than 5 redirects: the next leads to ", most + 1},
        {"a loop", 2, true, "the redirects lead in a loop back to ", 1},
    };
    const Release release = packed("2.0.0");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        HttpTestServer site; // a log of its own for each chain
        installAnew(site);
        site.route("/currentVersion", HttpTestServer::ok(release.answer));
        std::vector<std::string> chain{releasePath("2.0.0")};
        for (int i = 1; i <= c.hops; ++i) chain.push_back("/host/" + std::to_string(i) + "/release.tar.gz");
        for (std::size_t i = 0; i + 1 < chain.size(); ++i) site.route(chain[i], HttpTestServer::redirect(site.baseURL() + chain[i + 1]));
        site.route(chain.back(), c.loopsBack ? HttpTestServer::redirect(site.baseURL() + chain[1]) : HttpTestServer::ok(release.tarball));

        testing::internal::CaptureStdout();
        const UpdateState state = update("2.0.0");
        const std::string printed = testing::internal::GetCapturedStdout();
        if (!c.failure) {
            EXPECT_EQ(printed.find("Update download failed"), std::string::npos) << printed;
            EXPECT_EQ(state, UpdateState::readyToInstall());
            EXPECT_EQ(current(), "versions/2.0.0");
            // Each address asked once.
            for (const std::string& address : chain) EXPECT_EQ(site.requestCount(address), 1) << address;
        } else {
            EXPECT_EQ(state, UpdateState::failedAfterRetry(site.baseURL() + releasePath("2.0.0")));
            EXPECT_EQ(manager->updateAttempts, 2);
            const std::string line = "Update download failed: " + std::string(c.failure) + site.baseURL() + chain[std::size_t(c.named)] + "\n";
            EXPECT_EQ(printed, line + line);
            EXPECT_EQ(current(), "versions/1.0.0");
            EXPECT_FALSE(std::filesystem::exists(root / "versions" / "2.0.0"));
            EXPECT_FALSE(std::filesystem::exists(downloaded()));
            // Once for each attempt; the address past the limit never.
            for (std::size_t i = 0; i < chain.size(); ++i)
                EXPECT_EQ(site.requestCount(chain[i]), i <= std::size_t(most) ? 2 : 0) << chain[i];
        }
    }
}

// A download that cannot be made into a file is not tried again: the panel and the log say why.
TEST_F(UpdateInstall, ADownloadThatCannotBeSavedSaysWhy) {
    const Release release = packed("2.0.0");
    serve(release);
    writeFile(dir / "cache", "a file where the download's folder goes");
    testing::internal::CaptureStdout();
    const UpdateState state = update("2.0.0");
    const std::string printed = testing::internal::GetCapturedStdout();
    const std::string prefix = "Failed to save download: ";
    ASSERT_TRUE(state.is(Kind::error) && state.message().starts_with(prefix + (dir / "cache").string())) << state;
    EXPECT_EQ(printed, "Update download failed: " + state.message().substr(prefix.size()) + "\n");
    EXPECT_EQ(server.requestCount(releasePath("2.0.0")), 0);
    EXPECT_EQ(current(), "versions/1.0.0");
}

// A redirect whose own page never ends is followed as soon as its headers name the target, before
// the version file as before the release: the check and the download end at once, and the
// redirect's connection is closed after a few pieces of its page.
TEST_F(UpdateInstall, ARedirectIsFollowedAtItsHeadersWhateverItsBody) {
    const Release release = packed("2.0.0");
    for (const std::string& redirected : {std::string("/currentVersion"), releasePath("2.0.0")}) {
        SCOPED_TRACE(redirected);
        HttpTestServer site;
        installAnew(site);
        site.route("/currentVersion", HttpTestServer::ok(release.answer));
        site.route(releasePath("2.0.0"), HttpTestServer::ok(release.tarball));
        site.route("/moved", HttpTestServer::ok(redirected == "/currentVersion" ? release.answer : release.tarball));
        // 400 KB a second, for as long as the client listens.
        HttpTestServer::Response endless = HttpTestServer::redirect(site.baseURL() + "/moved");
        endless.body = noise(8192);
        endless.endless = true;
        endless.chunkSize = endless.body.size();
        endless.pauseMilliseconds = 20;
        site.route(redirected, endless);

        manager->checkForUpdates(true, false, false);
        ASSERT_TRUE(pumpUntil([this] { return !manager->updateState.get().is(Kind::checking); }, 0, std::chrono::seconds(10)));
        ASSERT_EQ(manager->updateState.get(), UpdateState::updateAvailable("2.0.0"));
        manager->downloadAndInstallUpdate();
        ASSERT_TRUE(pumpUntil([this] { return !manager->updateState.get().is(Kind::downloading); }, 0, std::chrono::seconds(10)));
        EXPECT_EQ(manager->updateAttempts, 0);
        // The installation syncs the file system, which may take long while the disk is busy.
        EXPECT_TRUE(pumpUntil([this] { return !manager->updateState.get().is(Kind::installing); }, 0, std::chrono::seconds(120)));
        EXPECT_EQ(manager->updateState.get(), UpdateState::readyToInstall());
        EXPECT_EQ(current(), "versions/2.0.0");
        EXPECT_TRUE(pumpUntil([&] { return site.abortedCount(redirected) == 1; }, 0, std::chrono::seconds(10)));
        EXPECT_LT(site.bodyBytesSent(redirected), 1u << 20);
        EXPECT_EQ(site.requestCount(redirected), 1);
        EXPECT_EQ(site.requestCount("/moved"), 1);
    }
}

TEST_F(UpdateInstall, NothingPastTheAnnouncedLengthIsKept) {
    const Release release = packed("2.0.0");
    serve(release);
    HttpTestServer::Response longer = HttpTestServer::ok(release.tarball + std::string(100000, 'x'));
    longer.contentLength = release.tarball.size();
    server.route(releasePath("2.0.0"), longer);
    EXPECT_EQ(update("2.0.0"), UpdateState::readyToInstall());
    EXPECT_EQ(server.requestCount(releasePath("2.0.0")), 1);
}

TEST_F(UpdateInstall, CancelWhileTricklingNeitherRetriesNorCounts) {
    const Release release = packed("2.0.0");
    serve(release);
    HttpTestServer::Response slow = HttpTestServer::ok(release.tarball);
    slow.chunkSize = 16; // several seconds for the whole release
    slow.pauseMilliseconds = 100;
    server.route(releasePath("2.0.0"), slow);
    check(true, false);
    manager->downloadAndInstallUpdate();
    ASSERT_TRUE(pumpUntil([this] { return manager->updateState.get().progress > 0; }, 0));
    EXPECT_TRUE(std::filesystem::exists(downloaded()));
    manager->cancelDownload();
    EXPECT_EQ(manager->updateState.get(), UpdateState::updateAvailable("2.0.0"));
    ASSERT_TRUE(pumpUntil([this] { return server.abortedCount(releasePath("2.0.0")) == 1; }, 0.5));
    scheduler.advance(5);
    EXPECT_EQ(server.requestCount(releasePath("2.0.0")), 1);
    EXPECT_EQ(manager->updateAttempts, 0);
    EXPECT_EQ(manager->updateState.get(), UpdateState::updateAvailable("2.0.0"));
    EXPECT_FALSE(std::filesystem::exists(downloaded()));
    EXPECT_EQ(current(), "versions/1.0.0");
}

TEST_F(UpdateInstall, ACheckDuringTheDownloadLeavesItAlone) {
    const Release release = packed("2.0.0");
    serve(release);
    HttpTestServer::Response slow = HttpTestServer::ok(release.tarball);
    slow.chunkSize = release.tarball.size() / 4 + 1;
    slow.pauseMilliseconds = 100;
    server.route(releasePath("2.0.0"), slow);
    check(true, false);
    ASSERT_EQ(server.requestCount("/currentVersion"), 1);
    manager->downloadAndInstallUpdate();
    ASSERT_TRUE(pumpUntil([this] { return manager->updateState.get().progress > 0; }, 0));
    manager->checkForUpdates(true, true, true);
    EXPECT_TRUE(manager->updateState.get().is(Kind::downloading));
    EXPECT_TRUE(pumpUntil([this] { return manager->updateState.get().is(Kind::readyToInstall); }, 0));
    EXPECT_EQ(server.requestCount("/currentVersion"), 1);
    EXPECT_EQ(server.requestCount(releasePath("2.0.0")), 1);
}

TEST_F(UpdateInstall, AReleaseSentWithAGzipContentEncodingIsKeptAsSent) {
    // Servers and caches often label a .tar.gz so; decoding it would change the signed bytes.
    const Release release = packed("2.0.0");
    serve(release);
    HttpTestServer::Response labelled = HttpTestServer::ok(release.tarball);
    labelled.headers = {{"Content-Encoding", "gzip"}, {"Content-Type", "application/gzip"}};
    server.route(releasePath("2.0.0"), labelled);
    EXPECT_EQ(update("2.0.0"), UpdateState::readyToInstall());
    EXPECT_EQ(current(), "versions/2.0.0");
}

TEST_F(UpdateInstall, NoOfferTakesCurrentBackToAnOlderVersion) {
    // 2.1.0 was installed while 1.0.0 runs; the site (or a replayed answer) offers 2.0.0, signed.
    makeReleaseTree(dir / "hand", "2.1.0");
    std::filesystem::copy(dir / "hand" / "Orvessa", root / "versions" / "2.1.0", std::filesystem::copy_options::recursive);
    std::filesystem::remove(root / "current");
    std::filesystem::create_directory_symlink("versions/2.1.0", root / "current");
    const Release older = packed("2.0.0");
    serve(older);
    for (const bool manual : {false, true}) {
        testing::internal::CaptureStdout();
        check(true, manual, manual);
        const std::string printed = testing::internal::GetCapturedStdout();
        EXPECT_EQ(manager->updateState.get(), UpdateState::noUpdateAvailable());
        // Said once, not at every check.
        EXPECT_EQ(printed, manual ? "" : "Update to 2.0.0 refused: the installation already has version 2.1.0\n");
    }
    manager->downloadAndInstallUpdate();
    EXPECT_EQ(server.requestCount(releasePath("2.0.0")), 0);

    // The installer refuses it too, should `current` move on after the check.
    writeFile(downloaded(), older.tarball);
    const std::string sha = sha256Of(downloaded());
    const UpdateInstallResult result = installUpdate(
        {*InstallLayout::of(program), downloaded(), "2.0.0", sha, key.signRelease("2.0.0", sha), key.publicKey(), {}});
    EXPECT_FALSE(result.ok);
    EXPECT_EQ(result.error, "the installation already has version 2.1.0");
    EXPECT_EQ(current(), "versions/2.1.0");
    EXPECT_FALSE(std::filesystem::exists(root / "versions" / "2.0.0"));
}

// The links a release may hold: read as names, and followed on disk once unpacked.
TEST_F(UpdateInstall, ALinkStaysInsideTheTopFolderOrTheReleaseIsRefused) {
    struct Case {
        std::vector<ArchiveMember> links;
        const char* refusal; // nullptr: unpacked
    };
    const Case cases[] = {
        {{{"Orvessa/bin/here", T::symlink, ".", 0777}}, nullptr},
        {{{"Orvessa/bin/top", T::symlink, "../", 0777}}, nullptr},
        {{{"Orvessa/bin/top", T::symlink, "./../bin//", 0777}}, nullptr},
        {{{"Orvessa/up", T::symlink, "..", 0777}}, "the link \"Orvessa/up\" leads outside Orvessa/"},
        {{{"Orvessa/bin/up", T::symlink, "../bin/../..", 0777}}, "the link \"Orvessa/bin/up\" leads outside Orvessa/"},
        {{{"Orvessa/bin/root", T::symlink, "/", 0777}}, "the link \"Orvessa/bin/root\" leads outside Orvessa/"},
        {{{"Orvessa/bin/dot", T::symlink, "/.", 0777}}, "the link \"Orvessa/bin/dot\" leads outside Orvessa/"},
        // Inside by their names, outside on disk: "top" is Orvessa/, so "top/.." is beside it.
        {{{"Orvessa/bin/top", T::symlink, "..", 0777}, {"Orvessa/bin/beside", T::symlink, "top/..", 0777}},
         "the link Orvessa/bin/beside leads outside"},
        {{{"Orvessa/a", T::symlink, "b", 0777}, {"Orvessa/b", T::symlink, "a", 0777}}, "Orvessa/"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.links.back().name + " -> " + c.links.back().content);
        auto members = validMembers("2.0.0");
        members.insert(members.end(), c.links.begin(), c.links.end());
        const auto file = dir / "links.tar.gz";
        writeTarball(file, members);
        const auto destination = dir / "unpacked";
        std::filesystem::remove_all(destination);
        std::filesystem::create_directories(destination);
        const int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
        const std::string problem = UpdateArchive::extract(fd, destination).problem;
        ::close(fd);
        if (c.refusal) EXPECT_NE(problem.find(c.refusal), std::string::npos) << problem;
        else EXPECT_EQ(problem, "");
    }
    // A top folder that is not a folder.
    for (const ArchiveMember& top : {ArchiveMember{"Orvessa", T::symlink, "../..", 0777}, ArchiveMember{"Orvessa", T::symlink, ".", 0777},
                                     ArchiveMember{"Orvessa", T::symlink, "", 0777}, ArchiveMember{"Orvessa", T::file, "x", 0644}}) {
        writeTarball(dir / "top.tar.gz", {top, {"Orvessa/VERSION", T::file, "2.0.0\n", 0644}});
        std::filesystem::remove_all(dir / "top");
        std::filesystem::create_directories(dir / "top");
        const int fd = ::open((dir / "top.tar.gz").c_str(), O_RDONLY | O_CLOEXEC);
        const std::string problem = UpdateArchive::extract(fd, dir / "top").problem;
        ::close(fd);
        EXPECT_NE(problem, "") << top.content;
        EXPECT_TRUE(std::filesystem::is_empty(dir / "top")) << top.content;
    }
}

// Killed after each step of an update, in a child process that runs the installation: `current`
// names a complete version whose program (this build's orvessa) starts on the test X server, and
// the next update completes and clears what the killed one left behind.
TEST_F(UpdateInstall, AKillAfterAnyStepLeavesAProgramThatStartsAndTheNextUpdateCompletes) {
    const std::filesystem::path orvessa = toolPath("orvessa");
    // Without its debugging sections, which only make the release slower to pack and unpack.
    const Release second = packed("2.0.0", [&orvessa](const std::filesystem::path& top) {
        std::filesystem::remove(top / "bin" / "orvessa");
        ASSERT_EQ(runCommand({"objcopy", "--strip-debug", orvessa.string(), (top / "bin" / "orvessa").string()}), 0);
    });
    const Release third = packed("3.0.0");
    writeFile(dir / "second.tar.gz", second.tarball);
    const std::string sha = sha256Of(dir / "second.tar.gz");
    const std::string signature = key.signRelease("2.0.0", sha);

    // Whether `program` starts and serves its instance requests.
    const auto starts = [this](const std::filesystem::path& program) {
        const auto run = dir / "run";
        std::filesystem::create_directories(run);
        ::chmod(run.c_str(), 0700);
        const std::map<std::string, std::string> env{{"HOME", home.string()},
                                                     {"XDG_RUNTIME_DIR", run.string()},
                                                     {"XDG_CONFIG_HOME", (home / ".config").string()},
                                                     {"XDG_CACHE_HOME", (home / ".cache").string()}};
        Process started({program.string()}, env);
        const bool answers = waitUntil(
            [&] { return runCommand({program.string(), "--export-settings", (dir / "settings.json").string()}, nullptr, env) == 0; },
            std::chrono::seconds(90));
        started.signal(SIGTERM);
        EXPECT_TRUE(started.wait(std::chrono::seconds(60)).has_value());
        return answers;
    };

    using Step = UpdateInstallStep;
    for (const Step step : {Step::downloaded, Step::verified, Step::unpacked, Step::renamed, Step::switched, Step::tidied}) {
        SCOPED_TRACE(testing::Message() << "killed after step " << int(step));
        // 1.0.0 installed and running this build's orvessa; 2.0.0 downloaded.
        std::filesystem::remove_all(root);
        program = makeInstallation(root, "1.0.0");
        std::filesystem::remove(program);
        std::filesystem::create_hard_link(orvessa, program);
        writeFile(downloaded(), second.tarball);

        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            installUpdate({*InstallLayout::of(program), downloaded(), "2.0.0", sha, signature, key.publicKey(),
                           [step](Step reached) {
                               if (reached == step) ::raise(SIGKILL);
                           }});
            ::_exit(3); // the step was never reached
        }
        int status = 0;
        ASSERT_EQ(::waitpid(child, &status, 0), child);
        ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << "status " << status;

        const std::string expected = step >= Step::switched ? "2.0.0" : "1.0.0";
        EXPECT_EQ(current(), "versions/" + expected);
        EXPECT_EQ(readFile(root / "current" / "VERSION"), expected + "\n");
        EXPECT_TRUE(starts(root / "current" / "bin" / "orvessa"));

        // Started again (1.0.0 still runs here), the next update completes and tidies up.
        make([this](UpdateConfig& c) {
            c.ownPath = program;
            c.runningVersion = "1.0.0";
            c.publicKey = key.publicKey();
        });
        serve(third);
        EXPECT_EQ(update("3.0.0"), UpdateState::readyToInstall());
        EXPECT_EQ(current(), "versions/3.0.0");
        std::set<std::string> versions, rootEntries;
        for (const auto& entry : std::filesystem::directory_iterator(root / "versions")) versions.insert(entry.path().filename());
        for (const auto& entry : std::filesystem::directory_iterator(root)) rootEntries.insert(entry.path().filename());
        EXPECT_EQ(versions, (std::set<std::string>{"1.0.0", expected, "3.0.0"}));
        EXPECT_EQ(rootEntries, (std::set<std::string>{"current", "install.lock", "versions"}));
        EXPECT_FALSE(std::filesystem::exists(downloaded()));
    }
}

// A folder of the offered version that is already there: replaced when it is a leftover; never
// touched while a program runs from it (the update gets a folder of its own, and the folder stays
// until nothing runs from it).
TEST_F(UpdateInstall, AFolderOfTheOfferedVersionIsReplacedOnlyWhenNothingRunsFromIt) {
    const Release release = packed("2.0.0");
    serve(release);
    makeReleaseTree(dir / "left", "2.0.0");
    std::filesystem::copy(dir / "left" / "Orvessa", root / "versions" / "2.0.0", std::filesystem::copy_options::recursive);
    writeFile(root / "versions" / "2.0.0" / "stale", "left by an update that was stopped\n");
    ASSERT_EQ(update("2.0.0"), UpdateState::readyToInstall());
    EXPECT_EQ(current(), "versions/2.0.0");
    EXPECT_FALSE(std::filesystem::exists(root / "versions" / "2.0.0" / "stale"));

    // Back to 1.0.0, with a program running from versions/2.0.0 (a real one: its /proc/<pid>/exe
    // lies there).
    std::filesystem::remove(root / "current");
    std::filesystem::create_directory_symlink("versions/1.0.0", root / "current");
    std::filesystem::copy_file("/bin/sleep", root / "versions" / "2.0.0" / "bin" / "sleeper");
    Process running({(root / "versions" / "2.0.0" / "bin" / "sleeper").string(), "600"});
    ASSERT_TRUE(waitUntil([&] {
        std::error_code ec;
        return std::filesystem::read_symlink("/proc/" + std::to_string(running.pid()) + "/exe", ec).parent_path() ==
               root / "versions" / "2.0.0" / "bin";
    }));
    const auto inUse = snapshot(root / "versions" / "2.0.0");
    make([this](UpdateConfig& c) {
        c.ownPath = program;
        c.runningVersion = "1.0.0";
        c.publicKey = key.publicKey();
    });
    ASSERT_EQ(update("2.0.0"), UpdateState::readyToInstall());
    EXPECT_EQ(current(), "versions/2.0.0-2");
    EXPECT_EQ(readFile(root / "current" / "VERSION"), "2.0.0\n");
    EXPECT_EQ(snapshot(root / "versions" / "2.0.0"), inUse);
    running.signal(SIGKILL);
    running.wait(std::chrono::seconds(5));
}

namespace {

// An update installed by installUpdate on a thread of its own, held once it has unpacked (the
// installation's lock taken) until the test lets it go on.
class HeldUpdate {
public:
    HeldUpdate(UpdateInstall& t, const std::string& version) {
        const Release release = t.packed(version);
        writeFile(t.downloaded(), release.tarball);
        const std::string sha = sha256Of(t.downloaded());
        UpdateInstallRequest request{*InstallLayout::of(t.program), t.downloaded(), version, sha, t.key.signRelease(version, sha),
                                     t.key.publicKey(), [this](UpdateInstallStep step) {
                                         if (step != UpdateInstallStep::unpacked) return;
                                         held_.set_value();
                                         goOn_.get_future().wait();
                                     }};
        thread_ = std::thread([this, request = std::move(request)] { result_ = installUpdate(request); });
        EXPECT_EQ(held_.get_future().wait_for(std::chrono::seconds(60)), std::future_status::ready);
    }
    ~HeldUpdate() { finish(); }

    UpdateInstallResult finish() {
        if (thread_.joinable()) {
            goOn_.set_value();
            thread_.join();
        }
        return result_;
    }

private:
    std::promise<void> held_, goOn_;
    UpdateInstallResult result_;
    std::thread thread_;
};

} // namespace

// The release's install script while Orvessa installs an update into the same place: it waits for
// the update, then installs; when the update takes longer than its wait, it says so and changes
// nothing. Either way `current` names a complete version that starts.
TEST_F(UpdateInstall, AnInstallScriptWaitsForTheUpdateUnderWayOrGivesUpChangingNothing) {
    const std::map<std::string, std::string> env{{"HOME", home.string()}, {"XDG_DATA_HOME", ""}, {"PATH", "/usr/bin:/bin"}};
    const auto starts = [this](const std::string& version) {
        std::string output;
        return runCommand({(root / "current/bin/orvessa").string()}, &output) == 0 && output == "orvessa " + version + "\n";
    };
    {
        HeldUpdate held(*this, "2.0.0");
        Process script({(makeInstallerTree(dir / "script-2.1.0", "2.1.0") / "install").string()}, env);
        ASSERT_TRUE(script.waitForOutput("another installation of Orvessa is running in " + root.string() + "; waiting up to 30 seconds",
                                         std::chrono::seconds(60)))
            << script.out() << script.err();
        EXPECT_TRUE(held.finish().ok);
        EXPECT_EQ(script.wait(std::chrono::seconds(60)), 0) << script.out() << script.err();
    }
    EXPECT_EQ(current(), "versions/2.1.0");
    EXPECT_TRUE(starts("2.1.0"));
    EXPECT_TRUE(std::filesystem::exists(root / "versions/2.0.0/bin/orvessa")); // the way back

    HeldUpdate held(*this, "3.0.0");
    const auto during = snapshot(root);
    std::string output;
    EXPECT_EQ(runCommand({(makeInstallerTree(dir / "script-2.2.0", "2.2.0") / "install").string()}, &output, env), 1) << output;
    EXPECT_NE(output.find("install: another installation of Orvessa is still running in " + root.string() +
                          "; nothing was changed: try again when it has finished"),
              std::string::npos)
        << output;
    EXPECT_EQ(snapshot(root), during);
    EXPECT_TRUE(held.finish().ok);
    EXPECT_EQ(current(), "versions/3.0.0");
    EXPECT_TRUE(starts("3.0.0"));
}

// Orvessa's update while the release's install script runs into the same place (held before it
// switches `current`, as a slow disk might hold it): the update waits for it, then fails without
// changing anything and the panel says why in the user's language; the script then completes,
// and Retry leads to the update.
TEST_F(UpdateInstall, AnUpdateWaitsForAnInstallScriptUnderWayThenSaysAnotherIsRunning) {
    make([this](UpdateConfig& c) {
        c.ownPath = program;
        c.runningVersion = "1.0.0";
        c.publicKey = key.publicKey();
        c.installLockWait = std::chrono::seconds(1);
    });
    serve(packed("2.0.0"));
    // The script's first ln links the next `current`: a stand-in waits there until the gate opens.
    const auto held = dir / "held";
    const auto gate = dir / "gate";
    ASSERT_EQ(::mkfifo(gate.c_str(), 0600), 0);
    writeFile(dir / "bin/ln",
              "#!/bin/sh\nif [ ! -e " + held.string() + " ]; then : > " + held.string() + "; read go < " + gate.string() +
                  "; fi\nexec /bin/ln \"$@\"\n",
              0755);
    Process script({(makeInstallerTree(dir / "script-1.5.0", "1.5.0") / "install").string()},
                   {{"HOME", home.string()}, {"XDG_DATA_HOME", ""}, {"PATH", (dir / "bin").string() + ":/usr/bin:/bin"}});
    ASSERT_TRUE(waitUntil([&] { return std::filesystem::exists(held); }, std::chrono::seconds(60))) << script.out() << script.err();
    const auto before = snapshot(root);

    testing::internal::CaptureStdout();
    const UpdateState state = update("2.0.0");
    const std::string printed = testing::internal::GetCapturedStdout();
    EXPECT_EQ(state.kind, Kind::error) << state;
    EXPECT_EQ(state.reason, UpdateState::Reason::anotherInstall) << state;
    EXPECT_NE(printed.find("Update installation failed: another installation of Orvessa is running in " + root.string()), std::string::npos)
        << printed;
    EXPECT_EQ(snapshot(root), before);

    // The gate opens for the reader that waits at it.
    ASSERT_TRUE(waitUntil([&] {
        const int fd = ::open(gate.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
        if (fd < 0) return false;
        const bool written = ::write(fd, "go\n", 3) == 3;
        ::close(fd);
        return written;
    }));
    EXPECT_EQ(script.wait(std::chrono::seconds(60)), 0) << script.out() << script.err();
    EXPECT_EQ(current(), "versions/1.5.0");
    std::string output;
    EXPECT_EQ(runCommand({(root / "current/bin/orvessa").string()}, &output), 0);
    EXPECT_EQ(output, "orvessa 1.5.0\n");

    EXPECT_EQ(update("2.0.0"), UpdateState::readyToInstall());
    EXPECT_EQ(current(), "versions/2.0.0");
}

namespace {

class UpdateLockPlace : public UpdateInstall, public testing::WithParamInterface<NotALockFile> {};

} // namespace

// Anything but a lock file in the lock's place (a link could lead anywhere, a named pipe would hold
// the installer for ever) is refused before the download, in the words the release's install script
// uses, and nothing changes; the lock itself refuses it as well, at once.
TEST_P(UpdateLockPlace, TheUpdateRefusesAnythingButALockFileThereBeforeItChangesAnything) {
    const auto lock = root / "install.lock";
    std::filesystem::remove(lock);
    if (!makeNotALockFile(lock, GetParam())) GTEST_SKIP() << "cannot make a " << name(GetParam()) << " here: " << std::strerror(errno);
    const std::string refusal = notALockFileRefusal(lock, GetParam());
    const auto before = snapshot(root);

    serve(packed("2.0.0"));
    testing::internal::CaptureStdout();
    const UpdateState state = update("2.0.0");
    const std::string printed = testing::internal::GetCapturedStdout();
    EXPECT_EQ(state, UpdateState::failedAfterRetry(server.baseURL() + releasePath("2.0.0")));
    EXPECT_NE(printed.find("Automatic update unavailable: " + refusal + "\n"), std::string::npos) << printed;
    EXPECT_FALSE(std::filesystem::exists(downloaded()));

    const InstallLock held(*InstallLayout::of(program), std::chrono::milliseconds(0));
    EXPECT_FALSE(held.held());
    EXPECT_FALSE(held.busy());
    EXPECT_EQ(held.problem(), refusal);

    EXPECT_EQ(snapshot(root), before);
    EXPECT_FALSE(std::filesystem::exists(lock.string() + "-target"));
    EXPECT_EQ(current(), "versions/1.0.0");
}

INSTANTIATE_TEST_SUITE_P(NotALockFile, UpdateLockPlace,
                         testing::ValuesIn(notALockFiles),
                         [](const auto& info) { return identifier(info.param); });

namespace {

// How a disk fills while the release is unpacked: a small file system of its own, mounted for the
// test (it needs the administrator, as the tests run in CI; elsewhere that case is skipped), or a
// limit the installer takes for the room the disk has, which runs everywhere.
enum class FullDisk { smallFileSystem, writeLimit };

class DiskFull : public UpdateInstall, public testing::WithParamInterface<FullDisk> {
public:
    ~DiskFull() override {
        if (!mounted.empty()) ::umount2(mounted.c_str(), MNT_DETACH);
    }
    bool mountSmall(const std::filesystem::path& at, const char* size) {
        std::filesystem::create_directories(at);
        if (::mount("tmpfs", at.c_str(), "tmpfs", 0, (std::string("mode=0700,size=") + size).c_str()) != 0) return false;
        mounted = at;
        return true;
    }
    std::filesystem::path mounted;
    std::uint64_t room = std::numeric_limits<std::uint64_t>::max();
};

} // namespace

// The disk fills while the release is unpacked: the signed download is kept, the partial folder
// goes, the panel's reason says how much room the update needs, and once there is room the retry
// installs the kept download without fetching it again.
TEST_P(DiskFull, KeepsTheDownloadSaysHowMuchRoomItNeedsAndInstallsItOnceThereIsRoom) {
    const std::size_t large = 2 * 1000 * 1000;
    if (GetParam() == FullDisk::smallFileSystem) {
        if (!mountSmall(dir / "small", "1m"))
            GTEST_SKIP() << "a tmpfs cannot be mounted here (" << std::strerror(errno) << "); the write limit stands in for it";
        root = dir / "small" / "orvessa";
        program = makeInstallation(root, "1.0.0");
    }
    make([this](UpdateConfig& c) {
        c.ownPath = program;
        c.runningVersion = "1.0.0";
        c.publicKey = key.publicKey();
        c.unpackRoom = [this] { return room; };
    });
    if (GetParam() == FullDisk::writeLimit) room = 1000 * 1000;
    serve(packed("2.0.0", [&](const std::filesystem::path& top) { writeFile(top / "share" / "zz-large", noise(large)); }));

    testing::internal::CaptureStdout();
    const UpdateState state = update("2.0.0");
    const std::string printed = testing::internal::GetCapturedStdout();
    ASSERT_EQ(state.reason, UpdateState::Reason::notEnoughSpace) << state << "\n" << printed;
    EXPECT_EQ(state.kind, Kind::error);
    EXPECT_EQ(printed, "Update installation failed: cannot write \"Orvessa/share/zz-large\": No space left on device\n");
    // The large file in whole blocks, and a block or so for each of the few other members.
    EXPECT_GE(state.roomNeeded, large);
    EXPECT_LE(state.roomNeeded, large + 64 * 1024);
    EXPECT_TRUE(std::filesystem::exists(downloaded()));
    EXPECT_EQ(manager->downloadedFileURL, downloaded());
    std::vector<std::string> entries;
    for (const auto& entry : std::filesystem::directory_iterator(root / "versions")) entries.push_back(entry.path().filename());
    EXPECT_EQ(entries, std::vector<std::string>{"1.0.0"}) << "the partial folder is gone";
    EXPECT_EQ(current(), "versions/1.0.0");
    // No retry of its own: a second later the disk is no emptier.
    scheduler.advance(5);
    scheduler.runPending();
    EXPECT_EQ(manager->updateState.get(), state);

    // Room is made; the panel's retry.
    if (GetParam() == FullDisk::smallFileSystem)
        ASSERT_EQ(::mount("tmpfs", mounted.c_str(), "tmpfs", MS_REMOUNT, "size=16m"), 0) << std::strerror(errno);
    else
        room = std::numeric_limits<std::uint64_t>::max();
    manager->downloadAndInstallUpdate();
    ASSERT_TRUE(pumpUntil([this] { return !manager->updateState.get().is(Kind::installing); }, 0.05));
    EXPECT_EQ(manager->updateState.get(), UpdateState::readyToInstall());
    EXPECT_EQ(current(), "versions/2.0.0");
    EXPECT_EQ(server.requestCount(releasePath("2.0.0")), 1) << "downloaded again";
    EXPECT_FALSE(std::filesystem::exists(downloaded()));
}

INSTANTIATE_TEST_SUITE_P(Disks, DiskFull, testing::Values(FullDisk::smallFileSystem, FullDisk::writeLimit),
                         [](const testing::TestParamInfo<FullDisk>& info) {
                             return info.param == FullDisk::smallFileSystem ? "SmallFileSystem" : "WriteLimit";
                         });
