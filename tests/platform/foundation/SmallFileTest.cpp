// Reading small files by names from outside: only regular files are read, never a FIFO or a device
// (which would block or never end, or react to being opened), and the limit holds also for a file
// that grows.
#include "platform/foundation/SmallFile.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <fstream>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace orvessa;
using namespace orvessa::test;

TEST(SmallFile, ReadsOnlyRegularFilesUpToTheLimit) {
    TempDir dir;
    std::ofstream(dir / "exact") << std::string(16, 'x');
    std::ofstream(dir / "over") << std::string(17, 'x');
    std::ofstream(dir / "empty");
    ASSERT_EQ(::mkfifo((dir / "fifo").c_str(), 0600), 0);
    std::filesystem::create_directory(dir / "folder");
    std::filesystem::create_symlink("exact", dir / "link");
    std::filesystem::create_symlink("loop", dir / "loop");
    using Status = SmallFile::Status;
    const struct {
        std::string path;
        Status status;
        std::size_t size;
    } cases[] = {
        {(dir / "exact").string(), Status::read, 16},   {(dir / "over").string(), Status::tooLarge, 0},
        {(dir / "empty").string(), Status::read, 0},    {(dir / "fifo").string(), Status::notRegular, 0},
        {"/dev/zero", Status::notRegular, 0},           {(dir / "folder").string(), Status::notRegular, 0},
        {(dir / "link").string(), Status::read, 16},    {(dir / "loop").string(), Status::cannotOpen, 0},
        {(dir / "missing").string(), Status::cannotOpen, 0},
    };
    for (const auto& c : cases) {
        const SmallFile file = SmallFile::read(c.path, 16);
        EXPECT_EQ(file.status, c.status) << c.path;
        EXPECT_EQ(file.bytes.size(), c.size) << c.path;
    }
    // What could not be opened says why.
    EXPECT_EQ(SmallFile::read((dir / "missing").string(), 16).error, ENOENT);
    EXPECT_EQ(SmallFile::read((dir / "loop").string(), 16).error, ELOOP);
}

// A desktop entry or icon path that is a link to a device must not open it: a serial line toggles
// its lines when opened. A FIFO stands in for the device (opening either is what must not happen),
// and the kernel's open notifications tell whether it was opened.
TEST(SmallFile, WhatIsNoFileIsNeverOpened) {
    TempDir dir;
    ASSERT_EQ(::mkfifo((dir / "line").c_str(), 0600), 0);
    std::filesystem::create_symlink(dir / "line", dir / "app.desktop");
    const int watch = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    ASSERT_GE(watch, 0);
    ASSERT_GE(::inotify_add_watch(watch, (dir / "line").c_str(), IN_OPEN), 0);
    for (const auto& name : {dir / "app.desktop", dir / "line"})
        EXPECT_EQ(SmallFile::read(name.string(), 4096).status, SmallFile::Status::notRegular) << name;
    char events[4096];
    EXPECT_EQ(::read(watch, events, sizeof events), -1) << "the FIFO was opened";
    ::close(watch);
}
