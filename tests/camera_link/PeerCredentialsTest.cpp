// Who owns the other end of a loopback connection: the fixture table and real sockets.
#include "LinkTestClient.h"
#include "camera_link/PeerCredentials.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <fstream>
#include <iterator>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

using namespace orvessa;

namespace {
sockaddr_in endpoint(const char* address, std::uint16_t port) {
    sockaddr_in result{};
    result.sin_family = AF_INET;
    result.sin_port = htons(port);
    ::inet_pton(AF_INET, address, &result.sin_addr);
    return result;
}

sockaddr_in localAddress(int fd) {
    sockaddr_in address{};
    socklen_t length = sizeof address;
    ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length);
    return address;
}

std::string procNetTcp() {
    std::ifstream file("/proc/net/tcp");
    return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
}

// A listener, a client connected to it and the accepted end.
struct LoopbackPair {
    int listener = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    int client = -1;
    int accepted = -1;

    explicit LoopbackPair(int clientSocket = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0)) : client(clientSocket) {
        auto address = endpoint("127.0.0.1", 0);
        ::bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address);
        ::listen(listener, 4);
        address = localAddress(listener);
        ::connect(client, reinterpret_cast<sockaddr*>(&address), sizeof address);
        accepted = ::accept(listener, nullptr, nullptr);
    }
    ~LoopbackPair() {
        for (int fd : {listener, client, accepted})
            if (fd >= 0) ::close(fd);
    }
};
} // namespace

TEST(PeerCredentials, FindsTheOwnerInTheProcTable) {
    // 127.0.0.1:39251 (0x9953) listens and has accepted 127.0.0.1:38400 (0x9600).
    const std::string table =
        "  sl  local_address rem_address   st tx_queue rx_queue tr tm->when retrnsmt   uid  timeout inode\n"
        "   0: 0100007F:9953 00000000:0000 0A 00000000:00000000 00:00000000 00000000  1000        0 51842 1 0 100 0 0 10 0\n"
        "   1: 0100007F:9953 0100007F:9600 01 00000000:00000000 00:00000000 00000000  1000        0 51844 1 0 20 0 0 10 -1\n"
        "   2: 0100007F:9600 0100007F:9953 01 00000000:00000000 00:00000000 00000000  1001        0 51843 2 0 20 0 0 10 -1\n"
        "   3: 0100007F:A000 0100007F:9953 01 00000000:00000000 00:00000000 00000000    x1        0 51845 2 0 20 0 0 10 -1\n"
        "   4: 0100007F:A001 0100007F:9953 01 00000000:00000000";
    const struct {
        const char* name;
        sockaddr_in local, remote;
        std::optional<uid_t> uid;
    } cases[] = {
        {"client end", endpoint("127.0.0.1", 38400), endpoint("127.0.0.1", 39251), 1001},
        {"accepted end", endpoint("127.0.0.1", 39251), endpoint("127.0.0.1", 38400), 1000},
        {"listener", endpoint("127.0.0.1", 39251), endpoint("0.0.0.0", 0), 1000},
        {"other address", endpoint("10.0.0.1", 38400), endpoint("127.0.0.1", 39251), {}},
        {"other remote port", endpoint("127.0.0.1", 38400), endpoint("127.0.0.1", 39252), {}},
        {"malformed uid", endpoint("127.0.0.1", 40960), endpoint("127.0.0.1", 39251), {}},
        {"truncated line", endpoint("127.0.0.1", 40961), endpoint("127.0.0.1", 39251), {}},
    };
    for (const auto& c : cases) EXPECT_EQ(tcpSocketOwnerFromProcTable(table, c.local, c.remote), c.uid) << c.name;
    EXPECT_EQ(tcpSocketOwnerFromProcTable(table.substr(0, table.find('\n')), cases[0].local, cases[0].remote), std::nullopt);
}

TEST(PeerCredentials, BothSourcesFindOurOwnConnection) {
    LoopbackPair pair;
    ASSERT_GE(pair.accepted, 0);
    const auto client = localAddress(pair.client), server = localAddress(pair.accepted);
    EXPECT_EQ(tcpSocketOwnerFromSockDiag(client, server), ::geteuid());
    EXPECT_EQ(tcpSocketOwnerFromProcTable(procNetTcp(), client, server), ::geteuid());
    EXPECT_EQ(connectedPeerOwner(pair.accepted), ::getuid());
    EXPECT_EQ(connectedPeerOwner(pair.client), ::getuid());
}

TEST(PeerCredentials, AnUnconnectedTupleIsNotFound) {
    LoopbackPair pair;
    // The kernel's lookup falls back to the listening socket; that is not the socket asked for.
    const auto listener = localAddress(pair.listener);
    const auto stranger = endpoint("127.0.0.1", 9);
    EXPECT_EQ(tcpSocketOwnerFromSockDiag(listener, stranger), std::nullopt);
    EXPECT_EQ(tcpSocketOwner(listener, stranger), std::nullopt);
    EXPECT_EQ(connectedPeerOwner(pair.listener), std::nullopt);
}

TEST(PeerCredentials, ReportsAnotherUsersSocket) {
    const int socket = test::tcpSocketOwnedBy(65534);
    if (socket < 0) GTEST_SKIP() << "needs root to make a socket owned by another user (uid 65534)";
    LoopbackPair pair(socket);
    ASSERT_GE(pair.accepted, 0);
    const auto client = localAddress(pair.client), server = localAddress(pair.accepted);
    EXPECT_EQ(tcpSocketOwnerFromSockDiag(client, server), 65534u);
    EXPECT_EQ(tcpSocketOwnerFromProcTable(procNetTcp(), client, server), 65534u);
    EXPECT_EQ(connectedPeerOwner(pair.accepted), 65534u);
}
