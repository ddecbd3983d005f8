#pragma once
// What both ends of the loopback camera link share besides the wire format: the address, the
// port and the log.
#include <cstdint>
#include <optional>
#include <string_view>

namespace orvessa {

class Log;

inline constexpr std::uint16_t defaultCameraLinkPort = 47211;
inline constexpr const char* cameraLinkAddress = "127.0.0.1";

// A decimal port 1–65535 (digits only), else nothing.
std::optional<std::uint16_t> parseCameraLinkPort(std::string_view text);
// ORVESSA_CAMERA_LINK_PORT, read once per process; unset gives 47211, an unusable value gives 47211
// and one warning line.
std::uint16_t cameraLinkPort();

// Sends each small request or reply at once (the link's messages are a byte or a frame).
void setTCPNoDelay(int fd);

// The link's log: subsystem "com.tevandel.Orvessa", category "VirtualCameraSharedMemory".
const Log& virtualCameraLog();

} // namespace orvessa
