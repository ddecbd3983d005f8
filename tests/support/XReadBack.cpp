#include "XReadBack.h"
#include "VideoCheck.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <xcb/xcb.h>

namespace orvessa::test {

PixelRect clientArea(xcb_connection_t* c, std::uint32_t root, std::uint32_t window) {
    auto* at = xcb_translate_coordinates_reply(c, xcb_translate_coordinates(c, window, root, 0, 0), nullptr);
    auto* size = xcb_get_geometry_reply(c, xcb_get_geometry(c, window), nullptr);
    PixelRect r;
    if (at && size) r = {at->dst_x, at->dst_y, size->width, size->height};
    std::free(at);
    std::free(size);
    return r;
}

PixelBufferRef grab(xcb_connection_t* c, std::uint32_t drawable, const PixelRect& r) {
    auto* image = xcb_get_image_reply(c, xcb_get_image(c, XCB_IMAGE_FORMAT_Z_PIXMAP, drawable, std::int16_t(r.x), std::int16_t(r.y),
                                                       std::uint16_t(r.width), std::uint16_t(r.height), ~0u), nullptr);
    if (!image) return nullptr;
    auto picture = PixelBuffer::create(r.width, r.height, PixelFormat::bgra);
    const auto* data = xcb_get_image_data(image);
    for (int y = 0; y < r.height; ++y) {
        auto* row = picture->baseAddress() + std::size_t(y) * picture->bytesPerRow();
        std::memcpy(row, data + std::size_t(y) * r.width * 4, std::size_t(r.width) * 4);
        for (int i = 0; i < r.width; ++i) row[4 * i + 3] = 255;
    }
    std::free(image);
    return picture;
}

int stackingPlace(xcb_connection_t* c, std::uint32_t root, std::uint32_t window) {
    // A client of a reparenting window manager: its frame is the root's child.
    for (int depth = 0; depth < 8; ++depth) {
        auto* up = xcb_query_tree_reply(c, xcb_query_tree(c, window), nullptr);
        const std::uint32_t parent = up ? up->parent : root;
        std::free(up);
        if (parent == root || parent == XCB_WINDOW_NONE) break;
        window = parent;
    }
    auto* tree = xcb_query_tree_reply(c, xcb_query_tree(c, root), nullptr);
    if (!tree) return 0;
    const xcb_window_t* children = xcb_query_tree_children(tree);
    const int found = int(std::find(children, children + xcb_query_tree_children_length(tree), window) - children);
    std::free(tree);
    return found;
}

std::string placement(xcb_connection_t* c, std::uint32_t root, std::uint32_t window) {
    const PixelRect area = clientArea(c, root, window);
    auto* tree = xcb_query_tree_reply(c, xcb_query_tree(c, root), nullptr);
    const int count = tree ? xcb_query_tree_children_length(tree) : 0;
    std::free(tree);
    auto* attributes = xcb_get_window_attributes_reply(c, xcb_get_window_attributes(c, window), nullptr);
    const bool viewable = attributes && attributes->map_state == XCB_MAP_STATE_VIEWABLE;
    std::free(attributes);
    return std::string(viewable ? "" : "(not viewable) ") + std::to_string(area.x) + "," + std::to_string(area.y) + " " +
           std::to_string(area.width) + "x" + std::to_string(area.height) + ", stacked " +
           std::to_string(stackingPlace(c, root, window)) + " of " + std::to_string(count);
}

double shownPsnr(xcb_connection_t* c, std::uint32_t window, const PixelBuffer& expected, int width, int height) {
    const auto picture = grab(c, window, {0, 0, width, height});
    return picture ? psnr(*picture, expected, width, height) : 0;
}

} // namespace orvessa::test
