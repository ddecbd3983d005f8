// SIGTERM while an update transfer reads as fast as the connection gives: the real orvessa,
// installed as a user installs it, against an update site on 127.0.0.1 whose answers never end,
// once while the version check runs (a redirect to an answer that goes on past its limit) and once
// while the release downloads (without a length). The program ends at once with status 0, and no
// partial download is left behind.
#include "camera_link/LinkTestClient.h"
#include "platform/display/XConnection.h"
#include "support/FakeCameraSystem.h"
#include "support/HttpTestServer.h"
#include "support/QtCoreApplication.h"
#include "support/Process.h"
#include "support/ReleaseFixtures.h"
#include "support/TempDir.h"
#include "support/WaitUntil.h"
#include "support/XReadBack.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <chrono>
#include <csignal>
#include <filesystem>
#include <optional>
#include <sstream>
#include <vector>

using namespace orvessa;
using namespace orvessa::test;
using namespace std::chrono_literals;

namespace {

constexpr const char* kRelease = "/download/Orvessa-9.9.9-linux-x86_64.tar.gz";

// How long the program may take from SIGTERM to its end. Asked for is a second, which this
// sanitizer build keeps with room to spare (0.1 s to 0.2 s, at most 0.35 s on processors a
// parallel build shares); a quit that waited for a transfer took 1.7 s to 16 s here.
constexpr auto kQuitBound = 2s;

// The zeros of an answer that never ends, sent as fast as the client reads them, a moment after
// the request as from a site on the network. (Qt takes a transfer's read limit only once its
// request is under way: an answer at once from this machine can outrun it.)
HttpTestServer::Response endless(int status, std::vector<std::pair<std::string, std::string>> headers = {}) {
    HttpTestServer::Response response;
    response.delayMilliseconds = 100;
    response.status = status;
    response.headers = std::move(headers);
    response.body = std::string(64 * 1024, '\0');
    response.endless = true;
    return response;
}

// A user's installation of 1.0.0 made by the release's own installer, holding the real orvessa of
// this build, and a returning user's settings with the popup's sections folded (so the update panel
// shows without scrolling). The program runs with a fake camera system and its own folders.
class Installed {
public:
    explicit Installed(const std::string& site) {
        std::filesystem::create_directories(home());
        std::string output;
        const auto installer = makeInstallerTree(dir_ / "tree", "1.0.0", toolPath("orvessa")) / "install";
        if (runCommand({installer.string()}, &output, environment()) != 0) throw std::runtime_error("install: " + output);
        writeFile(dir_ / "config/orvessa/defaults.json", R"({"$format": 1, "values": {
            "lastRunBuildNumber": 18, "IntroductionCompleted": true, "FrameHintShown": true,
            "isDisplaysSectionExpanded": false, "isRatiosSectionExpanded": false,
            "isDimensionsSectionExpanded": false, "isOptionsSectionExpanded": false}})",
                  0600);
        std::filesystem::create_directories(dir_ / "run");
        ::chmod((dir_ / "run").c_str(), 0700);
        site_ = site;
    }

    std::unique_ptr<Process> start() const {
        auto env = environment();
        env["XDG_CONFIG_HOME"] = (dir_ / "config").string();
        env["XDG_CACHE_HOME"] = (dir_ / "cache").string();
        env["XDG_RUNTIME_DIR"] = (dir_ / "run").string();
        env["ORVESSA_UPDATE_BASE_URL"] = site_;
        // 32 bytes: the build's own key would refuse the test site, and nothing here is installed.
        env["ORVESSA_TEST_UPDATE_PUBKEY"] = "a2tra2tra2tra2tra2tra2tra2tra2tra2tra2tra2s=";
        env["ORVESSA_TEST_CAMERA_SYSTEM"] = camera_.path().string();
        env["ORVESSA_CAMERA_LINK_PORT"] = std::to_string(unusedLoopbackPort());
        // What is measured is the quit: a sanitizer's leak check after it (tests of the program's
        // own run have it) takes seconds of its own.
        env["ASAN_OPTIONS"] = "detect_leaks=0:abort_on_error=1";
        return std::make_unique<Process>(std::vector<std::string>{(home() / ".local/opt/orvessa/current/bin/orvessa").string()},
                                         env);
    }

    std::filesystem::path downloads() const { return dir_ / "cache/orvessa/update"; }

private:
    std::filesystem::path home() const { return dir_ / "home"; }
    std::map<std::string, std::string> environment() const {
        return {{"HOME", home().string()}, {"XDG_DATA_HOME", (home() / ".local/share").string()}};
    }

    TempDir dir_;
    FakeCameraSystem camera_;
    std::string site_;
};

// The program's shown windows.
std::vector<std::uint32_t> shownWindows() {
    Process search({"xdotool", "search", "--onlyvisible", "--class", "^orvessa$"});
    std::vector<std::uint32_t> ids;
    if (search.wait(10s) != 0) return ids;
    std::istringstream listed(search.out());
    for (std::uint32_t id = 0; listed >> id;) ids.push_back(id);
    return ids;
}

struct Point {
    int x = 0, y = 0;
};

// Where on the root the lowest filled accent-coloured button of `window` lies, once it shows two
// of them (Start Screen Mirror, then the update panel's Update Now). A button is a band of at least
// 10 rows that each hold a run of at least 100 accent pixels; the panel's outline is thinner.
std::optional<Point> updateButton(XConnection& x, std::uint32_t window) {
    const PixelRect area = clientArea(x.get(), x.root(), window);
    const PixelBufferRef shown = grab(x.get(), x.root(), area);
    if (!shown) return std::nullopt;
    const auto isAccent = [](const std::uint8_t* bgra) { return bgra[0] >= 200 && bgra[2] <= 80 && bgra[1] >= 80 && bgra[1] <= 170; };
    int buttons = 0, bandRows = 0, bandTop = 0;
    Point lowest;
    for (int y = 0; y < shown->height(); ++y) {
        const std::uint8_t* row = shown->baseAddress() + std::ptrdiff_t(y) * shown->bytesPerRow();
        int longest = 0, longestEnd = 0;
        for (int column = 0, run = 0; column < shown->width(); ++column) {
            run = isAccent(row + 4 * column) ? run + 1 : 0;
            if (run > longest) longest = run, longestEnd = column;
        }
        if (longest < 100) {
            bandRows = 0;
            continue;
        }
        if (bandRows++ == 0) bandTop = y;
        if (bandRows == 10) ++buttons;
        if (bandRows >= 10) lowest = {area.x + longestEnd - longest / 2, area.y + (bandTop + y) / 2};
    }
    if (buttons < 2) return std::nullopt;
    return lowest;
}

std::uintmax_t sizeOf(const std::filesystem::path& file) {
    std::error_code ec;
    const auto size = std::filesystem::file_size(file, ec);
    return ec ? 0 : size;
}

struct QuitCase {
    const char* name;
    bool download;
};

class UpdateQuit : public testing::TestWithParam<QuitCase> {};

TEST_P(UpdateQuit, SIGTERMEndsTheProgramAtOnceWhileATransferReadsAtFullSpeed) {
    const QuitCase& c = GetParam();
    qtCoreApplication(); // the site's thread runs an event loop
    HttpTestServer site;
    if (c.download) {
        site.route("/currentVersion", HttpTestServer::ok(updateAnswer("9.9.9", std::string(64, '0'), std::string(88, 'A'))));
        site.route(kRelease, endless(200));
    } else {
        site.route("/currentVersion", endless(302, {{"Location", "/currentVersion2"}}));
        site.route("/currentVersion2", endless(200));
    }
    Installed installed(site.baseURL());
    auto app = installed.start();
    ASSERT_TRUE(app->running()) << app->err();
    // Once the program shows its windows, a second start opens the popup (there is no tray here),
    // and opening it checks for updates.
    ASSERT_TRUE(waitUntil([&] { return !shownWindows().empty() || !app->running(); }, kProgramStepWait)) << app->err();
    ASSERT_TRUE(app->running()) << app->err();
    ASSERT_EQ(installed.start()->wait(kProgramStepWait), 0);
    ASSERT_TRUE(waitUntil([&] { return site.requestCount("/currentVersion") > 0; }, kProgramStepWait)) << app->err();

    const auto partial = installed.downloads() / "Orvessa-Update.tar.gz";
    if (c.download) {
        std::string error;
        auto x = XConnection::open(&error);
        ASSERT_TRUE(x) << error;
        std::optional<Point> button;
        ASSERT_TRUE(waitUntil([&] {
            for (std::uint32_t window : shownWindows())
                if ((button = updateButton(*x, window))) return true;
            return false;
        }, kProgramStepWait))
            << "the popup never offered the update\n" << app->err();
        ASSERT_EQ(xdotool({"mousemove", std::to_string(button->x), std::to_string(button->y), "click", "1"}), 0);
        // The reading goes on: the file grows between two looks.
        ASSERT_TRUE(waitUntil([&] { return sizeOf(partial) > (8u << 20); }, kProgramStepWait))
            << site.requestCount(kRelease) << " requests of the release\n" << app->err();
        const auto before = sizeOf(partial);
        ASSERT_TRUE(waitUntil([&] { return sizeOf(partial) > before; }, kProgramStepWait));
    } else {
        // The redirect's target pours in while the check reads it.
        ASSERT_TRUE(waitUntil([&] { return site.bodyBytesSent("/currentVersion2") >= 64 * 1024; }, kProgramStepWait))
            << app->err();
    }

    const auto asked = std::chrono::steady_clock::now();
    app->signal(SIGTERM);
    const auto status = app->wait(60s);
    const auto took = std::chrono::duration<double>(std::chrono::steady_clock::now() - asked).count();
    ASSERT_TRUE(status.has_value()) << "still running 60 s after SIGTERM\n" << app->threads();
    EXPECT_EQ(*status, 0) << app->err();
    EXPECT_LT(took, std::chrono::duration<double>(kQuitBound).count()) << c.name;
    std::printf("%s: ended %.2f s after SIGTERM\n", c.name, took);
    EXPECT_FALSE(std::filesystem::exists(partial));
}

INSTANTIATE_TEST_SUITE_P(Transfers, UpdateQuit,
                         testing::Values(QuitCase{"the check reading an endless answer", false},
                                         QuitCase{"the download reading a release without a length", true}),
                         [](const testing::TestParamInfo<QuitCase>& info) { return info.param.download ? "Download" : "Check"; });

} // namespace
