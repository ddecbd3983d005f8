#pragma once
// What the camera helper's tests share: the scripted replies of a frame server and a reading of
// what a sink received.
#include "camera_link/ScriptedServer.h"
#include "platform/camera_device/FrameSink.h"

#include <chrono>
#include <string>
#include <vector>

namespace orvessa::test {

// One frame interval at 30 frames a second.
inline constexpr auto tick30 = std::chrono::nanoseconds(1'000'000'000 / 30);

// Raw 8×4 frames whose every byte is their frame number (mod 256).
inline ScriptedServer::Reply rawFrameReply(std::uint64_t frameCount, std::uint32_t frameRate = 30) {
    ScriptedServer::Reply reply{bytesOf(rawHeader(8, 4, 32, frameCount, frameRate))};
    reply.bytes.resize(reply.bytes.size() + 128, static_cast<std::uint8_t>(frameCount));
    return reply;
}

// "Nothing new" (no payload, not cleared) and "serving nothing" (cleared).
inline ScriptedServer::Reply emptyReply(bool cleared) {
    VirtualCameraWireHeader header;
    header.reserved = static_cast<std::uint32_t>(cleared ? VirtualCameraFrameKind::cleared : VirtualCameraFrameKind::ordinary);
    return {bytesOf(header)};
}

// Each picture as "B" (black) or "F" and its first byte: "B F1 F1".
inline std::string describePictures(const std::vector<MemorySink::Picture>& pictures, std::size_t from = 0) {
    std::string text;
    for (std::size_t i = from; i < pictures.size(); ++i) {
        if (!text.empty()) text += ' ';
        if (pictures[i].picture) {
            text += 'F';
            text += std::to_string(pictures[i].picture->baseAddress()[0]);
        } else {
            text += 'B';
        }
    }
    return text;
}

} // namespace orvessa::test
