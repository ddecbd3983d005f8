#include "Color.h"

#include "platform/foundation/DefaultsStore.h"

#include <QChar>
#include <QList>
#include <QString>

#include <algorithm>
#include <cmath>
#include <string>
#include <string_view>

namespace orvessa {
namespace {

bool isAlphanumeric(char32_t c) { return QChar::isLetterOrNumber(c) || QChar::isMark(c); }

int hexDigit(char32_t c) {
    if (c >= '0' && c <= '9') return int(c - '0');
    if (c >= 'a' && c <= 'f') return int(c - 'a' + 10);
    if (c >= 'A' && c <= 'F') return int(c - 'A' + 10);
    return -1;
}

// An unsigned hexadecimal number at the start of `digits`, after an optional 0x; 0 when none.
std::uint64_t scanHex(std::u32string_view digits) {
    std::size_t i = 0;
    if (digits.size() >= 3 && digits[0] == '0' && (digits[1] == 'x' || digits[1] == 'X') && hexDigit(digits[2]) >= 0)
        i = 2;
    std::uint64_t value = 0;
    for (; i < digits.size(); ++i) {
        const int digit = hexDigit(digits[i]);
        if (digit < 0) break;
        // More than 16 digits saturate, as a scanner reading into 64 bits does.
        if (value > (UINT64_MAX >> 4)) return UINT64_MAX;
        value = (value << 4) | std::uint64_t(digit);
    }
    return value;
}

} // namespace

Color Color::fromHex(std::string_view text) {
    const auto ucs4 = QString::fromUtf8(text.data(), qsizetype(text.size())).toUcs4();
    const std::u32string all(ucs4.begin(), ucs4.end());
    std::size_t begin = 0, end = all.size();
    while (begin < end && !isAlphanumeric(all[begin])) ++begin;
    while (end > begin && !isAlphanumeric(all[end - 1])) --end;
    const std::u32string_view trimmed = std::u32string_view(all).substr(begin, end - begin);
    const std::uint64_t value = scanHex(trimmed);

    std::uint64_t a = 255, r = 0, g = 0, b = 0;
    switch (trimmed.size()) {
    case 3:
        r = (value / 256) * 17, g = ((value % 256) / 16) * 17, b = (value % 16) * 17;
        break;
    case 6:
        r = value / 65536, g = (value / 256) % 256, b = value % 256;
        break;
    case 8:
        a = value / 16777216, r = (value / 65536) % 256, g = (value / 256) % 256, b = value % 256;
        break;
    default:
        break;
    }
    return {r / 255.0, g / 255.0, b / 255.0, a / 255.0};
}

ArchivedColor Color::archived() const { return {red, green, blue, alpha}; }

Color Color::fromArchived(const ArchivedColor& archived) { return {archived.r, archived.g, archived.b, archived.a}; }

double relativeLuminance(const Color& color) {
    auto linear = [](double channel) {
        channel = std::clamp(channel, 0.0, 1.0);
        return channel <= 0.04045 ? channel / 12.92 : std::pow((channel + 0.055) / 1.055, 2.4);
    };
    return 0.2126 * linear(color.red) + 0.7152 * linear(color.green) + 0.0722 * linear(color.blue);
}

double contrastRatio(const Color& a, const Color& b) {
    const double la = relativeLuminance(a), lb = relativeLuminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

Color readableColorOn(const Color& fill) {
    constexpr Color white{1, 1, 1, 1}, black{0, 0, 0, 1};
    return contrastRatio(white, fill) >= 4.5 ? white : black;
}

} // namespace orvessa
