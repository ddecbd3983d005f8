// The autostart entry that starts the application at login: its command line for any path, its
// file (mode, replacement, deletion) and where it goes.
#include "platform/system/LoginItem.h"
#include "support/ScopedEnv.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <sys/stat.h>

using namespace orvessa;
using orvessa::test::ScopedEnv;
using orvessa::test::TempDir;

namespace {
std::string readText(const std::filesystem::path& path) {
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

} // namespace

TEST(LoginItem, TheCommandLineOfAnyPath) {
    // Each value is read back by the desktop as a string (\\ is one backslash) and then as a
    // command line (inside double quotes \" \` \$ \\ stand for the character).
    const std::pair<std::string, std::string> cases[] = {
        {"/usr/bin/orvessa", "/usr/bin/orvessa"},
        {"/opt/My Apps/orvessa", "\"/opt/My Apps/orvessa\""},
        {"/opt/it's/orvessa", "\"/opt/it's/orvessa\""},
        {"/opt/a\"b/orvessa", "\"/opt/a\\\\\"b/orvessa\""},
        {"/opt/a\\b/orvessa", "\"/opt/a\\\\\\\\b/orvessa\""},
        {"/opt/$HOME/orvessa", "\"/opt/\\\\$HOME/orvessa\""},
        {"/opt/a`id`/orvessa", "\"/opt/a\\\\`id\\\\`/orvessa\""},
        {"/opt/100%/orvessa", "/opt/100%%/orvessa"},
        {"/opt/50% off/orvessa", "\"/opt/50%% off/orvessa\""},
        {"/opt/a\tb/orvessa", "\"/opt/a\tb/orvessa\""},
    };
    for (const auto& [path, exec] : cases) EXPECT_EQ(LoginItem::execValue(path), exec) << path;
    EXPECT_FALSE(LoginItem::execValue("/opt/a\nb/orvessa"));
    EXPECT_EQ(LoginItem::desktopEntry("/opt/My Apps/orvessa"),
              "[Desktop Entry]\nType=Application\nName=Orvessa\nExec=\"/opt/My Apps/orvessa\"\nX-GNOME-Autostart-enabled=true\n");
}

TEST(LoginItem, RegisterWritesTheEntryReplacesItAndUnregisterDeletesIt) {
    TempDir dir;
    const auto file = dir / "config" / "autostart" / "com.tevandel.Orvessa.desktop";
    LoginItem first(file, "/usr/bin/orvessa");
    EXPECT_FALSE(first.isRegistered());
    EXPECT_EQ(first.registerItem(), "");
    EXPECT_TRUE(first.isRegistered());
    struct stat info {};
    ASSERT_EQ(::stat(file.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 07777, 0644u);

    // A moved program replaces the entry; no temporary file stays beside it.
    EXPECT_EQ(LoginItem(file, "/opt/orvessa/bin/orvessa").registerItem(), "");
    EXPECT_NE(readText(file).find("Exec=/opt/orvessa/bin/orvessa\n"), std::string::npos);
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(file.parent_path()), {}), 1);

    EXPECT_EQ(first.unregisterItem(), "");
    EXPECT_FALSE(std::filesystem::exists(file));
    EXPECT_EQ(first.unregisterItem(), "") << "nothing to delete";

    // A path the entry cannot hold writes nothing.
    EXPECT_NE(LoginItem(file, "/opt/a\nb/orvessa").registerItem(), "");
    EXPECT_FALSE(std::filesystem::exists(file));
}

TEST(LoginItem, TheEntryOfThisProgramGoesIntoTheUsersConfigFolder) {
    TempDir home;
    ScopedEnv homeVariable("HOME", home.path().string());
    {
        ScopedEnv config("XDG_CONFIG_HOME", (home / "xdg").string());
        EXPECT_EQ(LoginItem::mainApp().file(), home / "xdg" / "autostart" / "com.tevandel.Orvessa.desktop");
    }
    // A relative XDG_CONFIG_HOME is no folder to use.
    ScopedEnv config("XDG_CONFIG_HOME", "relative/config");
    const LoginItem item = LoginItem::mainApp();
    EXPECT_EQ(item.file(), home / ".config" / "autostart" / "com.tevandel.Orvessa.desktop");
    EXPECT_EQ(item.registerItem(), "");
    EXPECT_NE(readText(item.file()).find("Exec=" + std::filesystem::canonical("/proc/self/exe").string() + "\n"),
              std::string::npos);
}
