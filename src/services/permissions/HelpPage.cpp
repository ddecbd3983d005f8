#include "HelpPage.h"

#include <QDesktopServices>
#include <QString>
#include <QUrl>

#include <cstdio>
#include <system_error>

namespace orvessa {

std::optional<std::filesystem::path> helpPagePath() {
    std::error_code ec;
    const auto program = std::filesystem::read_symlink("/proc/self/exe", ec);
    std::filesystem::path candidates[] = {
        program.parent_path().parent_path() / "share" / "orvessa" / "help" / "index.html",
        std::filesystem::path(ORVESSA_SOURCE_HELP_DIR) / "index.html",
    };
    for (const auto& candidate : candidates)
        if (std::filesystem::is_regular_file(candidate, ec)) return candidate;
    return std::nullopt;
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
