#pragma once
// A compositing manager (xcompmgr) on the test X server while it lives: started once the screen
// owner's selection is free and running once it holds it; stopped and gone (the selection free
// again) when dropped.
#include "support/Process.h"

#include <memory>

namespace orvessa::test {

class Compositor {
public:
    Compositor();
    ~Compositor();
    Compositor(const Compositor&) = delete;
    Compositor& operator=(const Compositor&) = delete;

    // Whether a compositing manager holds the selection of the default screen.
    static bool active();

private:
    std::unique_ptr<Process> process_;
};

} // namespace orvessa::test
