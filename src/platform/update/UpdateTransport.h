#pragma once
// The update site over HTTPS: the small answer of the version check, and the download of a release
// streamed into a private file with its SHA-256 computed on the way. Qt's network access runs on a
// thread of its own ("com.tevandel.Orvessa.update.network"); every callback runs there and must
// hand its result on. A chain of up to five redirects is followed, each address asked once and only
// the last answer's body kept: a redirect is decided as soon as its headers are in, and its own body
// is never read. A longer chain, a loop (addresses that differ only in their fragment are the same),
// a redirect without a target or to no address, or one from https to http fails. TLS errors are
// never ignored; answers are capped.
#include <atomic>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>


namespace orvessa {

class UpdateTransport {
public:
    struct FetchResult {
        bool ok = false;       // an answer came, whatever its HTTP status (a redirect that led nowhere is none)
        std::string body;      // when ok
        std::string error;     // when not: what failed
        bool tooLarge = false; // the answer came, but was longer than the limit
    };
    struct DownloadResult {
        // saved: the whole body is in the file; failed: the transfer failed (network, status,
        // size); saveFailed: the file could not be made or written; cancelled: cancel() stopped it.
        enum class Kind { saved, failed, saveFailed, cancelled };
        Kind kind = Kind::failed;
        std::string error;
        std::string sha256; // when saved: 64 lower-case hexadecimal digits
    };
    using TransferId = std::uint64_t;

    static constexpr int transferTimeoutMilliseconds = 30000;
    static constexpr int maxRedirects = 5;

    // A transfer that receives nothing for `transferTimeout` fails, saying it timed out.
    explicit UpdateTransport(std::chrono::milliseconds transferTimeout = std::chrono::milliseconds(transferTimeoutMilliseconds));
    // Stops every transfer (their callbacks are not called) and ends the thread.
    ~UpdateTransport();
    UpdateTransport(const UpdateTransport&) = delete;
    UpdateTransport& operator=(const UpdateTransport&) = delete;

    // GET `url`; more than `limit` bytes of answer fail. `done` runs on the transport's thread.
    TransferId fetch(const std::string& url, std::size_t limit, std::function<void(FetchResult)> done);

    // GET `url` into `file` byte for byte as the server sends it (no content encoding is asked for
    // or undone), made anew (mode 0600, O_EXCL, never through a link) in its folder,
    // which is made 0700 and must belong to this user. A status other than 2xx, more than
    // `maxBytes` or more than the announced length fail; the file of a transfer that does not end
    // saved is removed. `progress` gets the fraction written, 0 while the size is unknown.
    TransferId download(const std::string& url, const std::filesystem::path& file, std::uint64_t maxBytes,
                        std::function<void(double)> progress, std::function<void(DownloadResult)> done);
    // Stops a transfer; a download's `done` gets `cancelled`, a fetch's an error. Unknown or finished
    // transfers are ignored.
    void cancel(TransferId id);

    // Whether `url` is an https address, or an http address on this machine (127.0.0.0/8, [::1],
    // localhost), without user information.
    static bool isAllowedAddress(const std::string& url);
    // Whether the host of `url` is this machine.
    static bool isLoopbackAddress(const std::string& url);

private:
    struct Worker;
    class Thread;
    std::unique_ptr<Worker> worker_;
    std::unique_ptr<Thread> thread_;
    std::atomic<TransferId> lastId_{0};
};

} // namespace orvessa
