#pragma once
// What the X server shows: where a window's content lies on the root, and the pixels of an area.
#include "platform/display/Rects.h"
#include "platform/video/PixelBuffer.h"

#include <cstdint>
#include <string>

struct xcb_connection_t;

namespace orvessa::test {

// A window's content area in root pixels.
PixelRect clientArea(xcb_connection_t* connection, std::uint32_t root, std::uint32_t window);
// What a window or the root shows in an area of it, as opaque BGRA; nothing when the server refuses.
PixelBufferRef grab(xcb_connection_t* connection, std::uint32_t drawable, const PixelRect& area);
// Where a child of the root, or the child of the root that holds a window (a window manager's
// frame around its client), lies in the stacking order, 0 at the bottom; the number of children
// when it is none of them.
int stackingPlace(xcb_connection_t* connection, std::uint32_t root, std::uint32_t window);
// Where a window lies and how high it is stacked, for a failure message: "x,y WxH, stacked N of M",
// after "(not viewable) " when it is not on the screen.
std::string placement(xcb_connection_t* connection, std::uint32_t root, std::uint32_t window);
// How closely the top-left `width` × `height` of a window shows `expected` (PSNR in dB); 0 when the
// server refuses the read.
double shownPsnr(xcb_connection_t* connection, std::uint32_t window, const PixelBuffer& expected, int width, int height);

} // namespace orvessa::test
