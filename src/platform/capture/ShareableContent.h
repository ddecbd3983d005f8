#pragma once
// Everything a capture could show: the displays, the running applications (ours always among them,
// whatever windows we have mapped) and every window, front to back.
#include "ContentFilter.h"

#include "platform/display/DisplayList.h"
#include "platform/windows/WindowList.h"

#include <optional>
#include <string>
#include <vector>

struct xcb_connection_t;

namespace orvessa {

class XAtoms;

struct ShareableContent {
    std::vector<Display> displays;
    std::vector<RunningApplication> applications;
    std::vector<WindowInfo> windows;

    // Reads the desktop on a connection of its own; nothing, with `error` set, when it cannot.
    static std::optional<ShareableContent> current(std::string* error);
    static std::optional<ShareableContent> current(xcb_connection_t* c, std::uint32_t root, XAtoms& atoms,
                                                   std::string* error);
};

} // namespace orvessa
