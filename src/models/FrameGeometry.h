#pragma once
// Where the frame goes when nothing placed it: the largest rectangle of the ratio centred on its
// display, the whole display for "Full Screen", or the custom size centred. The session's capture
// rectangle and the frame view's default placement both come from here.
#include "AspectRatio.h"
#include "platform/display/Rects.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace orvessa {

// A custom side as typed: a whole decimal number with an optional leading "+" or "-", digits only,
// within 64 bits ("+640" reads, " 640", "12a" and "" do not).
std::optional<std::int64_t> parseCustomSide(std::string_view text);

// The custom size as a ratio; its id and name are both "Custom (1280px × 720px)" for 1280 x 720.
AspectRatio customSizeRatio(std::int64_t width, std::int64_t height);

// The ratio the frame has: the custom size when it is on and both sides read as numbers above 0,
// else the selected ratio.
AspectRatio effectiveAspectRatio(const AspectRatio& selected, bool useCustomSize, std::string_view customWidth,
                                 std::string_view customHeight);

// Whether the ratio is a custom size (the preset "Custom" or a customSizeRatio), by its id: a saved
// ratio merely named "Custom …" keeps its ratio.
bool isCustomSizeRatio(const AspectRatio& ratio);

// The default frame on a display of `display` points, in that display's local points (y up). A
// custom size keeps its size, centred, even when larger than the display; the preset "Custom"
// without a valid size gives 500 x 500, each side at most the display's.
RectL defaultFrameRect(const AspectRatio& ratio, SizeD display);

// The frame on a display with bounds (0, 0, W, H): the placed rectangle unchanged when there is
// one, else the default frame of the ratio.
RectL calculateFrameRect(const std::optional<RectL>& placed, const AspectRatio& ratio, const RectL& displayBounds);

// The rectangle pulled inside the display (bounds (0, 0, W, H)) and kept at least 50 x 50 points;
// the minimum is applied last, so it wins over the display's edge.
RectL clampRectToDisplayBounds(const RectL& rect, const RectL& displayBounds);

} // namespace orvessa
