#pragma once
// Encoded link payloads: NAL units each preceded by its length as a 4-byte big-endian number.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

namespace orvessa {

// One unit inside a payload: where its length prefix starts, and its bytes (prefix not included).
struct NalUnitView {
    std::size_t offset = 0;
    std::span<const std::uint8_t> bytes;
};

// Walks the units of a payload in order; stops for good at the end, at a length prefix of 0 or at
// a unit that would run past the end.
class LengthPrefixedNalUnits {
public:
    explicit LengthPrefixedNalUnits(std::span<const std::uint8_t> payload) : payload_(payload) {}
    std::optional<NalUnitView> next();
    // Where the next unit's prefix starts; once done, where the walk stopped.
    std::size_t offset() const { return offset_; }

private:
    std::span<const std::uint8_t> payload_;
    std::size_t offset_ = 0;
    bool done_ = false;
};

// HEVC NAL unit type from a unit's first byte.
constexpr std::uint8_t hevcNalUnitType(std::uint8_t firstByte) { return (firstByte >> 1) & 0x3F; }
// H.264 NAL unit type from a unit's first byte.
constexpr std::uint8_t h264NalUnitType(std::uint8_t firstByte) { return firstByte & 0x1F; }
// True when `unit` is a parameter set of the codec (hvc1: VPS/SPS/PPS 32–34; avc1: SPS/PPS 7–8).
bool isParameterSetNalUnit(std::uint32_t codec, std::span<const std::uint8_t> unit);
// Appends `unit` with its 4-byte big-endian length prefix.
void appendLengthPrefixedNalUnit(std::vector<std::uint8_t>& out, std::span<const std::uint8_t> unit);

} // namespace orvessa
