#pragma once
// The test X server's desktop as a setter leaves it while the object lives (xsetroot for a plain
// colour of the root, hsetroot for a published wallpaper pixmap); black again afterwards, with no
// wallpaper published, as the other tests expect it.
#include "support/Process.h"

#include <gtest/gtest.h>
#include <xcb/xcb.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace orvessa::test {

class DesktopBackground {
public:
    explicit DesktopBackground(std::vector<std::string> setter) { run(std::move(setter)); }
    ~DesktopBackground() {
        xcb_connection_t* c = xcb_connect(nullptr, nullptr);
        const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(c)).data->root;
        for (const char* name : {"_XROOTPMAP_ID", "ESETROOT_PMAP_ID"}) {
            auto* atom = xcb_intern_atom_reply(c, xcb_intern_atom(c, 1, std::uint16_t(std::strlen(name)), name), nullptr);
            if (atom && atom->atom != XCB_ATOM_NONE) xcb_delete_property(c, root, atom->atom);
            std::free(atom);
        }
        xcb_flush(c);
        xcb_disconnect(c);
        run({"xsetroot", "-solid", "#000000"});
    }
    DesktopBackground(const DesktopBackground&) = delete;
    DesktopBackground& operator=(const DesktopBackground&) = delete;

private:
    static void run(std::vector<std::string> command) {
        Process setter(std::move(command));
        EXPECT_EQ(setter.wait(std::chrono::seconds(10)), 0) << setter.err();
    }
};

} // namespace orvessa::test
