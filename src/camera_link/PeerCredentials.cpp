#include "PeerCredentials.h"

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cstring>
#include <fstream>
#include <iterator>
#include <linux/inet_diag.h>
#include <linux/netlink.h>
#include <linux/sock_diag.h>
#include <netinet/in.h>
#include <string>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>
#include <utility>

namespace orvessa {
namespace {

// A hexadecimal field of /proc/net/tcp.
template <class T>
bool parseHex(std::string_view text, T& value) {
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value, 16);
    return error == std::errc() && end == text.data() + text.size();
}

// "0100007F:B8AB": the address as the kernel's raw 32-bit value, the port in host order.
bool matchesEndpoint(std::string_view field, const sockaddr_in& address) {
    const auto colon = field.find(':');
    if (colon != 8 || field.size() != 13) return false;
    std::uint32_t raw = 0;
    std::uint16_t port = 0;
    return parseHex(field.substr(0, 8), raw) && parseHex(field.substr(9), port) && raw == address.sin_addr.s_addr &&
           port == ntohs(address.sin_port);
}

std::string_view nextField(std::string_view& line) {
    const auto start = line.find_first_not_of(' ');
    if (start == std::string_view::npos) return line = {};
    line.remove_prefix(start);
    const auto end = std::min(line.find(' '), line.size());
    const auto field = line.substr(0, end);
    line.remove_prefix(end);
    return field;
}

struct FileDescriptor {
    int fd;
    ~FileDescriptor() {
        if (fd >= 0) ::close(fd);
    }
};

} // namespace

std::optional<uid_t> tcpSocketOwnerFromProcTable(std::string_view table, const sockaddr_in& local,
                                                 const sockaddr_in& remote) {
    // "sl local_address rem_address st tx:rx tr:when retrnsmt uid ..."; the first line is the title.
    bool title = true;
    while (!table.empty()) {
        const auto end = std::min(table.find('\n'), table.size());
        std::string_view line = table.substr(0, end);
        table.remove_prefix(std::min(end + 1, table.size()));
        if (std::exchange(title, false)) continue;
        std::string_view fields[8];
        for (auto& field : fields) field = nextField(line);
        if (fields[7].empty() || !matchesEndpoint(fields[1], local) || !matchesEndpoint(fields[2], remote)) continue;
        uid_t uid = 0;
        const auto [ptr, error] = std::from_chars(fields[7].data(), fields[7].data() + fields[7].size(), uid);
        if (error == std::errc() && ptr == fields[7].data() + fields[7].size()) return uid;
        return std::nullopt;
    }
    return std::nullopt;
}

std::optional<uid_t> tcpSocketOwnerFromSockDiag(const sockaddr_in& local, const sockaddr_in& remote) {
    FileDescriptor netlink{::socket(AF_NETLINK, SOCK_DGRAM | SOCK_CLOEXEC, NETLINK_SOCK_DIAG)};
    if (netlink.fd < 0) return std::nullopt;
    const timeval timeout{1, 0};
    ::setsockopt(netlink.fd, SOL_SOCKET, SO_RCVTIMEO, &timeout, sizeof timeout);

    struct {
        nlmsghdr header;
        inet_diag_req_v2 request;
    } message{};
    message.header.nlmsg_len = sizeof message;
    message.header.nlmsg_type = SOCK_DIAG_BY_FAMILY;
    message.header.nlmsg_flags = NLM_F_REQUEST; // one exact socket, no dump
    message.header.nlmsg_seq = 1;
    message.request.sdiag_family = AF_INET;
    message.request.sdiag_protocol = IPPROTO_TCP;
    message.request.idiag_states = ~0U;
    message.request.id.idiag_sport = local.sin_port;
    message.request.id.idiag_dport = remote.sin_port;
    message.request.id.idiag_src[0] = local.sin_addr.s_addr;
    message.request.id.idiag_dst[0] = remote.sin_addr.s_addr;
    message.request.id.idiag_cookie[0] = INET_DIAG_NOCOOKIE;
    message.request.id.idiag_cookie[1] = INET_DIAG_NOCOOKIE;
    sockaddr_nl kernel{};
    kernel.nl_family = AF_NETLINK;
    if (::sendto(netlink.fd, &message, sizeof message, 0, reinterpret_cast<sockaddr*>(&kernel), sizeof kernel) < 0)
        return std::nullopt;

    alignas(nlmsghdr) char buffer[8192];
    ssize_t received;
    do received = ::recv(netlink.fd, buffer, sizeof buffer, 0);
    while (received < 0 && errno == EINTR);
    if (received <= 0) return std::nullopt;
    int remaining = static_cast<int>(received);
    for (auto* reply = reinterpret_cast<nlmsghdr*>(buffer); NLMSG_OK(reply, remaining);
         reply = NLMSG_NEXT(reply, remaining)) {
        if (reply->nlmsg_type != SOCK_DIAG_BY_FAMILY || reply->nlmsg_len < NLMSG_LENGTH(sizeof(inet_diag_msg))) continue;
        const auto* socket = static_cast<const inet_diag_msg*>(NLMSG_DATA(reply));
        // The kernel falls back to a listening socket on the local port: take only the exact match.
        if (socket->idiag_family == AF_INET && socket->id.idiag_sport == local.sin_port &&
            socket->id.idiag_dport == remote.sin_port && socket->id.idiag_src[0] == local.sin_addr.s_addr &&
            socket->id.idiag_dst[0] == remote.sin_addr.s_addr)
            return socket->idiag_uid;
    }
    return std::nullopt;
}

std::optional<uid_t> tcpSocketOwner(const sockaddr_in& local, const sockaddr_in& remote) {
    if (const auto uid = tcpSocketOwnerFromSockDiag(local, remote)) return uid;
    std::ifstream file("/proc/net/tcp");
    if (!file) return std::nullopt;
    const std::string table{std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
    return tcpSocketOwnerFromProcTable(table, local, remote);
}

std::optional<uid_t> connectedPeerOwner(int fd) {
    sockaddr_in ours{}, theirs{};
    socklen_t oursLength = sizeof ours, theirsLength = sizeof theirs;
    if (::getsockname(fd, reinterpret_cast<sockaddr*>(&ours), &oursLength) != 0 ||
        ::getpeername(fd, reinterpret_cast<sockaddr*>(&theirs), &theirsLength) != 0 || ours.sin_family != AF_INET ||
        theirs.sin_family != AF_INET)
        return std::nullopt;
    return tcpSocketOwner(theirs, ours);
}

} // namespace orvessa
