#pragma once
// The X server of an x11 or e2e test executable: its own Xvfb on a free display number, with
// openbox as window manager, and a private XDG_RUNTIME_DIR. DISPLAY points at it while it runs.
#include "support/Process.h"
#include "support/TempDir.h"

#include <memory>
#include <string>
#include <vector>

namespace orvessa::test {

class XServer {
public:
    // Starts Xvfb (`screen`, 3840 x 1080 at 24 bits unless given) and, when asked, openbox; throws
    // when either fails.
    explicit XServer(bool windowManager = true, const std::string& screen = "3840x1080x24");
    ~XServer();

    const std::string& display() const { return display_; }
    // The server of this executable (started by the test main).
    static XServer& current();

private:
    std::unique_ptr<TempDir> runtimeDir_;
    std::unique_ptr<Process> xvfb_;
    std::unique_ptr<Process> openbox_;
    std::string display_;
};

// Runs xrandr with `args` on the current server; its exit status (-1 when it hangs).
int xrandr(std::vector<std::string> args);

} // namespace orvessa::test
