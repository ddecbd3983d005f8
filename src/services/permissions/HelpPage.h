#pragma once
// Our help page, in place of the system settings panes: opened in the desktop's browser at one of
// its sections. And the addresses we hand to the desktop, which never fail silently.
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
// Opens the page at `section` ("screen-capture", "accessibility"), as openAddress does. Main thread.
void openHelpPage(const std::string& section);

enum class AddressKind { web, mail };
// Hands `url` to the desktop. When it cannot open it (no browser, no mail program), a message says
// so and shows `shownAddress` (the web address, or the mail's recipient), selectable. Main thread.
void openAddress(const std::string& url, const std::string& shownAddress, AddressKind kind);

} // namespace orvessa
