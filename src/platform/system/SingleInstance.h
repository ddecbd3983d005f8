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
    // Show the running instance's menu.
    static constexpr const char* kShowPopup = "show-popup";
    // Export the settings file to, or import it from, the request's absolute path.
    static constexpr const char* kExportSettings = "export-settings";
    static constexpr const char* kImportSettings = "import-settings";
    static constexpr std::size_t kMaxRequest = 4096;

    struct Request {
        std::string name;
        std::string path; // the settings requests' absolute path; empty for the others
        bool operator==(const Request&) const = default;
    };

    // The answer to one accepted request; the connection stays open until it is given. Copies
    // share one answer: the first one given counts, and a request still unanswered when the last
    // copy goes is answered as failed.
    class Reply {
    public:
        void succeed() const;
        // `description` (UTF-8, any characters) reaches the sender.
        void fail(const std::string& description) const;

    private:
        friend class SingleInstance;
        struct Connection;
        explicit Reply(int fd);
        std::shared_ptr<Connection> connection_;
    };

    // $XDG_RUNTIME_DIR/orvessa, made 0700 when missing; nothing (with the reason) when
    // XDG_RUNTIME_DIR is unset or relative, or the folder is not a private folder of ours.
    static std::optional<std::filesystem::path> folder(std::string* problem);

    enum class Claim { first, another, failed };
    // Takes the lock and listens: `first` with the instance; `another` when a running instance
    // holds the lock; `failed` (with the reason) when neither works.
    static Claim claim(const std::filesystem::path& folder, std::unique_ptr<SingleInstance>* instance, std::string* problem);

    enum class Answer { accepted, refused, notRunning, unanswered };
    // Sends `request` to the running instance and waits for its answer: `refused` with the
    // instance's description in `problem`, `unanswered` with what went wrong. "show-popup" gives a
    // starting instance a few seconds to listen and to answer (a claim found it); the settings
    // requests find no instance (`notRunning`) when nothing listens, and wait up to a minute for
    // the work to be done.
    static Answer send(const std::filesystem::path& folder, const Request& request, std::string* problem);

    ~SingleInstance();
    SingleInstance(const SingleInstance&) = delete;
    SingleInstance& operator=(const SingleInstance&) = delete;

    // The listening socket, for the event loop to watch.
    int socket() const { return listenFd_; }
    // Serves the connections waiting on the socket (never blocks for long): each well-formed
    // request goes to `handler` with the reply to give; others are refused. Main thread.
    void serve(const std::function<void(const Request& request, Reply reply)>& handler);

private:
    SingleInstance(int lockFd, int listenFd, std::filesystem::path socketPath);
    int lockFd_;
    int listenFd_;
    std::filesystem::path socketPath_;
};

} // namespace orvessa
