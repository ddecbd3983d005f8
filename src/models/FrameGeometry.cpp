#include "FrameGeometry.h"

#include <algorithm>
#include <charconv>

namespace orvessa {
namespace {
constexpr double fallbackCustomSide = 500;
constexpr double minimumFrameSide = 50;
} // namespace

std::optional<std::int64_t> parseCustomSide(std::string_view text) {
    std::string digits;
    if (!text.empty() && (text.front() == '+' || text.front() == '-')) {
        if (text.front() == '-') digits = "-";
        text.remove_prefix(1);
    }
    if (text.empty() || !std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; }))
        return std::nullopt;
    digits.append(text);
    std::int64_t value = 0;
    const char* end = digits.data() + digits.size();
    auto [ptr, ec] = std::from_chars(digits.data(), end, value);
    if (ec != std::errc() || ptr != end) return std::nullopt;
    return value;
}

AspectRatio customSizeRatio(std::int64_t width, std::int64_t height) {
    const std::string id = "Custom (" + std::to_string(width) + "px \u00D7 " + std::to_string(height) + "px)";
    return {id, id, width, height, false};
}

AspectRatio effectiveAspectRatio(const AspectRatio& selected, bool useCustomSize, std::string_view customWidth,
                                 std::string_view customHeight) {
    if (!useCustomSize) return selected;
    const auto width = parseCustomSide(customWidth), height = parseCustomSide(customHeight);
    if (!width || !height || *width <= 0 || *height <= 0) return selected;
    return customSizeRatio(*width, *height);
}

bool isCustomSizeRatio(const AspectRatio& ratio) {
    return ratio.id == "Custom" || ratio.id == customSizeRatio(ratio.width, ratio.height).id;
}

RectL defaultFrameRect(const AspectRatio& ratio, SizeD display) {
    const double W = display.width, H = display.height;
    if (ratio.isFullScreen) return RectL(0, 0, W, H);
    if (isCustomSizeRatio(ratio)) {
        double w = static_cast<double>(ratio.width), h = static_cast<double>(ratio.height);
        if (!(w > 0) || !(h > 0)) {
            w = std::min(fallbackCustomSide, W);
            h = std::min(fallbackCustomSide, H);
        }
        return RectL((W - w) * 0.5, (H - h) * 0.5, w, h);
    }
    const double r = static_cast<double>(ratio.width) / static_cast<double>(ratio.height);
    if (r > W / H) return RectL(0, (H - W / r) * 0.5, W, W / r);
    return RectL((W - r * H) * 0.5, 0, r * H, H);
}

RectL calculateFrameRect(const std::optional<RectL>& placed, const AspectRatio& ratio, const RectL& displayBounds) {
    if (placed) return *placed;
    return defaultFrameRect(ratio, {displayBounds.width, displayBounds.height});
}

RectL clampRectToDisplayBounds(const RectL& rect, const RectL& displayBounds) {
    const double W = displayBounds.width, H = displayBounds.height;
    const double x = std::max(std::min(rect.x, W - rect.width), 0.0);
    const double y = std::max(std::min(rect.y, H - rect.height), 0.0);
    return RectL(x, y, std::max(std::min(rect.width, W - x), minimumFrameSide),
                 std::max(std::min(rect.height, H - y), minimumFrameSide));
}

} // namespace orvessa
