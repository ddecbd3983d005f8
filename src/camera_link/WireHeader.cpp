#include "WireHeader.h"

namespace orvessa {
namespace {
template <class T>
void put(std::uint8_t*& out, T value) {
    for (std::size_t i = 0; i < sizeof(T); ++i) *out++ = static_cast<std::uint8_t>(value >> (8 * i));
}

template <class T>
T get(const std::uint8_t*& in) {
    T value = 0;
    for (std::size_t i = 0; i < sizeof(T); ++i) value |= static_cast<T>(*in++) << (8 * i);
    return value;
}
} // namespace

VirtualCameraWireBytes encodeWireHeader(const VirtualCameraWireHeader& header) {
    VirtualCameraWireBytes bytes{};
    std::uint8_t* out = bytes.data();
    put(out, header.magic);
    put(out, header.version);
    put(out, header.width);
    put(out, header.height);
    put(out, header.bytesPerRow);
    put(out, header.pixelFormat);
    put(out, header.frameRate);
    put(out, header.reserved);
    put(out, header.frameCount);
    put(out, header.payloadSize);
    put(out, header.timestamp);
    return bytes;
}

VirtualCameraWireHeader decodeWireHeader(const std::uint8_t* in) {
    VirtualCameraWireHeader header;
    header.magic = get<std::uint32_t>(in);
    header.version = get<std::uint32_t>(in);
    header.width = get<std::uint32_t>(in);
    header.height = get<std::uint32_t>(in);
    header.bytesPerRow = get<std::uint32_t>(in);
    header.pixelFormat = get<std::uint32_t>(in);
    header.frameRate = get<std::uint32_t>(in);
    header.reserved = get<std::uint32_t>(in);
    header.frameCount = get<std::uint64_t>(in);
    header.payloadSize = get<std::uint64_t>(in);
    header.timestamp = get<std::uint64_t>(in);
    return header;
}

VirtualCameraWireHeader placeholderWireHeader(bool hasEverPublished, std::uint64_t lastSentFrameCount) {
    VirtualCameraWireHeader header;
    header.width = 1920;
    header.height = 1080;
    header.bytesPerRow = 7680;
    header.pixelFormat = pixelFormatBGRA;
    header.frameRate = 30;
    header.reserved = static_cast<std::uint32_t>(hasEverPublished ? VirtualCameraFrameKind::cleared
                                                                  : VirtualCameraFrameKind::ordinary);
    header.frameCount = lastSentFrameCount;
    return header;
}

} // namespace orvessa
