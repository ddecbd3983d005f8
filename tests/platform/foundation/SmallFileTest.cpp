// Reading small files by names from outside: only regular files are read, never a FIFO or a device
// (which would block or never end), and the limit holds also for a file that grows.
#include "platform/foundation/SmallFile.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sys/stat.h>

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
}
