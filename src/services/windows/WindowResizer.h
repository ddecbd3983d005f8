#pragma once
// Moves and sizes the frontmost window of the frontmost other application to the frame, and prints
// what it found and did, line by line, to standard output. Main thread.
#include "platform/display/DisplayList.h"
#include "platform/display/Rects.h"
#include "platform/windows/WindowList.h"

#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace orvessa {

class ActiveWindow;
class PermissionProbe;

class WindowResizer {
public:
    struct Environment {
        ActiveWindow* windows = nullptr;   // none: no frontmost application is ever found
        PermissionProbe* permission = nullptr; // none: trusted
        // Asks the user for the accessibility permission with the reason given.
        std::function<void(const std::string& description)> requestPermission;
        std::function<void(const std::string& line)> print; // printLine when empty
        pid_t ownProcessID = 0;            // getpid() when 0
    };

    explicit WindowResizer(Environment environment);
    ~WindowResizer();
    // Over this X server, the X11 permission probe and the permission manager; made on first use.
    static WindowResizer& shared();

    // Sizes the target window's outer frame to `size` and, with a `position` (the frame's lower-left
    // corner in the coordinates of `display`, y up), first places it there. The result is printed
    // once the window manager's answer is read back.
    void resizeActiveWindow(SizeD size, std::optional<PointD> position, DisplayID display);

private:
    void resizeAndPositionWindow(WindowID window, SizeD size, std::optional<PointD> position, DisplayID display);
    void print(const std::string& line) const;
    bool isTrusted() const;
    void requestPermission() const;

    Environment env_;
    std::unique_ptr<ActiveWindow> ownWindows_;
    std::unique_ptr<PermissionProbe> ownPermission_;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

} // namespace orvessa
