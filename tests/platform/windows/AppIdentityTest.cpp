// The application resolver's steps against a small set of desktop files and the scanner's index,
// and the treatment of untrusted property text.
#include "platform/windows/AppIdentity.h"
#include "platform/windows/ApplicationScanner.h"
#include "platform/windows/XProperties.h"
#include "support/DesktopFiles.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

using namespace orvessa;
using namespace orvessa::test;

namespace {

class AppIdentitySteps : public testing::Test {
protected:
    void SetUp() override {
        const auto home = dir / "home/applications", system = dir / "system/applications";
        writeFile(home / "org.example.Editor.desktop", desktopEntry("Editor", "StartupWMClass=EditorWin\n"));
        writeFile(home / "vendor/tool.desktop", desktopEntry("Vendor Tool"));
        writeFile(home / "firefox-esr.desktop", desktopEntry("Hidden Firefox", "Hidden=true\n"));
        writeFile(system / "firefox-esr.desktop", desktopEntry("Firefox ESR"));
        writeFile(system / "org.gnome.Calculator.desktop",
                  "[Desktop Action x]\nName=Not this\n" + desktopEntry("Calculator") + "[Other]\nName=Nor this\n");
        writeFile(system / "org.example.Editor.desktop", desktopEntry("Shadowed Editor"));
        writeFile(system / "link.desktop", "[Desktop Entry]\nType=Link\nName=A link\n");
        scanner.scan();
    }
    TempDir dir;
    ApplicationScanner scanner{{dir / "home/applications", dir / "system/applications"}, "/usr/bin"};
};

WindowHints hints(std::optional<std::string> gtk, std::optional<std::string> kde, std::string instance, std::string cls) {
    return {std::move(gtk), std::move(kde), std::pair{std::move(instance), std::move(cls)}};
}
} // namespace

TEST_F(AppIdentitySteps, ResolvesInTheOrderOfTheSteps) {
    const AppIdentity identity(scanner);
    struct Case {
        const char* what;
        WindowHints hints;
        std::string id;
        std::string owner;
    };
    const Case cases[] = {
        {"GTK application id", hints("org.gnome.Calculator", "vendor-tool", "x", "y"), "org.gnome.Calculator", "Calculator"},
        {"unknown GTK id falls through", hints("org.unknown", "vendor-tool.desktop", "x", "y"), "vendor-tool", "Vendor Tool"},
        {"StartupWMClass, any case", hints(std::nullopt, std::nullopt, "editor", "editorwin"), "org.example.Editor", "Editor"},
        {"class equal to the id's last part", hints(std::nullopt, std::nullopt, "gnome-calculator", "Calculator"),
         "org.gnome.Calculator", "Calculator"},
        {"instance when the class names nothing", hints(std::nullopt, std::nullopt, "Vendor-Tool", "Weird"), "vendor-tool",
         "Vendor Tool"},
        {"otherwise the class, lower-cased", hints(std::nullopt, std::nullopt, "someapp", "SomeApp"), "someapp", "SomeApp"},
        {"no class: no application", hints(std::nullopt, std::nullopt, "", ""), "", ""},
    };
    for (const auto& c : cases) {
        const auto id = identity.applicationID(c.hints);
        EXPECT_EQ(id, c.id) << c.what;
        EXPECT_EQ(identity.ownerName(id, c.hints), c.owner) << c.what;
    }
    EXPECT_EQ(identity.applicationID(WindowHints{}), "");
    EXPECT_EQ(identity.applicationID(hints("firefox-esr", std::nullopt, "x", "Other")), "other")
        << "the user's hidden entry masks the system's";
}

TEST_F(AppIdentitySteps, AnApplicationInstalledDuringTheRunResolvesAfterTheNextScan) {
    const AppIdentity identity(scanner);
    const WindowHints notes = hints(std::nullopt, std::nullopt, "secret-notes", "SecretNotes");
    EXPECT_EQ(identity.applicationID(notes), "secretnotes");
    writeFile(dir / "home/applications/com.example.Notes.desktop", desktopEntry("Secret Notes", "StartupWMClass=SecretNotes\n"));
    EXPECT_EQ(identity.applicationID(notes), "secretnotes") << "the index, not the disk";
    scanner.scan();
    EXPECT_EQ(identity.applicationID(notes), "com.example.Notes");
    EXPECT_EQ(identity.ownerName("com.example.Notes", notes), "Secret Notes");
}

TEST(XProperties, ForeignTextIsMadeValidUtf8) {
    EXPECT_EQ(validUtf8("plain €"), "plain €");
    EXPECT_EQ(validUtf8("a\xFF" "b"), "a\xEF\xBF\xBD" "b");
    EXPECT_EQ(validUtf8("\xC0\xAF"), "\xEF\xBF\xBD\xEF\xBF\xBD") << "overlong";
    EXPECT_EQ(validUtf8("\xED\xA0\x80"), "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD") << "surrogate";
    EXPECT_EQ(validUtf8("x\xE2\x82"), "x\xEF\xBF\xBD\xEF\xBF\xBD") << "cut short";
    EXPECT_EQ(latin1ToUtf8("caf\xE9"), "café");
}
