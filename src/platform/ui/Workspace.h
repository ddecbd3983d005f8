#pragma once
// Hands a web or mail address to the desktop: its browser or mail program (xdg-open). Failures are
// only logged. Main thread.
#include <string>

namespace orvessa::Workspace {

// Opens `url` (an encoded "https:" or "mailto:" address); false when the desktop could not take it.
bool open(const std::string& url);

} // namespace orvessa::Workspace
