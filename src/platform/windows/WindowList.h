#pragma once
// The windows of the desktop, front to back, as the window-list queries of the system see them:
// managed clients (EWMH) and override-redirect windows (off screen while unmapped), each with bounds
// in global points, layer, owner and title.
#include "AppIdentity.h"

#include "platform/display/Rects.h"

#include <sys/types.h>

#include <cstdint>
#include <string>
#include <vector>

struct xcb_connection_t;

namespace orvessa {

class CoordinateSpaces;
class XAtoms;

using WindowID = std::uint32_t;

// An application with windows on the desktop: one process of one desktop-file id.
struct RunningApplication {
    std::string bundleIdentifier; // the desktop-file id (empty: none); ours is AppIdentity::ownApplicationID
    pid_t processID = 0;
    std::string applicationName;
    bool isOwn = false;
    bool operator==(const RunningApplication&) const = default;
};

struct WindowInfo {
    WindowID windowID = 0;     // the client window's XID
    WindowID frameID = 0;      // the root child that holds it (the window manager's frame, or itself)
    RectG bounds;              // with the window manager's frame, without client-side shadows
    int layer = 0;             // 0 for normal application windows
    pid_t ownerPID = 0;
    std::string ownerApplicationID;
    std::string ownerName;
    std::string title;         // empty when the window has none
    bool hasTitle = false;
    bool isOnScreen = false;
    bool isOwn = false;
};

class WindowList {
public:
    // Every window, front to back; only those on screen when `onScreenOnly`.
    static std::vector<WindowInfo> current(xcb_connection_t* c, std::uint32_t root, XAtoms& atoms,
                                           const AppIdentity& identity, const CoordinateSpaces& spaces,
                                           bool onScreenOnly);
    // The client window inside a root child: the child itself when it carries WM_STATE or is
    // override-redirect, else the first descendant with WM_STATE; 0 when there is none.
    static WindowID clientOf(xcb_connection_t* c, XAtoms& atoms, WindowID rootChild, bool overrideRedirect);
    // The layer of a window from its _NET_WM_WINDOW_TYPE and _NET_WM_STATE atoms.
    static int layerOf(XAtoms& atoms, const std::vector<std::uint32_t>& types, const std::vector<std::uint32_t>& states,
                       bool overrideRedirect);
};

} // namespace orvessa
