#include "platform/foundation/AtomicFile.h"
#include "support/FilePermissions.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <fstream>
#include <set>
#include <sys/stat.h>

using namespace orvessa;
using orvessa::test::TempDir;

namespace {
std::set<std::string> namesIn(const std::filesystem::path& folder) {
    std::set<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) names.insert(entry.path().filename().string());
    return names;
}
} // namespace

TEST(AtomicFile, RemovesOnlyRegularFilesNamedAsItsTemporaryFiles) {
    TempDir dir;
    const auto file = dir / "defaults.json";
    ASSERT_EQ(AtomicFile::write(file, "{}\n"), "");
    const std::set<std::string> leftovers{".defaults.json.aB3xY9", ".defaults.json.000000"};
    for (const auto& name : leftovers) std::ofstream(dir / name) << "cut short";
    std::set<std::string> kept{"defaults.json", "target"};
    for (const char* name : {".defaults.json.abc12", ".defaults.json.abc1234", ".defaults.json.ab-c12", ".defaults.json.abc 12",
                             "defaults.json.abc123", ".defaults.jsonabc123", ".other.json.abc123", "..defaults.json.abc123"}) {
        std::ofstream(dir / name) << "not ours";
        kept.insert(name);
    }
    std::ofstream(dir / "target") << "linked to";
    std::filesystem::create_directory(dir / ".defaults.json.Dir123");
    std::ofstream(dir / ".defaults.json.Dir123" / "inside") << "kept";
    std::filesystem::create_symlink("target", dir / ".defaults.json.Lnk123");
    std::filesystem::create_symlink("missing", dir / ".defaults.json.Gon123");
    ASSERT_EQ(::mkfifo((dir / ".defaults.json.Fif123").c_str(), 0600), 0);
    kept.insert({".defaults.json.Dir123", ".defaults.json.Lnk123", ".defaults.json.Gon123", ".defaults.json.Fif123"});

    const auto removal = AtomicFile::removeLeftovers(file);
    std::set<std::string> removed;
    for (const auto& path : removal.removed) removed.insert(path.filename().string());
    EXPECT_EQ(removed, leftovers);
    EXPECT_EQ(removal.failures, std::vector<std::string>{});
    EXPECT_EQ(namesIn(dir.path()), kept);
    EXPECT_TRUE(std::filesystem::exists(dir / ".defaults.json.Dir123" / "inside"));

    // A file it cannot remove is said, and stays; a folder that is not there is nothing to do.
    std::ofstream(dir / ".defaults.json.Stuck1") << "cut short";
    ASSERT_EQ(::chmod(dir.path().c_str(), 0500), 0);
    {
        orvessa::test::FilePermissionsApply permissions;
        const auto refused = AtomicFile::removeLeftovers(file);
        EXPECT_TRUE(refused.removed.empty());
        ASSERT_EQ(refused.failures.size(), 1u);
        EXPECT_EQ(refused.failures[0], (dir / ".defaults.json.Stuck1").string() + ": Permission denied");
    }
    ::chmod(dir.path().c_str(), 0700);
    EXPECT_TRUE(std::filesystem::exists(dir / ".defaults.json.Stuck1"));
    const auto absent = AtomicFile::removeLeftovers(dir / "missing" / "defaults.json");
    EXPECT_TRUE(absent.removed.empty() && absent.failures.empty());
}
