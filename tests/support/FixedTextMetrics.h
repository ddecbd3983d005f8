#pragma once
// Text metrics for tests that need no fonts: 10 points per character (code point) and lines 1.2
// times the font size.
#include "models/Annotations.h"

namespace orvessa::test {

class FixedTextMetrics final : public TextMeasurer {
public:
    SizeD size(const std::string& text, const TextAttributes& attributes) const override {
        std::size_t characters = 0;
        for (unsigned char c : text) characters += (c & 0xC0) != 0x80;
        return {10.0 * double(characters), 1.2 * attributes.fontSize};
    }
};

} // namespace orvessa::test
