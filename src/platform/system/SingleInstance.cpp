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
// An export or import runs in the instance before it answers.
constexpr auto kSettingsAnswerPatience = std::chrono::seconds(60);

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

// Bytes outside the printable ASCII range, and "%", as %XX: a request or answer stays one line of
// words whatever a path or description holds.
std::string percentEncoded(const std::string& bytes) {
    static const char hex[] = "0123456789ABCDEF";
    std::string text;
    for (unsigned char c : bytes) {
        if (c > 0x20 && c < 0x7F && c != '%') {
            text.push_back(static_cast<char>(c));
        } else {
            text.push_back('%');
            text.push_back(hex[c >> 4]);
            text.push_back(hex[c & 0xF]);
        }
    }
    return text;
}

std::optional<std::string> percentDecoded(const std::string& text) {
    auto digit = [](char c) -> int {
        if (c >= '0' && c <= '9') return c - '0';
        if (c >= 'A' && c <= 'F') return c - 'A' + 10;
        if (c >= 'a' && c <= 'f') return c - 'a' + 10;
        return -1;
    };
    std::string bytes;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const auto c = static_cast<unsigned char>(text[i]);
        if (c == '%') {
            if (i + 2 >= text.size()) return std::nullopt;
            const int high = digit(text[i + 1]), low = digit(text[i + 2]);
            if (high < 0 || low < 0) return std::nullopt;
            bytes.push_back(static_cast<char>(high * 16 + low));
            i += 2;
        } else if (c > 0x20 && c < 0x7F) {
            bytes.push_back(static_cast<char>(c));
        } else {
            return std::nullopt;
        }
    }
    return bytes;
}

bool isSettingsRequest(const std::string& name) {
    return name == SingleInstance::kExportSettings || name == SingleInstance::kImportSettings;
}

std::string requestLine(const SingleInstance::Request& request) {
    return request.path.empty() ? request.name : request.name + " " + percentEncoded(request.path);
}

// A known request: "show-popup" alone, a settings request with an absolute path.
std::optional<SingleInstance::Request> parseRequest(const std::string& line) {
    const auto space = line.find(' ');
    SingleInstance::Request request{line.substr(0, space), {}};
    if (request.name == SingleInstance::kShowPopup) {
        if (space != std::string::npos) return std::nullopt;
        return request;
    }
    if (!isSettingsRequest(request.name) || space == std::string::npos) return std::nullopt;
    auto path = percentDecoded(line.substr(space + 1));
    if (!path || path->empty() || path->front() != '/' || path->find('\0') != std::string::npos) return std::nullopt;
    request.path = std::move(*path);
    return request;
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

SingleInstance::Answer SingleInstance::send(const std::filesystem::path& folder, const Request& request,
                                            std::string* problem) {
    const bool settings = isSettingsRequest(request.name);
    const std::string line = requestLine(request);
    if (line.size() > kMaxRequest) {
        *problem = "the request is too long";
        return Answer::unanswered;
    }
    sockaddr_un address{};
    if (!socketAddress(folder / kSocketName, &address, problem)) return Answer::unanswered;
    const auto giveUp = std::chrono::steady_clock::now() + kConnectPatience;
    int fd = -1;
    for (;;) {
        fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        if (fd < 0) {
            *problem = errnoText("cannot make a socket");
            return Answer::unanswered;
        }
        if (::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0) break;
        const int error = errno;
        ::close(fd);
        const bool nobodyListens = error == ECONNREFUSED || error == ENOENT;
        if (settings && nobodyListens) return Answer::notRunning;
        // The running instance may still be starting to listen.
        if ((!nobodyListens && error != EAGAIN) || std::chrono::steady_clock::now() > giveUp) {
            errno = error;
            *problem = errnoText("the running instance does not answer");
            return Answer::unanswered;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    writeAll(fd, line + "\n");
    const auto patience = settings ? kSettingsAnswerPatience : kAnswerPatience;
    const auto answer = readLine(fd, kMaxRequest, std::chrono::steady_clock::now() + patience);
    ::close(fd);
    if (!answer) {
        *problem = "the running instance did not answer";
        return Answer::unanswered;
    }
    if (*answer == "ok") return Answer::accepted;
    const std::string failedPrefix = "failed ";
    if (answer->rfind(failedPrefix, 0) == 0) {
        *problem = percentDecoded(answer->substr(failedPrefix.size())).value_or("the running instance failed");
    } else {
        *problem = "the running instance refused the request";
    }
    return Answer::refused;
}

struct SingleInstance::Reply::Connection {
    explicit Connection(int fd) : fd(fd) {}
    ~Connection() {
        answer("failed " + percentEncoded("the request was not carried out"));
        ::close(fd);
    }
    void answer(const std::string& line) {
        if (answered) return;
        answered = true;
        writeAll(fd, line + "\n");
    }
    int fd;
    bool answered = false;
};

SingleInstance::Reply::Reply(int fd) : connection_(std::make_shared<Connection>(fd)) {}

void SingleInstance::Reply::succeed() const { connection_->answer("ok"); }

void SingleInstance::Reply::fail(const std::string& description) const {
    // Cut to fit one answer line, whatever the description holds.
    connection_->answer("failed " + percentEncoded(description.substr(0, kMaxRequest / 4)));
}

SingleInstance::SingleInstance(int lockFd, int listenFd, std::filesystem::path socketPath)
    : lockFd_(lockFd), listenFd_(listenFd), socketPath_(std::move(socketPath)) {}

SingleInstance::~SingleInstance() {
    ::close(listenFd_);
    ::unlink(socketPath_.c_str());
    ::close(lockFd_); // releases the lock
}

void SingleInstance::serve(const std::function<void(const Request& request, Reply reply)>& handler) {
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
        const auto line = readLine(fd, kMaxRequest, std::chrono::steady_clock::now() + kReadDeadline);
        const auto request = line ? parseRequest(*line) : std::nullopt;
        if (!request) {
            writeAll(fd, "unknown\n");
            ::close(fd);
            continue;
        }
        handler(*request, Reply(fd));
    }
}

} // namespace orvessa
