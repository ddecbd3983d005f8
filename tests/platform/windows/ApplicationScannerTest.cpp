// The scan of the XDG application folders over a tree made here, in a temporary home: which file
// decides an id, what is listed and what only the index knows, the names, depths, links and file
// kinds that are skipped without ever blocking, and the partial flag. Also the desktop-file parser
// and the folder list the environment gives.
#include "platform/windows/ApplicationScanner.h"
#include "support/DesktopFiles.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

using namespace orvessa;
using namespace orvessa::test;
using namespace std::chrono_literals;

namespace {

std::vector<std::string> ids(const std::vector<DesktopEntry>& entries) {
    std::vector<std::string> out;
    for (const auto& entry : entries) out.push_back(entry.id);
    return out;
}

// Scans on a thread of its own: a scan that blocks (on a FIFO, say) fails the test instead of
// hanging it.
ApplicationScan scanWithin5s(ApplicationScanner& scanner) {
    auto done = std::make_shared<std::promise<ApplicationScan>>();
    auto result = done->get_future();
    std::thread([&scanner, done] { done->set_value(scanner.scan()); }).detach();
    if (result.wait_for(5s) != std::future_status::ready) {
        ADD_FAILURE() << "the scan blocks";
        std::_Exit(1);
    }
    return result.get();
}

class ScannerTree : public testing::Test {
protected:
    void SetUp() override {
        const auto user = home / ".local/share/applications";
        const auto sys1 = dir / "sys1/applications", sys2 = dir / "sys2/applications";
        flatpak = home / ".local/share/flatpak/exports/share/applications";

        writeFile(user / "editor.desktop", desktopEntry("User Editor", "StartupWMClass=EditorWin\n"));
        writeFile(sys1 / "editor.desktop", desktopEntry("System Editor"));
        writeFile(user / "masked.desktop", desktopEntry("Masked", "Hidden=true\n"));
        writeFile(sys1 / "masked.desktop", desktopEntry("Masked"));
        writeFile(user / "big.desktop", desktopEntry("Big") + "Comment=" + std::string(70 * 1024, 'x') + "\n");
        writeFile(sys1 / "big.desktop", desktopEntry("Big"));
        writeFile(user / "badutf.desktop", desktopEntry("Bad \xFF UTF-8"));
        writeFile(sys1 / "badutf.desktop", desktopEntry("Bad"));
        writeFile(user / "vendor/sub/app.desktop", desktopEntry("Vendor App"));
        writeFile(user / "a/b/c/d/e/f/g/h/deep8.desktop", desktopEntry("Eight Deep"));
        writeFile(user / "a/b/c/d/e/f/g/h/i/deep9.desktop", desktopEntry("Nine Deep"));
        writeFile(user / ".x.desktop", desktopEntry("Hidden Name"));
        writeFile(user / ".dir/inside.desktop", desktopEntry("Hidden Folder"));
        writeFile(user / "A.DESKTOP", desktopEntry("Capitals"));
        writeFile(user / "bad\xFFname.desktop", desktopEntry("Bad Name"));
        ASSERT_EQ(::mkfifo((user / "f.desktop").c_str(), 0600), 0);
        writeFile(sys1 / "f.desktop", desktopEntry("Behind the FIFO"));
        std::filesystem::create_symlink("loop.desktop", user / "loop.desktop");
        std::filesystem::create_directory_symlink(".", user / "dirloop");
        std::filesystem::create_directory_symlink(dir / "sys2/applications", user / "linked-folder");
        writeFile(dir / "elsewhere/real.desktop", desktopEntry("Linked"));
        std::filesystem::create_symlink(dir / "elsewhere/real.desktop", user / "link.desktop");
        writeFile(user / "nodisplay.desktop", desktopEntry("Not Shown", "NoDisplay=true\nStartupWMClass=Quiet\n"));
        writeFile(user / "tryexec-missing.desktop", desktopEntry("Missing", "TryExec=/nonexistent/program\n"));
        writeFile(dir / "bin/notexec", "");
        ::chmod((dir / "bin/notexec").c_str(), 0644);
        writeFile(user / "tryexec-notexec.desktop", desktopEntry("Not Executable", "TryExec=" + (dir / "bin/notexec").string() + "\n"));
        writeFile(dir / "bin/present", "#!/bin/sh\n");
        ::chmod((dir / "bin/present").c_str(), 0755);
        writeFile(user / "tryexec-path.desktop", desktopEntry("On Path", "TryExec=present\n"));
        writeFile(user / "escapes.desktop", "# comment\n[Desktop Action new]\nName=Not this\n[Desktop Entry]\nName[de]=Deutsch\n"
                                            "Name=Tab\\there\\sand\\\\ \\q\nType=Application\nIcon=escapes-icon\r\nName=Second\n"
                                            "[Other Group]\nName=Nor this\n");
        writeFile(sys1 / "system-only.desktop", desktopEntry("System Only", "Icon=/icons/system.png\n"));
        writeFile(sys2 / "weblink.desktop", "[Desktop Entry]\nType=Link\nName=A link\nURL=https://example.org\n");
        writeFile(sys2 / "noname.desktop", "[Desktop Entry]\nType=Application\n");
        writeFile(flatpak / "org.flat.App.desktop", desktopEntry("Flat App"));
    }

    std::vector<std::filesystem::path> folders() {
        const std::string homeText = home.string(), dirs = (dir / "sys1").string() + ":" + (dir / "sys2").string();
        auto all = ApplicationScanner::applicationFolders([&](const char* name) -> const char* {
            if (std::string(name) == "HOME") return homeText.c_str();
            if (std::string(name) == "XDG_DATA_DIRS") return dirs.c_str();
            return nullptr;
        });
        // The machine's own flatpak and snap folders are no part of the tree.
        all.resize(all.size() - 2);
        return all;
    }

    TempDir dir;
    std::filesystem::path home = dir / "home", flatpak;
};

} // namespace

TEST_F(ScannerTree, ListsTheDecidingFilesInScanOrder) {
    ApplicationScanner scanner(folders(), (dir / "none").string() + ":" + (dir / "bin").string());
    const ApplicationScan scan = scanWithin5s(scanner);
    EXPECT_TRUE(scan.complete);
    const std::vector<std::string> expected{"a-b-c-d-e-f-g-h-deep8", "editor", "escapes", "link", "tryexec-path",
                                            "vendor-sub-app", "f", "system-only", "org.flat.App"};
    EXPECT_EQ(ids(scan.listed), expected);

    const DesktopIndex& index = *scan.index;
    EXPECT_EQ(index.find("editor")->name, "User Editor") << "the user's copy first";
    EXPECT_EQ(index.find("f")->name, "Behind the FIFO") << "a FIFO decides nothing";
    EXPECT_EQ(index.find("link")->name, "Linked") << "file links are followed";
    EXPECT_EQ(index.find("escapes")->name, "Tab\there and\\ \\q") << "escapes read, localised names and other groups not";
    EXPECT_EQ(index.find("escapes")->iconName, "escapes-icon");
    EXPECT_EQ(index.find("system-only")->iconName, "/icons/system.png");
    ASSERT_TRUE(index.find("nodisplay")) << "not listed, yet installed";
    EXPECT_TRUE(index.find("nodisplay")->noDisplay);
    EXPECT_TRUE(index.find("noname")) << "installed without a name: listed nowhere";

    // The first file decides, also when it hides the application or cannot be read.
    for (const char* gone : {"masked", "big", "badutf", "tryexec-missing", "tryexec-notexec", "weblink",
                             "a-b-c-d-e-f-g-h-i-deep9", "x", ".x", "A.DESKTOP", "A", "dir-inside", "loop",
                             "linked-folder-weblink", "dirloop-editor"})
        EXPECT_EQ(index.find(gone), nullptr) << gone;
    for (const char* masking : {"masked", "big", "badutf"}) EXPECT_TRUE(index.decided().contains(masking)) << masking;
    for (const auto& [id, entry] : index.entries()) EXPECT_EQ(id.find('\xFF'), std::string::npos) << "names that are not UTF-8";
}

TEST_F(ScannerTree, AFolderThatCannotBeReadMakesTheScanPartialAndKeepsWhatTheIndexKnew) {
    ApplicationScanner scanner(folders(), (dir / "bin").string());
    ASSERT_TRUE(scanWithin5s(scanner).complete);
    ASSERT_TRUE(scanner.latestIndex()->find("org.flat.App"));

    // The flatpak folder becomes a link to itself: there, but never readable.
    std::filesystem::rename(flatpak, dir / "flatpak-aside");
    std::filesystem::create_directory_symlink(flatpak, flatpak);
    writeFile(home / ".local/share/applications/new.desktop", desktopEntry("New"));
    std::filesystem::remove(home / ".local/share/applications/vendor/sub/app.desktop");
    const ApplicationScan partial = scanWithin5s(scanner);
    EXPECT_FALSE(partial.complete);
    EXPECT_EQ(partial.index->find("org.flat.App"), nullptr);
    const auto latest = scanner.latestIndex();
    EXPECT_TRUE(latest->find("org.flat.App")) << "what could not be read is not forgotten";
    EXPECT_TRUE(latest->find("new"));
    EXPECT_TRUE(latest->find("vendor-sub-app")) << "a partial scan removes nothing";

    std::filesystem::remove(flatpak);
    std::filesystem::rename(dir / "flatpak-aside", flatpak);
    ASSERT_TRUE(scanWithin5s(scanner).complete);
    EXPECT_EQ(scanner.latestIndex()->find("vendor-sub-app"), nullptr) << "a complete scan replaces the index";
}

TEST(ApplicationScanner, FoldersComeFromTheEnvironment) {
    const auto folders = [](std::map<std::string, std::string> env) {
        std::vector<std::string> out;
        for (const auto& folder : ApplicationScanner::applicationFolders([&](const char* name) -> const char* {
                 const auto it = env.find(name);
                 return it == env.end() ? nullptr : it->second.c_str();
             }))
            out.push_back(folder.string());
        return out;
    };
    const std::string flatpakSystem = "/var/lib/flatpak/exports/share/applications", snap = "/var/lib/snapd/desktop/applications";
    EXPECT_EQ(folders({{"HOME", "/h"}}),
              (std::vector<std::string>{"/h/.local/share/applications", "/usr/local/share/applications", "/usr/share/applications",
                                        "/h/.local/share/flatpak/exports/share/applications", flatpakSystem, snap}));
    EXPECT_EQ(folders({{"HOME", "/h"}, {"XDG_DATA_HOME", "/data"}, {"XDG_DATA_DIRS", "/a:relative::/b"}}),
              (std::vector<std::string>{"/data/applications", "/a/applications", "/b/applications",
                                        "/h/.local/share/flatpak/exports/share/applications", flatpakSystem, snap}));
    EXPECT_EQ(folders({{"HOME", "/h"}, {"XDG_DATA_HOME", "relative"}, {"XDG_DATA_DIRS", ""}}),
              (std::vector<std::string>{"/h/.local/share/applications", "/usr/local/share/applications", "/usr/share/applications",
                                        "/h/.local/share/flatpak/exports/share/applications", flatpakSystem, snap}));
    EXPECT_EQ(folders({{"HOME", "relative"}}),
              (std::vector<std::string>{"/usr/local/share/applications", "/usr/share/applications", flatpakSystem, snap}));
}

TEST(DesktopFileParser, ReadsTheEntryGroupsKeys) {
    const auto keys = parseDesktopFile("[Desktop Entry]\r\n Type = Application \r\nName=First\nName=Second\nHidden=true\n"
                                       "NoDisplay=false\nTryExec=tool\nStartupWMClass=Tool\\sWin\n");
    ASSERT_TRUE(keys);
    EXPECT_EQ(keys->type, "Application");
    EXPECT_EQ(keys->name, "First") << "the first value counts";
    EXPECT_TRUE(keys->hidden);
    EXPECT_FALSE(keys->noDisplay);
    EXPECT_EQ(keys->tryExec, "tool");
    EXPECT_EQ(keys->startupWMClass, "Tool Win");
    EXPECT_FALSE(parseDesktopFile("Name=No group\n"));
    EXPECT_FALSE(parseDesktopFile("[Desktop Entry]\nName=\xC0\xAF\n"));
    EXPECT_FALSE(parseDesktopFile("[Desktop Entry]\nType=Application\n")->tryExec) << "absent, not empty";
}

// Background scans publish while other threads (the capture's, the tracker's) read the index.
TEST_F(ScannerTree, ScansAndReadersRunAtOnce) {
    ApplicationScanner scanner(folders(), (dir / "bin").string());
    std::vector<std::thread> threads;
    for (int i = 0; i < 2; ++i)
        threads.emplace_back([&] {
            for (int n = 0; n < 10; ++n) EXPECT_TRUE(scanner.scan().complete);
        });
    for (int i = 0; i < 2; ++i)
        threads.emplace_back([&] {
            for (int n = 0; n < 200; ++n) {
                const auto index = scanner.latestIndex();
                EXPECT_EQ(index->idForWindowClass("editorwin"), std::optional<std::string>("editor"));
                EXPECT_TRUE(index->find("org.flat.App"));
            }
        });
    for (auto& thread : threads) thread.join();
}
