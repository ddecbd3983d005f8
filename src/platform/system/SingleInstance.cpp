#include "SingleInstance.h"

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <thread>
#include <unistd.h>

namespace orvessa {
namespace {

constexpr const char* kLockName = "instance.lock";
constexpr const char* kSocketName = "instance.socket";
constexpr auto kReadDeadline = std::chrono::milliseconds(500);
constexpr auto kConnectPatience = std::chrono::seconds(5);
constexpr auto kAnswerPatience = std::chrono::seconds(5);

std::string errnoText(const std::string& what) { return what + ": " + std::strerror(errno); }

bool socketAddress(const std::filesystem::path& path, sockaddr_un* address, std::string* problem) {
    const std::string text = path.string();
    if (text.size() >= sizeof address->sun_path) {
        *problem = "the runtime folder's path is too long for a socket";
        return false;
    }
    std::memset(address, 0, sizeof *address);
    address->sun_family = AF_UNIX;
    std::memcpy(address->sun_path, text.c_str(), text.size() + 1);
    return true;
}

// Reads until a newline (not included), at most `limit` bytes, until `deadline`.
std::optional<std::string> readLine(int fd, std::size_t limit, std::chrono::steady_clock::time_point deadline) {
    std::string text;
    char buffer[512];
    for (;;) {
        if (auto newline = text.find('\n'); newline != std::string::npos) return text.substr(0, newline);
        if (text.size() > limit) return std::nullopt;
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0) return std::nullopt;
        pollfd readable{fd, POLLIN, 0};
        const int ready = ::poll(&readable, 1, static_cast<int>(left.count()));
        if (ready < 0 && errno == EINTR) continue;
        if (ready <= 0) return std::nullopt;
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n < 0 && (errno == EINTR || errno == EAGAIN)) continue;
        if (n <= 0) return std::nullopt;
        text.append(buffer, static_cast<std::size_t>(n));
    }
}

void writeAll(int fd, const std::string& text) {
    std::size_t sent = 0;
    while (sent < text.size()) {
        const ssize_t n = ::send(fd, text.data() + sent, text.size() - sent, MSG_NOSIGNAL);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return;
        sent += static_cast<std::size_t>(n);
    }
}

} // namespace

std::optional<std::filesystem::path> SingleInstance::folder(std::string* problem) {
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    if (!runtime || !*runtime) {
        *problem = "XDG_RUNTIME_DIR is not set";
        return std::nullopt;
    }
    const std::filesystem::path base(runtime);
    if (!base.is_absolute()) {
        *problem = "XDG_RUNTIME_DIR is not an absolute path";
        return std::nullopt;
    }
    const std::filesystem::path folder = base / "orvessa";
    if (::mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST) {
        *problem = errnoText("cannot make " + folder.string());
        return std::nullopt;
    }
    struct stat info {};
    if (::lstat(folder.c_str(), &info) != 0) {
        *problem = errnoText("cannot read " + folder.string());
        return std::nullopt;
    }
    if (!S_ISDIR(info.st_mode) || info.st_uid != ::getuid()) {
        *problem = folder.string() + " is not a folder of this user";
        return std::nullopt;
    }
    if ((info.st_mode & 0777) != 0700 && ::chmod(folder.c_str(), 0700) != 0) {
        *problem = errnoText("cannot make " + folder.string() + " private");
        return std::nullopt;
    }
    return folder;
}

SingleInstance::Claim SingleInstance::claim(const std::filesystem::path& folder, std::unique_ptr<SingleInstance>* instance,
                                            std::string* problem) {
    const std::filesystem::path lockPath = folder / kLockName;
    const int lockFd = ::open(lockPath.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (lockFd < 0) {
        *problem = errnoText("cannot open " + lockPath.string());
        return Claim::failed;
    }
    if (::flock(lockFd, LOCK_EX | LOCK_NB) != 0) {
        const bool held = errno == EWOULDBLOCK;
        if (!held) *problem = errnoText("cannot lock " + lockPath.string());
        ::close(lockFd);
        return held ? Claim::another : Claim::failed;
    }
    const std::filesystem::path socketPath = folder / kSocketName;
    sockaddr_un address{};
    if (!socketAddress(socketPath, &address, problem)) {
        ::close(lockFd);
        return Claim::failed;
    }
    // We hold the lock: a socket file left there belongs to an instance that has ended.
    ::unlink(socketPath.c_str());
    const int listenFd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (listenFd < 0 || ::bind(listenFd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
        ::chmod(socketPath.c_str(), 0600) != 0 || ::listen(listenFd, 8) != 0) {
        *problem = errnoText("cannot listen on " + socketPath.string());
        if (listenFd >= 0) ::close(listenFd);
        ::close(lockFd);
        return Claim::failed;
    }
    instance->reset(new SingleInstance(lockFd, listenFd, socketPath));
    return Claim::first;
}

bool SingleInstance::send(const std::filesystem::path& folder, const std::string& request, std::string* problem) {
    sockaddr_un address{};
    if (!socketAddress(folder / kSocketName, &address, problem)) return false;
    const auto giveUp = std::chrono::steady_clock::now() + kConnectPatience;
    int fd = -1;
    for (;;) {
        fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        if (fd < 0) {
            *problem = errnoText("cannot make a socket");
            return false;
        }
        if (::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0) break;
        const int error = errno;
        ::close(fd);
        // The running instance may still be starting to listen.
        if ((error != ECONNREFUSED && error != ENOENT && error != EAGAIN) || std::chrono::steady_clock::now() > giveUp) {
            errno = error;
            *problem = errnoText("the running instance does not answer");
            return false;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    writeAll(fd, request + "\n");
    const auto answer = readLine(fd, 64, std::chrono::steady_clock::now() + kAnswerPatience);
    ::close(fd);
    if (answer && *answer == "ok") return true;
    *problem = answer ? "the running instance refused the request" : "the running instance did not answer";
    return false;
}

SingleInstance::SingleInstance(int lockFd, int listenFd, std::filesystem::path socketPath)
    : lockFd_(lockFd), listenFd_(listenFd), socketPath_(std::move(socketPath)) {}

SingleInstance::~SingleInstance() {
    ::close(listenFd_);
    ::unlink(socketPath_.c_str());
    ::close(lockFd_); // releases the lock
}

void SingleInstance::serve(const std::function<void(const std::string& request)>& handler) {
    for (;;) {
        const int fd = ::accept4(listenFd_, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
        if (fd < 0) {
            if (errno == EINTR || errno == ECONNABORTED) continue;
            return; // EAGAIN: nothing more waits
        }
        ucred peer{};
        socklen_t length = sizeof peer;
        const bool ours = ::getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &peer, &length) == 0 && peer.uid == ::getuid();
        if (!ours) {
            ::close(fd);
            continue;
        }
        const auto request = readLine(fd, kMaxRequest, std::chrono::steady_clock::now() + kReadDeadline);
        const bool known = request && *request == kShowPopup;
        writeAll(fd, known ? "ok\n" : "unknown\n");
        ::close(fd);
        if (known) handler(*request);
    }
}

} // namespace orvessa
