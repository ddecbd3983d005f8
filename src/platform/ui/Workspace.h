#pragma once
// Hands a web, mail or file address to the desktop: its browser or mail program, through xdg-open.
// The address itself is never logged: a bug report's mail carries the user's system details.
// Main thread.
#include <functional>
#include <string>

namespace orvessa::Workspace {

// Opens `url` (an encoded "https:", "mailto:" or "file:" address). `failed` runs later on the main
// thread when the desktop could not open it: not such an address, no xdg-open, or xdg-open ending
// with a failure (no program for the address).
void open(const std::string& url, std::function<void()> failed = {});

} // namespace orvessa::Workspace
