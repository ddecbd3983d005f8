// The test X server itself: a window mapped by a separate client process is on screen with the
// pixels it drew, and repaints show up.
#include "support/Process.h"
#include "support/XServer.h"

#include <gtest/gtest.h>
#include <xcb/xcb.h>

#include <cstdlib>
#include <memory>

using namespace orvessa::test;

namespace {
struct Connection {
    xcb_connection_t* c = xcb_connect(nullptr, nullptr);
    ~Connection() { xcb_disconnect(c); }
    xcb_window_t root() const { return xcb_setup_roots_iterator(xcb_get_setup(c)).data->root; }
};

// Every pixel of the root in the window's on-screen area, as 0xRRGGBB.
std::vector<std::uint32_t> pixelsOf(Connection& x, xcb_window_t window, int width, int height) {
    auto* where = xcb_translate_coordinates_reply(x.c, xcb_translate_coordinates(x.c, window, x.root(), 0, 0), nullptr);
    EXPECT_TRUE(where);
    if (!where) return {};
    auto* image = xcb_get_image_reply(
        x.c, xcb_get_image(x.c, XCB_IMAGE_FORMAT_Z_PIXMAP, x.root(), where->dst_x, where->dst_y, width, height, ~0u), nullptr);
    free(where);
    std::vector<std::uint32_t> pixels;
    if (!image) return pixels;
    const auto* data = reinterpret_cast<const std::uint32_t*>(xcb_get_image_data(image));
    pixels.assign(data, data + width * height);
    for (auto& p : pixels) p &= 0xFFFFFF;
    free(image);
    return pixels;
}
} // namespace

TEST(XServer, WindowOfAnotherClientShowsItsPixels) {
    Process client({toolPath("x_client"), "200", "100", "300", "200", "ff0000"});
    ASSERT_TRUE(client.waitForOutput("ready 0x", std::chrono::seconds(10))) << client.err() << " running=" << client.running() << " out=" << client.out();
    const auto window = static_cast<xcb_window_t>(std::strtoul(client.out().c_str() + 6, nullptr, 16));
    Connection x;
    ASSERT_FALSE(xcb_connection_has_error(x.c));
    for (auto p : pixelsOf(x, window, 200, 100)) ASSERT_EQ(p, 0xFF0000u);

    client.write("color 00ff00\n");
    ASSERT_TRUE(client.waitForOutput("painted", std::chrono::seconds(5)));
    for (auto p : pixelsOf(x, window, 200, 100)) ASSERT_EQ(p, 0x00FF00u);

    // The window manager manages it: openbox is running and has reparented the window.
    auto* tree = xcb_query_tree_reply(x.c, xcb_query_tree(x.c, window), nullptr);
    ASSERT_TRUE(tree);
    EXPECT_NE(tree->parent, x.root());
    free(tree);
    client.write("quit\n");
    EXPECT_EQ(client.wait(std::chrono::seconds(5)), 0);
}
