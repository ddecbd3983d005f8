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

// The units of a stream where each unit is preceded by its size as a 4-byte big-endian number;
// nothing when a length runs past the end.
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
