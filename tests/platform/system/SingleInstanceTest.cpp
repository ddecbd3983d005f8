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
#include <future>
#include <thread>

using namespace orvessa;
using namespace orvessa::test;

namespace {

mode_t modeOf(const std::filesystem::path& path) {
    struct stat info {};
    ::lstat(path.c_str(), &info);
    return info.st_mode & 0777;
}

// Sends `request` from another thread while this one serves; what reached the handler, and
// whether the sender was answered "ok".
std::pair<std::vector<std::string>, bool> exchange(SingleInstance& instance, const std::filesystem::path& folder,
                                                   const std::string& request) {
    auto sent = std::async(std::launch::async, [&] {
        std::string problem;
        return SingleInstance::send(folder, request, &problem);
    });
    std::vector<std::string> handled;
    while (sent.wait_for(std::chrono::milliseconds(5)) != std::future_status::ready)
        instance.serve([&](const std::string& text) { handled.push_back(text); });
    return {handled, sent.get()};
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

    const auto [handled, answered] = exchange(*first, folder.path(), SingleInstance::kShowPopup);
    EXPECT_TRUE(answered);
    EXPECT_EQ(handled, std::vector<std::string>{"show-popup"});

    // Only the fixed requests, each of limited size.
    for (const std::string& request : {std::string("export-everything"), std::string(SingleInstance::kMaxRequest + 10, 'x')}) {
        const auto [refusedHandled, refusedAnswered] = exchange(*first, folder.path(), request);
        EXPECT_FALSE(refusedAnswered) << request.size();
        EXPECT_TRUE(refusedHandled.empty());
    }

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
    first->serve([&](const std::string&) { ++handled; }); // gives up on the silent peer
    EXPECT_EQ(handled, 0);
    ::close(peer);
}
