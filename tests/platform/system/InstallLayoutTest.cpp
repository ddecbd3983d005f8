// The per-user installation on fake trees: which program paths lie in it, whose folders may be
// replaced, and what the login entry starts from it.
#include "platform/system/InstallLayout.h"
#include "platform/system/LoginItem.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <atomic>
#include <fstream>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace orvessa;
using orvessa::test::TempDir;

namespace {

// <root>/versions/1.0.0/bin/orvessa with current → versions/1.0.0, all 0755.
std::filesystem::path makeInstallation(const std::filesystem::path& root) {
    const auto bin = root / "versions" / "1.0.0" / "bin";
    std::filesystem::create_directories(bin);
    std::ofstream(bin / "orvessa") << "#!/bin/sh\n";
    std::filesystem::create_directory_symlink("versions/1.0.0", root / "current");
    for (const auto& folder : {root, root / "versions"}) ::chmod(folder.c_str(), 0755);
    return bin / "orvessa";
}

} // namespace

TEST(InstallLayout, AProgramInAVersionFolderBesideACurrentLinkIsInstalled) {
    TempDir dir;
    const auto root = dir / "opt é 'q\"" / "orvessa";
    const auto program = makeInstallation(root);
    const auto layout = InstallLayout::of(program);
    ASSERT_TRUE(layout);
    EXPECT_EQ(layout->root, root);
    EXPECT_EQ(layout->version, "1.0.0");
    EXPECT_EQ(layout->launcher(), root / "current" / "bin" / "orvessa");
    EXPECT_EQ(layout->writeProblem(), std::nullopt);
    // The login entry starts whatever version is current, never this folder an update removes.
    EXPECT_EQ(LoginItem::programToStart(program), root / "current" / "bin" / "orvessa");
    EXPECT_EQ(LoginItem::programToStart("/usr/bin/orvessa"), "/usr/bin/orvessa");
}

TEST(InstallLayout, EverythingElseIsNoInstallation) {
    TempDir dir;
    std::string reason;
    // A build tree or a package.
    EXPECT_FALSE(InstallLayout::of("/usr/bin/orvessa", &reason));
    EXPECT_EQ(reason, "/usr/bin/orvessa is not in a per-user installation (<root>/versions/<version>/bin/orvessa)");
    EXPECT_FALSE(InstallLayout::of(dir / "build" / "bin" / "orvessa"));
    EXPECT_FALSE(InstallLayout::of(dir / "versions" / "1.0.0" / "bin" / "orvessa-virtual-camera"));

    // current is a folder, missing, absolute or leading elsewhere.
    const auto program = makeInstallation(dir / "root");
    const auto current = dir / "root" / "current";
    std::filesystem::remove(current);
    EXPECT_FALSE(InstallLayout::of(program, &reason));
    EXPECT_EQ(reason, current.string() + " is not a symbolic link");
    std::filesystem::create_directory(current);
    EXPECT_FALSE(InstallLayout::of(program));
    std::filesystem::remove(current);
    for (const char* target : {"/tmp", "versions", "../versions/1.0.0", "versions/../versions/1.0.0", "other/1.0.0"}) {
        std::filesystem::create_directory_symlink(target, current);
        EXPECT_FALSE(InstallLayout::of(program, &reason)) << target;
        EXPECT_EQ(reason, current.string() + " does not point into versions/") << target;
        std::filesystem::remove(current);
    }
}

TEST(InstallLayout, OnlyFoldersNoOneElseCanChangeMayBeReplaced) {
    TempDir dir;
    const auto root = dir / "root";
    const auto layout = InstallLayout::of(makeInstallation(root));
    ASSERT_TRUE(layout);
    ::chmod(root.c_str(), 0775);
    EXPECT_EQ(layout->writeProblem(), root.string() + " can be changed by other users");
    ::chmod(root.c_str(), 0755);
    ::chmod(layout->versions().c_str(), 0757);
    EXPECT_EQ(layout->writeProblem(), layout->versions().string() + " can be changed by other users");
    ::chmod(layout->versions().c_str(), 0555);
    EXPECT_EQ(layout->writeProblem(), layout->versions().string() + " is not writable");
    ::chmod(layout->versions().c_str(), 0755);
    EXPECT_EQ(layout->writeProblem(), std::nullopt);
}

// While another installer holds the layout's lock, one that is told to stop gives up at once,
// without taking it and without counting as having waited it out; once the lock is free it is
// taken.
TEST(InstallLock, AStoppedWaitEndsWithoutTheLock) {
    TempDir dir;
    const auto layout = InstallLayout::of(makeInstallation(dir / "orvessa"));
    ASSERT_TRUE(layout);
    const int other = ::open(layout->lockFile().c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
    ASSERT_GE(other, 0);
    ASSERT_EQ(::flock(other, LOCK_EX), 0);
    const std::atomic<bool> stop{true};
    {
        // A wait far longer than the test's time limit: only the stop ends it.
        const InstallLock lock(*layout, std::chrono::hours(24), &stop);
        EXPECT_FALSE(lock.held());
        EXPECT_FALSE(lock.busy());
        EXPECT_NE(lock.problem().find("stopped"), std::string::npos) << lock.problem();
    }
    ::close(other);
    const InstallLock lock(*layout, std::chrono::hours(24), &stop);
    EXPECT_TRUE(lock.held()) << lock.problem();
}
