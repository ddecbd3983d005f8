#include "SystemColors.h"

namespace orvessa {

Color systemColor(SystemColor color, bool dark) {
    auto named = [dark](const char* light, const char* darkVariant) { return Color::fromHex(dark ? darkVariant : light); };
    switch (color) {
    case SystemColor::red: return named("#FF3B30", "#FF453A");
    case SystemColor::orange: return named("#FF9500", "#FF9F0A");
    case SystemColor::yellow: return named("#FFCC00", "#FFD60A");
    case SystemColor::green: return named("#34C759", "#30D158");
    case SystemColor::blue: return named("#007AFF", "#0A84FF");
    case SystemColor::purple: return named("#AF52DE", "#BF5AF2");
    case SystemColor::pink: return named("#FF2D55", "#FF375F");
    case SystemColor::brown: return named("#A2845E", "#AC8E68");
    case SystemColor::gray: return named("#8E8E93", "#98989D");
    case SystemColor::teal: return named("#30B0C7", "#40C8E0");
    case SystemColor::indigo: return named("#5856D6", "#5E5CE6");
    }
    return named("#FF3B30", "#FF453A");
}

} // namespace orvessa
