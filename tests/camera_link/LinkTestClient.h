#pragma once
// A camera-link client for tests: connects to 127.0.0.1, sends request bytes and reads whole
// replies. It waits up to a minute for a reply, not the real client's 2 s: under ThreadSanitizer a
// busy machine can take more than ten seconds over a 1080p frame, and how fast the writer answers
// is the benchmark's business. Beside it, what link tests share.
#include "camera_link/WireHeader.h"
#include "platform/foundation/Log.h"

#include <cstdint>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace orvessa::test {

struct LinkReply {
    VirtualCameraWireBytes headerBytes{};
    VirtualCameraWireHeader header;
    std::vector<std::uint8_t> payload;
};

class LinkTestClient {
public:
    // `receiveBuffer` > 0 shrinks the socket's receive buffer (set before connecting).
    explicit LinkTestClient(std::uint16_t port, int receiveBuffer = 0);
    // Adopts a socket made elsewhere and connects it.
    LinkTestClient(int socket, std::uint16_t port);
    ~LinkTestClient();
    LinkTestClient(LinkTestClient&& other) noexcept;
    LinkTestClient(const LinkTestClient&) = delete;
    LinkTestClient& operator=(const LinkTestClient&) = delete;

    bool connected() const { return connected_; }
    int fd() const { return fd_; }
    bool send(std::uint8_t byte);
    // Sends the byte 1 and reads the header and its payload; nothing when the link fails.
    std::optional<LinkReply> request();
    std::optional<LinkReply> readReply();
    bool readExactly(std::uint8_t* bytes, std::size_t count);
    // Stops sending and counts what the server still sends until it closes; nothing on error.
    std::optional<std::size_t> finishAndCountRemainingBytes();
    // True when the server ends the connection without a byte in answer to a request.
    bool requestIsRefused();
    // Closes with a reset, as a killed process with unread data does.
    void abort();

private:
    void connectTo(std::uint16_t port);
    int fd_ = -1;
    bool connected_ = false;
};

// Records every log line while it lives.
class LogLines {
public:
    LogLines();
    std::size_t countStartingWith(const std::string& text);

private:
    std::mutex mutex_;
    std::vector<std::string> lines_;
    Log::Capture capture_;
};

// Polls `condition` until it holds (true) or 10 s have passed (false).
bool waitUntil(const std::function<bool()>& condition);
// A loopback port that nothing listened on a moment ago.
std::uint16_t unusedLoopbackPort();
// A new TCP socket owned by `uid` (made with this thread's file-system uid switched; needs root),
// or -1 when this process cannot switch.
int tcpSocketOwnedBy(unsigned uid);

} // namespace orvessa::test
