// What the bug report reads of the machine, from files a test writes: os-release values and DMI
// names with quotes, control characters, invalid UTF-8 and too much text.
#include "platform/system/SystemInfo.h"

#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <fstream>

using namespace orvessa;

namespace {

std::filesystem::path write(const test::TempDir& dir, const char* name, const std::string& text) {
    const auto path = dir / name;
    std::ofstream(path, std::ios::binary) << text;
    return path;
}

std::string repeated(const std::string& text, int times) {
    std::string all;
    for (int i = 0; i < times; ++i) all += text;
    return all;
}

} // namespace

TEST(SystemInfo, ValuesAreCleanedAndCapped) {
    const struct {
        const char* name;
        std::string text;
        std::string cleaned;
    } cases[] = {
        {"plain", "ThinkPad X1 Carbon Gen 9\n", "ThinkPad X1 Carbon Gen 9"},
        {"control characters", "Model\r\n\x1b[31mX\x7f\tY\xc2\x85Z", "Model[31mXYZ"},
        {"invalid UTF-8", "Mod\xe8le \xc3\xa9", "Mod\xef\xbf\xbdle \xc3\xa9"},
        {"blanks around", "   To Be Filled By O.E.M.   \n", "To Be Filled By O.E.M."},
        {"only blanks", " \n\t ", ""},
        {"too long", std::string(150, 'x') + "\n", std::string(100, 'x')},
        {"too long in UTF-8", std::string(60, 'x') + repeated("\xc3\xa9", 60), std::string(60, 'x') + repeated("\xc3\xa9", 40)},
    };
    test::TempDir dir;
    for (const auto& c : cases) {
        EXPECT_EQ(SystemInfo::cleaned(c.text), c.cleaned) << c.name;
        EXPECT_EQ(SystemInfo::hardwareModel(write(dir, "product_name", c.text)), c.cleaned) << c.name;
    }
    EXPECT_EQ(SystemInfo::hardwareModel(dir / "missing"), "") << "unreadable";
}

TEST(SystemInfo, TheOperatingSystemIsThePrettyName) {
    test::TempDir dir;
    const struct {
        const char* name;
        std::string file;
        std::string version;
    } cases[] = {
        {"double quotes", "NAME=\"Debian GNU/Linux\"\nPRETTY_NAME=\"Debian GNU/Linux 12 (bookworm)\"\n",
         "Debian GNU/Linux 12 (bookworm)"},
        {"single quotes and CR LF", "PRETTY_NAME='Fedora Linux 40'\r\n", "Fedora Linux 40"},
        {"unquoted", "ID=arch\nPRETTY_NAME=Arch\n", "Arch"},
        {"escapes", "PRETTY_NAME=\"Say \\\"hi\\\" \\\\ now\"\n", "Say \"hi\" \\ now"},
        {"control characters", "PRETTY_NAME=\"Evil\x1b]0;x\x07 OS\"\n", "Evil]0;x OS"},
    };
    for (const auto& c : cases) EXPECT_EQ(SystemInfo::operatingSystemVersion(write(dir, "os-release", c.file)), c.version) << c.name;
    // Without PRETTY_NAME: the kernel's name and release.
    const std::string kernel = SystemInfo::operatingSystemVersion(write(dir, "os-release", "ID=none\n"));
    EXPECT_EQ(kernel.rfind("Linux ", 0), 0u) << kernel;
    EXPECT_LE(kernel.size(), SystemInfo::kMaximumLength);
}
