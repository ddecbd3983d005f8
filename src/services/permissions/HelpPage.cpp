#include "HelpPage.h"

#include <QDesktopServices>
#include <QString>
#include <QUrl>

#include <algorithm>
#include <cstdio>
#include <system_error>

namespace orvessa {

std::optional<std::filesystem::path> helpPagePath(const std::filesystem::path& program) {
    std::error_code ec;
    const auto installed = program.parent_path().parent_path() / "share" / "orvessa" / "help" / "index.html";
    if (std::filesystem::is_regular_file(installed, ec)) return installed;
    // The source tree's page is for programs run where they were built, never for a release that
    // only happens to lack its page.
    const auto buildTree = std::filesystem::canonical(ORVESSA_BUILD_TREE_DIR, ec);
    if (ec) return std::nullopt;
    const auto [end, unused] = std::mismatch(buildTree.begin(), buildTree.end(), program.begin(), program.end());
    (void)unused;
    if (end != buildTree.end()) return std::nullopt;
    const auto source = std::filesystem::path(ORVESSA_SOURCE_HELP_DIR) / "index.html";
    if (std::filesystem::is_regular_file(source, ec)) return source;
    return std::nullopt;
}

std::optional<std::filesystem::path> helpPagePath() {
    std::error_code ec;
    const auto program = std::filesystem::canonical("/proc/self/exe", ec);
    if (ec) return std::nullopt;
    return helpPagePath(program);
}

void openHelpPage(const std::string& section) {
    const auto path = helpPagePath();
    if (!path) {
        std::fputs("orvessa: the help page is not installed\n", stderr);
        return;
    }
    QUrl url = QUrl::fromLocalFile(QString::fromStdString(path->string()));
    url.setFragment(QString::fromStdString(section));
    if (!QDesktopServices::openUrl(url)) std::fprintf(stderr, "orvessa: cannot open %s\n", path->c_str());
}

} // namespace orvessa
