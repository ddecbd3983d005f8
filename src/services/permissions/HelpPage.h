#pragma once
// Our help page, in place of the system settings panes: opened in the desktop's browser at one of
// its sections.
#include <filesystem>
#include <optional>
#include <string>

namespace orvessa {

// The installed page (share/orvessa/help beside the program's folder), else the one in the source
// tree of this build; nothing when neither exists.
std::optional<std::filesystem::path> helpPagePath();
// Opens the page at `section` ("screen-capture", "accessibility"). Main thread.
void openHelpPage(const std::string& section);

} // namespace orvessa
