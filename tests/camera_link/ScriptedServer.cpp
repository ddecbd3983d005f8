#include "ScriptedServer.h"

#include <arpa/inet.h>
#include <cerrno>
#include <netinet/in.h>
#include <sys/fsuid.h>
#include <sys/socket.h>
#include <unistd.h>

namespace orvessa::test {
namespace {
bool sendAll(int fd, const std::uint8_t* bytes, std::size_t count) {
    while (count > 0) {
        const ssize_t sent = ::send(fd, bytes, count, MSG_NOSIGNAL);
        if (sent <= 0) return false;
        bytes += sent;
        count -= static_cast<std::size_t>(sent);
    }
    return true;
}
} // namespace

std::vector<std::uint8_t> bytesOf(const VirtualCameraWireHeader& header) {
    const auto bytes = encodeWireHeader(header);
    return {bytes.begin(), bytes.end()};
}

VirtualCameraWireHeader rawHeader(std::uint32_t width, std::uint32_t height, std::uint32_t bytesPerRow,
                                  std::uint64_t frameCount, std::uint32_t frameRate) {
    VirtualCameraWireHeader header;
    header.width = width;
    header.height = height;
    header.bytesPerRow = bytesPerRow;
    header.pixelFormat = pixelFormatBGRA;
    header.frameRate = frameRate;
    header.frameCount = frameCount;
    header.payloadSize = std::uint64_t(height) * bytesPerRow;
    header.timestamp = 1000 + frameCount;
    return header;
}

ScriptedServer::ScriptedServer(std::optional<uid_t> owner) {
    std::promise<std::uint16_t> listening;
    auto port = listening.get_future();
    thread_ = std::thread([this, owner, &listening] { run(owner, listening); });
    port_ = port.get();
}

ScriptedServer::~ScriptedServer() {
    {
        std::lock_guard guard(mutex_);
        stopping_ = true;
        for (const int fd : {listener_, connection_})
            if (fd >= 0) ::shutdown(fd, SHUT_RDWR);
    }
    thread_.join();
}

void ScriptedServer::reply(Reply reply) {
    std::lock_guard guard(mutex_);
    replies_.push_back(std::move(reply));
}

void ScriptedServer::reply(const VirtualCameraWireHeader& header, const std::vector<std::uint8_t>& payload) {
    Reply whole{bytesOf(header)};
    whole.bytes.insert(whole.bytes.end(), payload.begin(), payload.end());
    reply(std::move(whole));
}

void ScriptedServer::setDefaultReply(std::optional<Reply> reply) {
    std::lock_guard guard(mutex_);
    defaultReply_ = std::move(reply);
}

int ScriptedServer::connections() {
    std::lock_guard guard(mutex_);
    return connections_;
}

int ScriptedServer::requests() {
    std::lock_guard guard(mutex_);
    return requests_;
}

bool ScriptedServer::isConnected() {
    std::lock_guard guard(mutex_);
    return connection_ >= 0;
}

std::size_t ScriptedServer::pendingReplies() {
    std::lock_guard guard(mutex_);
    return replies_.size();
}

void ScriptedServer::run(std::optional<uid_t> owner, std::promise<std::uint16_t>& listening) {
    if (owner) {
        ::setfsuid(*owner); // this thread only: the sockets it makes and accepts are the owner's
        ::setfsuid(*owner);
    }
    const int listener = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    ::bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address);
    ::listen(listener, 4);
    ::getsockname(listener, reinterpret_cast<sockaddr*>(&address), &length);
    {
        std::lock_guard guard(mutex_);
        listener_ = listener;
    }
    listening.set_value(ntohs(address.sin_port));
    for (;;) {
        const int fd = ::accept4(listener, nullptr, nullptr, SOCK_CLOEXEC);
        if (fd < 0 && errno == EINTR) continue;
        if (fd < 0) break;
        {
            std::lock_guard guard(mutex_);
            connection_ = fd;
            ++connections_;
        }
        serve(fd);
        {
            std::lock_guard guard(mutex_);
            connection_ = -1;
        }
        ::close(fd);
    }
    std::lock_guard guard(mutex_);
    listener_ = -1;
    ::close(listener);
}

void ScriptedServer::serve(int fd) {
    static const std::vector<std::uint8_t> zeros(1 << 20);
    for (;;) {
        std::uint8_t request = 0;
        if (::recv(fd, &request, 1, 0) != 1) return;
        Reply reply;
        {
            std::lock_guard guard(mutex_);
            ++requests_;
            if (!replies_.empty()) {
                reply = std::move(replies_.front());
                replies_.pop_front();
            } else if (defaultReply_) {
                reply = *defaultReply_;
            } else {
                return;
            }
        }
        if (!sendAll(fd, reply.bytes.data(), reply.bytes.size())) return;
        for (auto left = reply.zeros; left > 0;) {
            const auto piece = std::min<std::uint64_t>(left, zeros.size());
            if (!sendAll(fd, zeros.data(), piece)) return;
            left -= piece;
        }
        if (reply.close) return;
    }
}

} // namespace orvessa::test
