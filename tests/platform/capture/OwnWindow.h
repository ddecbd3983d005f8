#pragma once
// Windows of the test process itself, so of "our own" application: mapped on a connection of their
// own, override-redirect like the frame overlay and the toolbar.
#include <xcb/shape.h>
#include <xcb/xcb.h>

#include <cstdint>
#include <cstdlib>
#include <vector>

namespace orvessa::test {

// Filled with one colour.
class OwnWindow {
public:
    OwnWindow(int x, int y, int width, int height, std::uint32_t rgb) : c_(xcb_connect(nullptr, nullptr)) {
        xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(c_)).data;
        window_ = xcb_generate_id(c_);
        const std::uint32_t values[] = {rgb, 1};
        xcb_create_window(c_, XCB_COPY_FROM_PARENT, window_, screen->root, static_cast<std::int16_t>(x),
                          static_cast<std::int16_t>(y), static_cast<std::uint16_t>(width),
                          static_cast<std::uint16_t>(height), 0, XCB_WINDOW_CLASS_INPUT_OUTPUT, screen->root_visual,
                          XCB_CW_BACK_PIXEL | XCB_CW_OVERRIDE_REDIRECT, values);
        xcb_map_window(c_, window_);
        std::free(xcb_get_input_focus_reply(c_, xcb_get_input_focus(c_), nullptr));
    }
    ~OwnWindow() { xcb_disconnect(c_); }
    OwnWindow(const OwnWindow&) = delete;
    OwnWindow& operator=(const OwnWindow&) = delete;
    std::uint32_t window() const { return window_; }
    // Cuts the window to `rects` (its own coordinates), as the frame's windows are cut to what they
    // paint without a compositing manager.
    void setShape(const std::vector<xcb_rectangle_t>& rects) {
        xcb_shape_rectangles(c_, XCB_SHAPE_SO_SET, XCB_SHAPE_SK_BOUNDING, XCB_CLIP_ORDERING_UNSORTED, window_, 0, 0,
                             static_cast<std::uint32_t>(rects.size()), rects.data());
        std::free(xcb_get_input_focus_reply(c_, xcb_get_input_focus(c_), nullptr));
    }

private:
    xcb_connection_t* c_;
    std::uint32_t window_;
};

// A window of ours with alpha, as our dialogs are: an opaque card of one colour with a clear margin
// of `margin` pixels around it, its corners cut off by the window's shape (square corners of
// `corner` pixels, standing in for rounded ones).
class OwnAlphaWindow {
public:
    OwnAlphaWindow(int x, int y, int width, int height, std::uint32_t rgb, int margin = 4, int corner = 8)
        : c_(xcb_connect(nullptr, nullptr)) {
        xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(c_)).data;
        xcb_visualid_t visual = 0;
        for (auto depth = xcb_screen_allowed_depths_iterator(screen); depth.rem && !visual; xcb_depth_next(&depth))
            if (depth.data->depth == 32)
                for (auto v = xcb_depth_visuals_iterator(depth.data); v.rem && !visual; xcb_visualtype_next(&v))
                    if (v.data->_class == XCB_VISUAL_CLASS_TRUE_COLOR) visual = v.data->visual_id;
        const auto w = static_cast<std::uint16_t>(width), h = static_cast<std::uint16_t>(height);
        const xcb_colormap_t colormap = xcb_generate_id(c_);
        xcb_create_colormap(c_, XCB_COLORMAP_ALLOC_NONE, colormap, screen->root, visual);
        // The picture is the window's background, so that the server paints it again when asked.
        window_ = xcb_generate_id(c_);
        const xcb_pixmap_t picture = xcb_generate_id(c_);
        xcb_create_pixmap(c_, 32, picture, screen->root, w, h);
        const xcb_gcontext_t gc = xcb_generate_id(c_);
        xcb_create_gc(c_, gc, picture, 0, nullptr);
        std::vector<std::uint32_t> pixels(std::size_t(width) * height, 0);
        for (int j = margin; j < height - margin; ++j)
            for (int i = margin; i < width - margin; ++i) pixels[std::size_t(j) * width + i] = 0xFF000000u | rgb;
        for (int j = 0; j < height; ++j) // row by row: a request has a size limit
            xcb_put_image(c_, XCB_IMAGE_FORMAT_Z_PIXMAP, picture, gc, w, 1, 0, static_cast<std::int16_t>(j), 0, 32,
                          std::uint32_t(width) * 4, reinterpret_cast<const std::uint8_t*>(pixels.data() + std::size_t(j) * width));
        const std::uint32_t values[] = {picture, 0, 1, colormap};
        xcb_create_window(c_, 32, window_, screen->root, static_cast<std::int16_t>(x), static_cast<std::int16_t>(y), w, h, 0,
                          XCB_WINDOW_CLASS_INPUT_OUTPUT, visual,
                          XCB_CW_BACK_PIXMAP | XCB_CW_BORDER_PIXEL | XCB_CW_OVERRIDE_REDIRECT | XCB_CW_COLORMAP, values);
        const auto k = static_cast<std::int16_t>(corner);
        const xcb_rectangle_t shape[] = {{k, 0, static_cast<std::uint16_t>(width - 2 * corner), h},
                                         {0, k, w, static_cast<std::uint16_t>(height - 2 * corner)}};
        xcb_shape_rectangles(c_, XCB_SHAPE_SO_SET, XCB_SHAPE_SK_BOUNDING, XCB_CLIP_ORDERING_UNSORTED, window_, 0, 0, 2, shape);
        xcb_map_window(c_, window_);
        std::free(xcb_get_input_focus_reply(c_, xcb_get_input_focus(c_), nullptr));
    }
    ~OwnAlphaWindow() { xcb_disconnect(c_); }
    OwnAlphaWindow(const OwnAlphaWindow&) = delete;
    OwnAlphaWindow& operator=(const OwnAlphaWindow&) = delete;
    std::uint32_t window() const { return window_; }

private:
    xcb_connection_t* c_;
    std::uint32_t window_;
};

} // namespace orvessa::test
