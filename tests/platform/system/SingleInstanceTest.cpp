// One instance per user: the private runtime folder, the lock, and the requests on the socket.
#include "platform/system/SingleInstance.h"
#include "support/ScopedEnv.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <future>
#include <optional>
#include <thread>

using namespace orvessa;
using namespace orvessa::test;

namespace {

mode_t modeOf(const std::filesystem::path& path) {
    struct stat info {};
    ::lstat(path.c_str(), &info);
    return info.st_mode & 0777;
}

// Sends `request` from another thread while this one serves with `handler` (by default: accept
// at once); what reached the handler, and the sender's answer with its problem text.
struct Exchanged {
    std::vector<SingleInstance::Request> handled;
    SingleInstance::Answer answer;
    std::string problem;
};
using Handler = std::function<void(const SingleInstance::Request&, SingleInstance::Reply)>;
Exchanged exchange(SingleInstance& instance, const std::filesystem::path& folder, const SingleInstance::Request& request,
                   Handler handler = [](const SingleInstance::Request&, SingleInstance::Reply reply) { reply.succeed(); }) {
    std::string problem;
    auto sent = std::async(std::launch::async, [&] { return SingleInstance::send(folder, request, &problem); });
    std::vector<SingleInstance::Request> handled;
    while (sent.wait_for(std::chrono::milliseconds(5)) != std::future_status::ready)
        instance.serve([&](const SingleInstance::Request& r, SingleInstance::Reply reply) {
            handled.push_back(r);
            handler(r, std::move(reply));
        });
    const auto answer = sent.get();
    return {handled, answer, problem};
}

// Sends one raw line and returns the raw answer line (empty when there was none).
std::string rawExchange(SingleInstance& instance, const std::filesystem::path& folder, const std::string& line) {
    auto sent = std::async(std::launch::async, [&] {
        const int peer = ::socket(AF_UNIX, SOCK_STREAM, 0);
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        const std::string path = (folder / "instance.socket").string();
        std::copy(path.begin(), path.end(), address.sun_path);
        std::string answer;
        if (::connect(peer, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0) {
            const std::string text = line + "\n";
            (void)!::write(peer, text.data(), text.size());
            char c;
            while (::read(peer, &c, 1) == 1 && c != '\n') answer.push_back(c);
        }
        ::close(peer);
        return answer;
    });
    bool handled = false;
    while (sent.wait_for(std::chrono::milliseconds(5)) != std::future_status::ready)
        instance.serve([&](const SingleInstance::Request&, SingleInstance::Reply reply) {
            handled = true;
            reply.succeed();
        });
    return handled ? "handled:" + sent.get() : sent.get();
}

} // namespace

TEST(SingleInstance, TheRuntimeFolderIsOursAndPrivate) {
    TempDir runtime;
    std::string problem;
    {
        ScopedEnv unset("XDG_RUNTIME_DIR", "");
        EXPECT_FALSE(SingleInstance::folder(&problem));
        EXPECT_NE(problem.find("not set"), std::string::npos) << problem;
    }
    {
        ScopedEnv relative("XDG_RUNTIME_DIR", "run/user");
        EXPECT_FALSE(SingleInstance::folder(&problem));
    }
    ScopedEnv env("XDG_RUNTIME_DIR", runtime.path().string());
    const auto folder = SingleInstance::folder(&problem);
    ASSERT_TRUE(folder) << problem;
    EXPECT_EQ(*folder, runtime / "orvessa");
    EXPECT_EQ(modeOf(*folder), 0700u);
    ::chmod(folder->c_str(), 0755);
    ASSERT_TRUE(SingleInstance::folder(&problem));
    EXPECT_EQ(modeOf(*folder), 0700u) << "made private again";

    // Someone else's link in its place is not followed.
    std::filesystem::remove(*folder);
    TempDir elsewhere;
    std::filesystem::create_directory_symlink(elsewhere.path(), *folder);
    EXPECT_FALSE(SingleInstance::folder(&problem));
}

TEST(SingleInstance, TheSecondClaimFindsTheFirstAndItsRequestIsServed) {
    TempDir folder;
    std::string problem;
    std::unique_ptr<SingleInstance> first;
    ASSERT_EQ(SingleInstance::claim(folder.path(), &first, &problem), SingleInstance::Claim::first) << problem;
    EXPECT_EQ(modeOf(folder / "instance.socket"), 0600u);
    std::unique_ptr<SingleInstance> second;
    EXPECT_EQ(SingleInstance::claim(folder.path(), &second, &problem), SingleInstance::Claim::another);
    EXPECT_FALSE(second);

    const auto shown = exchange(*first, folder.path(), {SingleInstance::kShowPopup, {}});
    EXPECT_EQ(shown.answer, SingleInstance::Answer::accepted);
    EXPECT_EQ(shown.handled, (std::vector<SingleInstance::Request>{{"show-popup", {}}}));

    // The first ends: the next start is the first again, over the socket file left behind.
    first.reset();
    std::unique_ptr<SingleInstance> next;
    EXPECT_EQ(SingleInstance::claim(folder.path(), &next, &problem), SingleInstance::Claim::first) << problem;
}

TEST(SingleInstance, ASilentPeerDoesNotHoldTheServerForLong) {
    TempDir folder;
    std::string problem;
    std::unique_ptr<SingleInstance> first;
    ASSERT_EQ(SingleInstance::claim(folder.path(), &first, &problem), SingleInstance::Claim::first);
    const int peer = ::socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    const std::string path = (folder / "instance.socket").string();
    std::copy(path.begin(), path.end(), address.sun_path);
    ASSERT_EQ(::connect(peer, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    int handled = 0;
    first->serve([&](const SingleInstance::Request&, SingleInstance::Reply) { ++handled; }); // gives up on the silent peer
    EXPECT_EQ(handled, 0);
    ::close(peer);
}

TEST(SingleInstance, OnlyWellFormedRequestsReachTheHandler) {
    TempDir folder;
    std::string problem;
    std::unique_ptr<SingleInstance> first;
    ASSERT_EQ(SingleInstance::claim(folder.path(), &first, &problem), SingleInstance::Claim::first);
    const std::string refused[] = {
        "export-everything",
        std::string(SingleInstance::kMaxRequest + 10, 'x'),
        "show-popup now",
        "export-settings",
        "export-settings relative/path.json",
        "import-settings /a%2",
        "import-settings /a%zz",
        "import-settings /with%00nul",
        "import-settings /a b",
    };
    for (const auto& line : refused) EXPECT_EQ(rawExchange(*first, folder.path(), line), "unknown") << line.substr(0, 40);
    EXPECT_EQ(rawExchange(*first, folder.path(), "import-settings /tmp/a%20b.json"), "handled:ok");
}

TEST(SingleInstance, SettingsRequestsCarryTheirPathAndTheInstancesAnswer) {
    TempDir folder;
    std::string problem;
    std::unique_ptr<SingleInstance> first;
    ASSERT_EQ(SingleInstance::claim(folder.path(), &first, &problem), SingleInstance::Claim::first);
    // Any bytes of a path and of a description travel unchanged.
    const std::string path = "/tmp/my settings %20\n\xC3\xA9\xFF.json";
    const std::string description = "Die Datei \xE2\x80\x9E%@\xE2\x80\x9C konnte nicht gelesen werden:\nPermission denied 100%";
    const auto failed = exchange(*first, folder.path(), {SingleInstance::kImportSettings, path},
                                 [&](const SingleInstance::Request&, SingleInstance::Reply reply) { reply.fail(description); });
    EXPECT_EQ(failed.handled, (std::vector<SingleInstance::Request>{{"import-settings", path}}));
    EXPECT_EQ(failed.answer, SingleInstance::Answer::refused);
    EXPECT_EQ(failed.problem, description);

    // The reply may come later, after the handler has returned; only the first answer counts.
    std::optional<SingleInstance::Reply> kept;
    std::string laterProblem;
    auto sent = std::async(std::launch::async, [&] {
        return SingleInstance::send(folder.path(), {SingleInstance::kExportSettings, "/tmp/out.json"}, &laterProblem);
    });
    while (!kept && sent.wait_for(std::chrono::milliseconds(5)) != std::future_status::ready)
        first->serve([&](const SingleInstance::Request&, SingleInstance::Reply reply) { kept = reply; });
    ASSERT_TRUE(kept);
    EXPECT_EQ(sent.wait_for(std::chrono::milliseconds(50)), std::future_status::timeout) << "still waiting for the work";
    kept->succeed();
    kept->fail("too late");
    EXPECT_EQ(sent.get(), SingleInstance::Answer::accepted);

    // A reply dropped unanswered refuses.
    const auto dropped = exchange(*first, folder.path(), {SingleInstance::kExportSettings, "/tmp/out.json"},
                                  [](const SingleInstance::Request&, SingleInstance::Reply) {});
    EXPECT_EQ(dropped.answer, SingleInstance::Answer::refused);
    EXPECT_FALSE(dropped.problem.empty());

    // A path too long for one request is not sent.
    EXPECT_EQ(SingleInstance::send(folder.path(), {SingleInstance::kExportSettings, "/" + std::string(5000, 'a')}, &problem),
              SingleInstance::Answer::unanswered);

    // Without a running instance a settings request says so at once.
    first.reset();
    EXPECT_EQ(SingleInstance::send(folder.path(), {SingleInstance::kExportSettings, "/tmp/out.json"}, &problem),
              SingleInstance::Answer::notRunning);
}
