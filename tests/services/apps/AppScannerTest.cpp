// The installed applications as the lists see them: the records a scan offers, the lookup through
// the caller's cache, the list and the index (never the disk), and the one sort of every list.
#include "platform/windows/ApplicationScanner.h"
#include "services/apps/AppScanner.h"
#include "support/DesktopFiles.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

using namespace orvessa;
using namespace orvessa::test;

namespace {

std::vector<std::string> names(const std::vector<AppInfo>& apps) {
    std::vector<std::string> out;
    for (const auto& app : apps) out.push_back(app.displayName);
    return out;
}

AppInfo app(const std::string& id, const std::string& name) { return AppInfo{id, id, name, {}}; }

class AppScannerTree : public testing::Test {
protected:
    void SetUp() override {
        writeFile(folder / "notes.desktop", desktopEntry("Notes", "Icon=notes\n"));
        writeFile(folder / "tool.desktop", desktopEntry("Line\\nBreak"));
        writeFile(folder / "quiet.desktop", desktopEntry("Quiet", "NoDisplay=true\n"));
    }
    TempDir dir;
    std::filesystem::path folder = dir / "applications";
    ApplicationScanner platform{{folder}, "/usr/bin"};
    AppScanner scanner{platform};
};

} // namespace

TEST_F(AppScannerTree, ScansTheOfferedApplicationsAsRecords) {
    const AvailableApps available = scanner.scanAvailableApps();
    EXPECT_TRUE(available.complete);
    ASSERT_EQ(available.apps.size(), 2u);
    const AppInfo& notes = available.apps[0];
    EXPECT_EQ(notes.id, "notes");
    EXPECT_EQ(notes.bundleIdentifier, "notes");
    EXPECT_EQ(notes.displayName, "Notes");
    EXPECT_EQ(notes.iconName, "notes");
    EXPECT_EQ(available.apps[1].displayName, "Line Break") << "a name is one line";
    EXPECT_EQ(app("x", "One"), app("x", "Other")) << "equal by bundle identifier";
    EXPECT_FALSE(app("x", "One") == app("X", "One"));
}

TEST_F(AppScannerTree, LooksUpThroughTheCacheTheListAndTheIndex) {
    scanner.scanAvailableApps();
    std::map<std::string, AppInfo> cache;
    const std::vector<AppInfo> list{app("listed", "Listed"), app("notes", "Listed Notes")};
    struct Case {
        const char* what;
        std::string id;
        std::optional<std::string> name;
        bool cached;
    };
    const Case cases[] = {
        {"from the list", "listed", "Listed", true},
        {"the list before the index", "notes", "Listed Notes", true},
        {"from the index, also hidden from lists", "quiet", "Quiet", true},
        {"unknown: nothing, nothing cached", "nowhere", std::nullopt, false},
        {"case counts", "NOTES", std::nullopt, false},
    };
    for (const auto& c : cases) {
        const auto found = scanner.getAppInfo(c.id, cache, list);
        EXPECT_EQ(found ? std::optional(found->displayName) : std::nullopt, c.name) << c.what;
        EXPECT_EQ(cache.contains(c.id), c.cached) << c.what;
    }

    // A cached record answers, whatever the list now says.
    EXPECT_EQ(scanner.getAppInfo("listed", cache, {app("listed", "Renamed")})->displayName, "Listed");
    // The index is the latest scan's, not the disk: installed now, known after the next scan.
    writeFile(folder / "nowhere.desktop", desktopEntry("Now Here"));
    EXPECT_FALSE(scanner.getAppInfo("nowhere", cache, {}));
    scanner.scanAvailableApps();
    EXPECT_EQ(scanner.getAppInfo("nowhere", cache, {})->displayName, "Now Here");
    EXPECT_TRUE(scanner.installedApp("quiet"));
}

TEST(AppSorting, ComparesComposedScalarValuesAndKeepsTies) {
    struct Case {
        std::vector<std::string> in, out;
    };
    const Case cases[] = {
        {{"alpha", "Zebra", "apple", "\xC3\x89mile", "Apple"}, {"Apple", "Zebra", "alpha", "apple", "\xC3\x89mile"}},
        {{"E\xCC\x81mile", "zoo"}, {"zoo", "E\xCC\x81mile"}},                       // É composed sorts after z
        {{"\xF0\x9D\x90\x80", "\xEF\xBC\xA1"}, {"\xEF\xBC\xA1", "\xF0\x9D\x90\x80"}}, // U+FF21 before U+1D400
        {{}, {}},
    };
    for (const auto& c : cases) {
        std::vector<AppInfo> apps;
        for (std::size_t i = 0; i < c.in.size(); ++i) apps.push_back(app("id" + std::to_string(i), c.in[i]));
        sortByDisplayName(apps);
        EXPECT_EQ(names(apps), c.out);
    }
    std::vector<AppInfo> ties{app("first", "Same"), app("second", "Same"), app("before", "Earlier"), app("third", "Same")};
    sortByDisplayName(ties);
    std::vector<std::string> order;
    for (const auto& a : ties) order.push_back(a.id);
    EXPECT_EQ(order, (std::vector<std::string>{"before", "first", "second", "third"})) << "equal names keep scan order";
}
