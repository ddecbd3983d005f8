#include "CameraLink.h"

#include "platform/foundation/Log.h"

#include <cstdlib>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <string>

namespace orvessa {

std::optional<std::uint16_t> parseCameraLinkPort(std::string_view text) {
    if (text.empty()) return std::nullopt;
    unsigned long value = 0;
    for (const char c : text) {
        if (c < '0' || c > '9') return std::nullopt;
        value = value * 10 + static_cast<unsigned long>(c - '0');
        if (value > 65535) return std::nullopt;
    }
    if (value == 0) return std::nullopt;
    return static_cast<std::uint16_t>(value);
}

std::uint16_t cameraLinkPort() {
    static const std::uint16_t port = [] {
        const char* text = std::getenv("ORVESSA_CAMERA_LINK_PORT");
        if (!text) return defaultCameraLinkPort;
        if (const auto parsed = parseCameraLinkPort(text)) return *parsed;
        virtualCameraLog().error("ORVESSA_CAMERA_LINK_PORT is not a port from 1 to 65535 (\"%s\"); using %u",
                                 std::string(text).substr(0, 32), unsigned(defaultCameraLinkPort));
        return defaultCameraLinkPort;
    }();
    return port;
}

void setTCPNoDelay(int fd) {
    const int on = 1;
    ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
}

const Log& virtualCameraLog() {
    static const Log log("com.tevandel.Orvessa", "VirtualCameraSharedMemory");
    return log;
}

} // namespace orvessa
