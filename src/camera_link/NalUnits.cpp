#include "NalUnits.h"

#include "WireHeader.h"

namespace orvessa {

std::optional<NalUnitView> LengthPrefixedNalUnits::next() {
    if (done_ || payload_.size() - offset_ < 4) {
        done_ = true;
        return std::nullopt;
    }
    const std::uint8_t* p = payload_.data() + offset_;
    const std::size_t length = std::size_t(p[0]) << 24 | std::size_t(p[1]) << 16 | std::size_t(p[2]) << 8 | p[3];
    if (length == 0 || length > payload_.size() - offset_ - 4) {
        done_ = true;
        return std::nullopt;
    }
    NalUnitView unit{offset_, payload_.subspan(offset_ + 4, length)};
    offset_ += 4 + length;
    return unit;
}

bool isParameterSetNalUnit(std::uint32_t codec, std::span<const std::uint8_t> unit) {
    if (unit.empty()) return false;
    if (codec == pixelFormatHEVC) {
        const auto type = hevcNalUnitType(unit[0]);
        return type >= 32 && type <= 34;
    }
    if (codec == pixelFormatH264) {
        const auto type = h264NalUnitType(unit[0]);
        return type == 7 || type == 8;
    }
    return false;
}

void appendLengthPrefixedNalUnit(std::vector<std::uint8_t>& out, std::span<const std::uint8_t> unit) {
    const auto length = static_cast<std::uint32_t>(unit.size());
    out.push_back(static_cast<std::uint8_t>(length >> 24));
    out.push_back(static_cast<std::uint8_t>(length >> 16));
    out.push_back(static_cast<std::uint8_t>(length >> 8));
    out.push_back(static_cast<std::uint8_t>(length));
    out.insert(out.end(), unit.begin(), unit.end());
}

} // namespace orvessa
