#pragma once
// A colour as the application holds it: sRGB components in 0…1, alpha included. Widgets convert it
// to a QColor at their edge (ColorQt.h); the defaults store archives it as an ArchivedColor.
#include <cstdint>
#include <string_view>

namespace orvessa {

struct ArchivedColor;

struct Color {
    double red = 0, green = 0, blue = 0, alpha = 1;

    bool operator==(const Color&) const = default;

    // From 8-bit components, each divided by 255.
    static constexpr Color fromRGB255(int red, int green, int blue, int alpha = 255) {
        return {red / 255.0, green / 255.0, blue / 255.0, alpha / 255.0};
    }

    // From hexadecimal text: characters that are neither letters nor digits are trimmed from both
    // ends; 3 digits RGB (each doubled), 6 digits RRGGBB, 8 digits AARRGGBB. The digits are read as
    // one number (an optional 0x prefix; reading stops at the first non-hex character) and laid out
    // by the length of the trimmed text, so any other length gives opaque black. Never fails.
    static Color fromHex(std::string_view text);

    ArchivedColor archived() const;
    static Color fromArchived(const ArchivedColor& archived);
};

// WCAG 2 relative luminance of the colour's sRGB components (alpha ignored): 0 for black, 1 for white.
double relativeLuminance(const Color& color);
// WCAG 2 contrast ratio of two opaque colours, from 1 (the same) to 21 (black and white).
double contrastRatio(const Color& a, const Color& b);
// Text and symbols drawn on `fill`: white while white reaches a contrast of 4.5:1 with it, else
// black, which then always does.
Color readableColorOn(const Color& fill);

} // namespace orvessa
