#pragma once
// One running instance per user: a lock file and a Unix socket in $XDG_RUNTIME_DIR/orvessa (0700).
// The instance that holds the lock listens on the socket; a later start sends it one request and
// leaves. The socket answers only processes of our own user, and only the fixed requests below,
// each at most kMaxRequest bytes.
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace orvessa {

class SingleInstance {
public:
    static constexpr const char* kShowPopup = "show-popup";
    static constexpr std::size_t kMaxRequest = 4096;

    // $XDG_RUNTIME_DIR/orvessa, made 0700 when missing; nothing (with the reason) when
    // XDG_RUNTIME_DIR is unset or relative, or the folder is not a private folder of ours.
    static std::optional<std::filesystem::path> folder(std::string* problem);

    enum class Claim { first, another, failed };
    // Takes the lock and listens: `first` with the instance; `another` when a running instance
    // holds the lock; `failed` (with the reason) when neither works.
    static Claim claim(const std::filesystem::path& folder, std::unique_ptr<SingleInstance>* instance, std::string* problem);

    // Sends `request` to the running instance and waits for its answer (a starting instance is
    // given a few seconds to listen). True when it was accepted.
    static bool send(const std::filesystem::path& folder, const std::string& request, std::string* problem);

    ~SingleInstance();
    SingleInstance(const SingleInstance&) = delete;
    SingleInstance& operator=(const SingleInstance&) = delete;

    // The listening socket, for the event loop to watch.
    int socket() const { return listenFd_; }
    // Serves the connections waiting on the socket (never blocks for long): each accepted
    // request goes to `handler`; others are refused. Main thread.
    void serve(const std::function<void(const std::string& request)>& handler);

private:
    SingleInstance(int lockFd, int listenFd, std::filesystem::path socketPath);
    int lockFd_;
    int listenFd_;
    std::filesystem::path socketPath_;
};

} // namespace orvessa
