#pragma once
// Compressed-video formats of the camera link: the codec types and a format description that
// carries the parameter sets (VPS/SPS/PPS for HEVC, SPS/PPS for H.264) of one stream.
#include <cstddef>
#include <cstdint>
#include <vector>

namespace orvessa {

enum class VideoCodec : std::uint32_t {
    hevc = 0x68766331, // 'hvc1'
    h264 = 0x61766331, // 'avc1'
};

class FormatDescription {
public:
    FormatDescription(VideoCodec codec, int width, int height, std::vector<std::vector<std::uint8_t>> parameterSets)
        : codec_(codec), width_(width), height_(height), parameterSets_(std::move(parameterSets)) {}

    VideoCodec codec() const { return codec_; }
    int width() const { return width_; }
    int height() const { return height_; }
    std::size_t parameterSetCount() const { return parameterSets_.size(); }
    // The set at `index` in stream order; nothing past the end.
    const std::vector<std::uint8_t>* parameterSetAtIndex(std::size_t index) const {
        return index < parameterSets_.size() ? &parameterSets_[index] : nullptr;
    }
    bool operator==(const FormatDescription&) const = default;

private:
    VideoCodec codec_;
    int width_, height_;
    std::vector<std::vector<std::uint8_t>> parameterSets_;
};

} // namespace orvessa
