#pragma once
// The camera link's 56-byte reply header: every field an unsigned little-endian integer, no
// padding. Encoded and decoded field by field, never copied as a struct.
#include <array>
#include <cstddef>
#include <cstdint>

namespace orvessa {

inline constexpr std::size_t virtualCameraWireHeaderSize = 56;
inline constexpr std::uint32_t virtualCameraMagic = 0x4F43414D;          // "OCAM"; wire bytes 4D 41 43 4F
inline constexpr std::uint32_t virtualCameraWireVersion = 5;
inline constexpr std::uint64_t virtualCameraMaxPayloadSize = 0x24000000; // larger announces no payload
inline constexpr std::uint8_t virtualCameraRequestFrame = 1;             // the one request byte answered

// Four-character codes of `pixelFormat`.
inline constexpr std::uint32_t pixelFormatHEVC = 0x68766331; // hvc1
inline constexpr std::uint32_t pixelFormatH264 = 0x61766331; // avc1
inline constexpr std::uint32_t pixelFormatBGRA = 0x42475241; // BGRA

// Values of `reserved`: the frame kind.
enum class VirtualCameraFrameKind : std::uint32_t { ordinary = 0, cleared = 1, keyframe = 2 };

struct VirtualCameraWireHeader {
    std::uint32_t magic = virtualCameraMagic;
    std::uint32_t version = virtualCameraWireVersion;
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    std::uint32_t bytesPerRow = 0; // raw frames only; 0 when encoded
    std::uint32_t pixelFormat = 0;
    std::uint32_t frameRate = 0;
    std::uint32_t reserved = 0;    // a VirtualCameraFrameKind
    std::uint64_t frameCount = 0;
    std::uint64_t payloadSize = 0;
    std::uint64_t timestamp = 0;   // host clock ticks when the frame was stored

    bool operator==(const VirtualCameraWireHeader&) const = default;
};

using VirtualCameraWireBytes = std::array<std::uint8_t, virtualCameraWireHeaderSize>;

// The 56 wire bytes of a header.
VirtualCameraWireBytes encodeWireHeader(const VirtualCameraWireHeader& header);
// The header held by 56 wire bytes (no check of its values).
VirtualCameraWireHeader decodeWireHeader(const std::uint8_t* bytes);
// The header sent when no frame is current: 1920×1080 BGRA at 30 fps, `reserved` 1 once any frame
// was stored, the frame count last sent on that connection, no payload.
VirtualCameraWireHeader placeholderWireHeader(bool hasEverPublished, std::uint64_t lastSentFrameCount);
// True when a payload of `payloadSize` bytes follows the header (1 to the limit).
constexpr bool announcesPayload(const VirtualCameraWireHeader& header) {
    return header.payloadSize != 0 && header.payloadSize <= virtualCameraMaxPayloadSize;
}
// True for hvc1 and avc1: the payload is length-prefixed NAL units.
constexpr bool isEncodedPixelFormat(std::uint32_t pixelFormat) {
    return pixelFormat == pixelFormatHEVC || pixelFormat == pixelFormatH264;
}

} // namespace orvessa
