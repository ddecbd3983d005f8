#include "NalUnits.h"

namespace orvessa::nal {

std::optional<UnitView> LengthPrefixedUnits::next() {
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
    UnitView unit{offset_, payload_.subspan(offset_ + 4, length)};
    offset_ += 4 + length;
    return unit;
}

std::optional<std::vector<Bytes>> splitLengthPrefixed(Bytes data) {
    std::vector<Bytes> units;
    LengthPrefixedUnits walk(data);
    while (const auto unit = walk.next()) units.push_back(unit->bytes);
    if (walk.offset() != data.size()) return std::nullopt;
    return units;
}

std::vector<Bytes> splitAnnexB(Bytes data) {
    std::vector<Bytes> units;
    const std::size_t n = data.size();
    std::size_t i = 0;
    std::optional<std::size_t> unitStart;
    while (i + 3 <= n) {
        if (data[i] == 0 && data[i + 1] == 0 && data[i + 2] == 1) {
            if (unitStart) {
                // A 4-byte start code leaves one zero behind the previous unit: it is not part of it.
                std::size_t end = i;
                while (end > *unitStart && data[end - 1] == 0) --end;
                units.push_back(data.subspan(*unitStart, end - *unitStart));
            }
            i += 3;
            unitStart = i;
        } else {
            ++i;
        }
    }
    if (unitStart && *unitStart < n) units.push_back(data.subspan(*unitStart));
    return units;
}

void appendLengthPrefixed(std::vector<std::uint8_t>& out, Bytes unit) {
    const auto size = static_cast<std::uint32_t>(unit.size());
    out.push_back(static_cast<std::uint8_t>(size >> 24));
    out.push_back(static_cast<std::uint8_t>(size >> 16));
    out.push_back(static_cast<std::uint8_t>(size >> 8));
    out.push_back(static_cast<std::uint8_t>(size));
    out.insert(out.end(), unit.begin(), unit.end());
}

std::vector<std::uint8_t> annexBToLengthPrefixed(Bytes data) {
    std::vector<std::uint8_t> out;
    out.reserve(data.size() + 16);
    for (const auto& unit : splitAnnexB(data))
        if (!unit.empty()) appendLengthPrefixed(out, unit);
    return out;
}

int unitType(VideoCodec codec, Bytes unit) {
    if (unit.empty()) return -1;
    return codec == VideoCodec::hevc ? (unit[0] >> 1) & 0x3F : unit[0] & 0x1F;
}

bool isParameterSet(VideoCodec codec, int type) {
    return codec == VideoCodec::hevc ? (type >= 32 && type <= 34) : (type == 7 || type == 8);
}

bool isAccessUnitDelimiter(VideoCodec codec, int type) { return type == (codec == VideoCodec::hevc ? 35 : 9); }

} // namespace orvessa::nal
