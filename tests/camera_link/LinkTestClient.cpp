#include "LinkTestClient.h"

#include <algorithm>
#include <arpa/inet.h>
#include <cerrno>
#include <chrono>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/fsuid.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <thread>
#include <unistd.h>
#include <utility>

namespace orvessa::test {
namespace {
sockaddr_in loopback(std::uint16_t port) {
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(port);
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    return address;
}
} // namespace

LinkTestClient::LinkTestClient(std::uint16_t port, int receiveBuffer) : fd_(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0)) {
    if (receiveBuffer > 0) ::setsockopt(fd_, SOL_SOCKET, SO_RCVBUF, &receiveBuffer, sizeof receiveBuffer);
    connectTo(port);
}

LinkTestClient::LinkTestClient(int socket, std::uint16_t port) : fd_(socket) { connectTo(port); }

void LinkTestClient::connectTo(std::uint16_t port) {
    const int on = 1;
    ::setsockopt(fd_, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
    const timeval timeout{60, 0};
    ::setsockopt(fd_, SOL_SOCKET, SO_RCVTIMEO, &timeout, sizeof timeout);
    const auto address = loopback(port);
    connected_ = ::connect(fd_, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0;
}

LinkTestClient::~LinkTestClient() {
    if (fd_ >= 0) ::close(fd_);
}

LinkTestClient::LinkTestClient(LinkTestClient&& other) noexcept
    : fd_(std::exchange(other.fd_, -1)), connected_(std::exchange(other.connected_, false)) {}

bool LinkTestClient::send(std::uint8_t byte) { return ::send(fd_, &byte, 1, MSG_NOSIGNAL) == 1; }

bool LinkTestClient::readExactly(std::uint8_t* bytes, std::size_t count) {
    while (count > 0) {
        const ssize_t got = ::recv(fd_, bytes, count, 0);
        if (got < 0 && errno == EINTR) continue;
        if (got <= 0) return false;
        bytes += got;
        count -= static_cast<std::size_t>(got);
    }
    return true;
}

std::optional<LinkReply> LinkTestClient::readReply() {
    LinkReply reply;
    if (!readExactly(reply.headerBytes.data(), reply.headerBytes.size())) return std::nullopt;
    reply.header = decodeWireHeader(reply.headerBytes.data());
    if (announcesPayload(reply.header)) {
        reply.payload.resize(reply.header.payloadSize);
        if (!readExactly(reply.payload.data(), reply.payload.size())) return std::nullopt;
    }
    return reply;
}

std::optional<LinkReply> LinkTestClient::request() {
    if (!send(virtualCameraRequestFrame)) return std::nullopt;
    return readReply();
}

std::optional<std::size_t> LinkTestClient::finishAndCountRemainingBytes() {
    ::shutdown(fd_, SHUT_WR);
    std::size_t total = 0;
    std::uint8_t buffer[4096];
    for (;;) {
        const ssize_t got = ::recv(fd_, buffer, sizeof buffer, 0);
        if (got == 0) return total;
        if (got < 0) return std::nullopt;
        total += static_cast<std::size_t>(got);
    }
}

bool LinkTestClient::requestIsRefused() {
    send(virtualCameraRequestFrame);
    std::uint8_t byte = 0;
    const ssize_t got = ::recv(fd_, &byte, 1, 0);
    return got == 0 || (got < 0 && (errno == ECONNRESET || errno == EPIPE));
}

void LinkTestClient::abort() {
    const linger reset{1, 0};
    ::setsockopt(fd_, SOL_SOCKET, SO_LINGER, &reset, sizeof reset);
    ::close(std::exchange(fd_, -1));
}

LogLines::LogLines()
    : capture_([this](LogLevel, const std::string&, const std::string& message) {
          std::lock_guard guard(mutex_);
          lines_.push_back(message);
      }) {}

std::size_t LogLines::countStartingWith(const std::string& text) {
    std::lock_guard guard(mutex_);
    return std::count_if(lines_.begin(), lines_.end(), [&](const auto& line) { return line.rfind(text, 0) == 0; });
}

bool waitUntil(const std::function<bool()>& condition) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!condition()) {
        if (std::chrono::steady_clock::now() > deadline) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}

std::uint16_t unusedLoopbackPort() {
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    auto address = loopback(0);
    ::bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address);
    socklen_t length = sizeof address;
    ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length);
    ::close(fd);
    return ntohs(address.sin_port);
}

int tcpSocketOwnedBy(unsigned uid) {
    if (::geteuid() != 0) return -1;
    // setfsuid() changes the calling thread only, and a socket belongs to its creator's fsuid.
    ::setfsuid(uid);
    const bool switched = static_cast<unsigned>(::setfsuid(uid)) == uid;
    const int fd = switched ? ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0) : -1;
    ::setfsuid(0);
    return fd;
}

} // namespace orvessa::test
