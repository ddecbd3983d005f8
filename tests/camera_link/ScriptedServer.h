#pragma once
// A frame server for link tests that answers each request byte with the next scripted reply, one
// connection at a time, on its own thread.
#include "camera_link/WireHeader.h"

#include <cstdint>
#include <deque>
#include <future>
#include <mutex>
#include <optional>
#include <sys/types.h>
#include <thread>
#include <vector>

namespace orvessa::test {

std::vector<std::uint8_t> bytesOf(const VirtualCameraWireHeader& header);
// A raw BGRA frame's header whose payload is exactly its rows.
VirtualCameraWireHeader rawHeader(std::uint32_t width, std::uint32_t height, std::uint32_t bytesPerRow,
                                  std::uint64_t frameCount, std::uint32_t frameRate = 30);

class ScriptedServer {
public:
    // A reply with nothing to send and no close leaves the request unanswered.
    struct Reply {
        std::vector<std::uint8_t> bytes;
        std::uint64_t zeros = 0; // zero bytes sent after `bytes`
        bool close = false;      // end the connection once sent
    };

    // `owner`: the uid whose sockets the server's are (switching needs root).
    explicit ScriptedServer(std::optional<uid_t> owner = std::nullopt);
    ~ScriptedServer();
    ScriptedServer(const ScriptedServer&) = delete;
    ScriptedServer& operator=(const ScriptedServer&) = delete;

    std::uint16_t port() const { return port_; }
    void reply(Reply reply);
    void reply(const VirtualCameraWireHeader& header, const std::vector<std::uint8_t>& payload = {});
    // Sent whenever no scripted reply is left; without one the connection is ended instead.
    void setDefaultReply(std::optional<Reply> reply);
    int connections();
    int requests();
    bool isConnected();
    std::size_t pendingReplies();

private:
    void run(std::optional<uid_t> owner, std::promise<std::uint16_t>& listening);
    void serve(int fd);

    std::thread thread_;
    std::uint16_t port_ = 0;
    std::mutex mutex_;
    std::deque<Reply> replies_;
    std::optional<Reply> defaultReply_;
    int listener_ = -1;
    int connection_ = -1;
    int connections_ = 0;
    int requests_ = 0;
    bool stopping_ = false;
};

} // namespace orvessa::test
