#pragma once
// NAL units of HEVC and H.264 streams: walking 4-byte length-prefixed units and Annex-B start-code
// streams, converting between the two, and reading a unit's type.
#include "VideoFormat.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

namespace orvessa::nal {

using Bytes = std::span<const std::uint8_t>;

// One unit inside a payload: where its length prefix starts, and its bytes (prefix not included).
struct UnitView {
    std::size_t offset = 0;
    Bytes bytes;
};

// Walks units that are each preceded by their size as a 4-byte big-endian number; stops for good at
// the end, at a length of 0 or at a unit that would run past the end.
class LengthPrefixedUnits {
public:
    explicit LengthPrefixedUnits(Bytes payload) : payload_(payload) {}
    std::optional<UnitView> next();
    // Where the next unit's prefix starts; once done, where the walk stopped.
    std::size_t offset() const { return offset_; }

private:
    Bytes payload_;
    std::size_t offset_ = 0;
    bool done_ = false;
};

// Every unit of a length-prefixed stream; nothing unless the walk reaches the end exactly.
std::optional<std::vector<Bytes>> splitLengthPrefixed(Bytes data);
// The units between start codes (00 00 01 or 00 00 00 01); bytes before the first code are skipped.
std::vector<Bytes> splitAnnexB(Bytes data);
// Appends `unit` with its 4-byte big-endian size in front.
void appendLengthPrefixed(std::vector<std::uint8_t>& out, Bytes unit);
std::vector<std::uint8_t> annexBToLengthPrefixed(Bytes data);

// The unit's type: bits 1–6 of the first byte for HEVC, bits 0–4 for H.264; -1 for an empty unit.
int unitType(VideoCodec codec, Bytes unit);
bool isParameterSet(VideoCodec codec, int type); // HEVC 32, 33, 34; H.264 7, 8
bool isAccessUnitDelimiter(VideoCodec codec, int type); // HEVC 35; H.264 9

} // namespace orvessa::nal
