#pragma once
// Who owns the other end of a loopback TCP connection: the link lets only our own user in.
#include <optional>
#include <string_view>
#include <sys/types.h>

struct sockaddr_in;

namespace orvessa {

// The uid owning the IPv4 TCP socket whose own address is `local` and whose remote address is
// `remote`, from sock_diag, else from /proc/net/tcp; nothing when no such socket is found.
std::optional<uid_t> tcpSocketOwner(const sockaddr_in& local, const sockaddr_in& remote);
// The same lookup through NETLINK_SOCK_DIAG alone.
std::optional<uid_t> tcpSocketOwnerFromSockDiag(const sockaddr_in& local, const sockaddr_in& remote);
// The same lookup in the text of /proc/net/tcp.
std::optional<uid_t> tcpSocketOwnerFromProcTable(std::string_view table, const sockaddr_in& local,
                                                 const sockaddr_in& remote);
// The uid owning the socket at the other end of the connected socket `fd`.
std::optional<uid_t> connectedPeerOwner(int fd);

} // namespace orvessa
