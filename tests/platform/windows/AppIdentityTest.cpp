// The application resolver's steps against a small set of desktop files, and the treatment of
// untrusted property text.
#include "platform/windows/AppIdentity.h"
#include "platform/windows/XProperties.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <fstream>

using namespace orvessa;
using namespace orvessa::test;

namespace {
void write(const std::filesystem::path& path, const std::string& text) {
    std::filesystem::create_directories(path.parent_path());
    std::ofstream(path) << text;
}

std::string entry(const std::string& name, const std::string& extra = "") {
    return "[Desktop Entry]\nType=Application\nName=" + name + "\nExec=true\n" + extra;
}

class AppIdentitySteps : public testing::Test {
protected:
    void SetUp() override {
        const auto home = dir / "home", system = dir / "system";
        write(home / "applications/org.example.Editor.desktop", entry("Editor", "StartupWMClass=EditorWin\n"));
        write(home / "applications/vendor/tool.desktop", entry("Vendor Tool"));
        write(home / "applications/firefox-esr.desktop", entry("Hidden Firefox", "Hidden=true\n"));
        write(system / "applications/firefox-esr.desktop", entry("Firefox ESR"));
        write(system / "applications/org.gnome.Calculator.desktop",
              "[Desktop Action x]\nName=Not this\n" + entry("Calculator") + "[Other]\nName=Nor this\n");
        write(system / "applications/org.example.Editor.desktop", entry("Shadowed Editor"));
        write(system / "applications/link.desktop", "[Desktop Entry]\nType=Link\nName=A link\n");
        index = std::make_shared<DesktopFileIndex>(DesktopFileIndex::scan({home, system}));
    }
    TempDir dir;
    std::shared_ptr<DesktopFileIndex> index;
};

WindowHints hints(std::optional<std::string> gtk, std::optional<std::string> kde, std::string instance, std::string cls) {
    return {std::move(gtk), std::move(kde), std::pair{std::move(instance), std::move(cls)}};
}
} // namespace

TEST_F(AppIdentitySteps, IndexKeepsTheFirstFolderPerIdAndOnlyApplications) {
    EXPECT_EQ(index->find("org.example.Editor")->name, "Editor");
    EXPECT_EQ(index->find("vendor-tool")->name, "Vendor Tool");
    EXPECT_EQ(index->find("org.gnome.Calculator")->name, "Calculator");
    EXPECT_EQ(index->find("firefox-esr"), nullptr) << "hidden by the more important folder";
    EXPECT_EQ(index->find("link"), nullptr);
}

TEST_F(AppIdentitySteps, ResolvesInTheOrderOfTheSteps) {
    const AppIdentity identity(index);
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
}

TEST(XProperties, ForeignTextIsMadeValidUtf8) {
    EXPECT_EQ(validUtf8("plain €"), "plain €");
    EXPECT_EQ(validUtf8("a\xFF" "b"), "a\xEF\xBF\xBD" "b");
    EXPECT_EQ(validUtf8("\xC0\xAF"), "\xEF\xBF\xBD\xEF\xBF\xBD") << "overlong";
    EXPECT_EQ(validUtf8("\xED\xA0\x80"), "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD") << "surrogate";
    EXPECT_EQ(validUtf8("x\xE2\x82"), "x\xEF\xBF\xBD\xEF\xBF\xBD") << "cut short";
    EXPECT_EQ(latin1ToUtf8("caf\xE9"), "café");
}
