#include "ShareableContent.h"

#include "platform/display/CoordinateSpaces.h"
#include "platform/display/X11DisplayList.h"
#include "platform/display/XConnection.h"
#include "platform/windows/XProperties.h"

#include <xcb/xcb.h>

#include <unistd.h>

#include <set>

namespace orvessa {

std::optional<ShareableContent> ShareableContent::current(std::string* error) {
    auto connection = XConnection::open(error);
    if (!connection) return std::nullopt;
    XAtoms atoms(connection->get());
    return current(connection->get(), connection->root(), atoms, error);
}

std::optional<ShareableContent> ShareableContent::current(xcb_connection_t* c, std::uint32_t root, XAtoms& atoms,
                                                          std::string* error) {
    auto displays = X11DisplayList::query(c, root, error);
    if (!displays) return std::nullopt;
    ShareableContent content;
    content.windows = WindowList::current(c, root, atoms, AppIdentity::shared(), CoordinateSpaces(*displays), false);
    if (xcb_connection_has_error(c)) {
        if (error) *error = xErrorText(nullptr);
        return std::nullopt;
    }
    content.displays = std::move(displays->displays);
    content.applications.push_back(
        {AppIdentity::ownApplicationID, ::getpid(), AppIdentity::ownApplicationName, true});
    std::set<std::pair<std::string, pid_t>> seen;
    for (const auto& window : content.windows) {
        if (window.isOwn || window.ownerApplicationID.empty()) continue;
        if (seen.insert({window.ownerApplicationID, window.ownerPID}).second)
            content.applications.push_back({window.ownerApplicationID, window.ownerPID, window.ownerName, false});
    }
    return content;
}

} // namespace orvessa
