#pragma once
// Whether this session lets us capture the screen and read and move other applications' windows.
// On X11 both come with the connection to the X server; under Wayland neither works.
#include <memory>

namespace orvessa {

// Whether this is a Wayland session (XDG_SESSION_TYPE or WAYLAND_DISPLAY say so): there the screen
// cannot be captured nor other windows followed, even through XWayland, which answers grabs with
// nothing of the other clients' windows in them.
bool isWaylandSession();

class PermissionProbe {
public:
    virtual ~PermissionProbe() = default;
    virtual bool accessibilityGranted() = 0;
    virtual bool screenCaptureGranted() = 0;

    // Accessibility while connected to the X server (DISPLAY); screen capture when the session is
    // not Wayland and a 1 x 1 grab of the root window succeeds. A lost connection is opened anew on
    // the next question. Main thread.
    static std::unique_ptr<PermissionProbe> x11();
};

} // namespace orvessa
