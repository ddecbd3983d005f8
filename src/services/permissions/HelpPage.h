#pragma once
// Our help page, in place of the system settings panes: opened in the desktop's browser at one of
// its sections.
#include <filesystem>
#include <optional>
#include <string>

namespace orvessa {

// The page for `program` (a real path): the installed one (share/orvessa/help beside the program's
// folder), else, for a program inside this build's tree, the one in the source tree; nothing when
// neither exists.
std::optional<std::filesystem::path> helpPagePath(const std::filesystem::path& program);
// The page for this program.
std::optional<std::filesystem::path> helpPagePath();
// Opens the page at `section` ("screen-capture", "accessibility"). Main thread.
void openHelpPage(const std::string& section);

} // namespace orvessa
