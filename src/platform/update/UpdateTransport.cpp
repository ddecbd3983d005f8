#include "UpdateTransport.h"

#include "platform/foundation/ThreadNames.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QHostAddress>
#include <QNetworkAccessManager>
#include <QNetworkProxy>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QEventLoop>
#include <QRegularExpression>
#include <QSocketNotifier>
#include <QUrl>

#include <fcntl.h>
#include <sys/eventfd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <deque>
#include <map>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

namespace orvessa {
namespace {

constexpr const char* threadLabel = "com.tevandel.Orvessa.update.network";

// What a reply holds of its answer before Qt's network thread stops reading for it. Unbounded, that
// thread reads a fast connection for as long as bytes come, without a turn of its event loop in
// between, and the network manager's end waits for it: the program's quit waited for a transfer.
// Qt takes the bound only once the request is under way, so an answer that outruns it (from this
// machine, at once, while this thread waits for a processor) can still go unbounded.
constexpr qint64 readBufferBytes = 1 << 20;

bool isLoopbackHost(const QString& host) {
    if (host.compare(QLatin1String("localhost"), Qt::CaseInsensitive) == 0) return true;
    const QHostAddress address(host);
    return !address.isNull() && address.isLoopback();
}

// A redirect may lead to https, or from http on this machine to http on this machine.
bool redirectAllowed(const QUrl& from, const QUrl& to) {
    if (to.scheme() == QLatin1String("https")) return true;
    return to.scheme() == QLatin1String("http") && from.scheme() == QLatin1String("http") && isLoopbackHost(from.host()) &&
           isLoopbackHost(to.host());
}

int httpStatus(QNetworkReply* reply) { return reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt(); }

// Whether a failed reply still brought the server's answer (an error page with its status).
bool answeredDespiteError(QNetworkReply* reply) {
    const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    return status.isValid() && (status.toInt() < 300 || status.toInt() > 399);
}

// Whether the reply is a redirect: a 301, 302, 303, 307 or 308, whatever its Location says.
bool isRedirect(QNetworkReply* reply) {
    const int status = httpStatus(reply);
    return status == 301 || status == 302 || status == 303 || status == 307 || status == 308;
}

std::string addressOf(const QUrl& url) { return url.toDisplayString(QUrl::RemoveUserInfo).toStdString(); }

// A text the server sent, as a message names it: quoted, control characters as '?', at most 200
// characters.
std::string quotedText(const QByteArray& text) {
    QString shown = QString::fromUtf8(text.left(1000));
    if (shown.size() > 200) shown = shown.left(200) + QChar(0x2026);
    for (QChar& c : shown)
        if (c.category() == QChar::Other_Control) c = QLatin1Char('?');
    return "\"" + shown.toStdString() + "\"";
}

// Whether `text` is an address whose port lies beyond 65535 (QUrl refuses such an address without
// saying which part is wrong).
bool portOutOfRange(const QString& text) {
    const QRegularExpression authority(
        QStringLiteral(R"(^(?:[A-Za-z][A-Za-z0-9+.-]*:)?//(?:[^/?#@]*@)?(?:\[[^\]/?#]*\]|[^/?#:\[\]]*):([0-9]+)(?:[/?#]|$))"));
    const QRegularExpressionMatch match = authority.match(text);
    if (!match.hasMatch()) return false;
    bool fits = false;
    const uint port = match.captured(1).toUInt(&fits);
    return !fits || port > 65535;
}

// Where a redirect from `from` leads by its Location header, without the fragment (a place in the
// page, not another address); nothing, with `why`, when it names no target or no address.
std::optional<QUrl> redirectTarget(const QUrl& from, const QByteArray& location, std::string* why) {
    const QByteArray text = location.trimmed();
    if (text.isEmpty()) {
        *why = "the redirect from " + addressOf(from) + " has no target";
        return std::nullopt;
    }
    const QUrl named(QString::fromUtf8(text));
    if (!named.isValid()) {
        *why = "refused redirect to " + quotedText(text) +
               (portOutOfRange(QString::fromUtf8(text)) ? ": its port is out of range" : ": not an address");
        return std::nullopt;
    }
    return from.resolved(named).adjusted(QUrl::RemoveFragment);
}

// What failed; when a redirect led to the address that gave no answer, also that address. Qt ends
// a transfer that stays silent for `timeout` by aborting it: the transfers' own aborts and cancels
// are told apart before this is asked.
std::string failureOf(QNetworkReply* reply, bool redirected, std::chrono::milliseconds timeout) {
    const std::string why = reply->error() == QNetworkReply::OperationCanceledError
                                ? "timed out after " + QString::number(double(timeout.count()) / 1000).toStdString() + " s of silence"
                                : reply->errorString().toStdString();
    if (!redirected || answeredDespiteError(reply)) return why;
    return "the redirect to " + addressOf(reply->url()) + " led nowhere: " + why;
}

// The download's folder: made 0700 when missing; it must be a real folder of this user that no one
// else can enter.
std::string preparePrivateFolder(const std::filesystem::path& folder) {
    std::error_code ec;
    std::filesystem::create_directories(folder, ec);
    if (ec) return folder.string() + ": " + ec.message();
    struct stat status {};
    if (::lstat(folder.c_str(), &status) != 0) return folder.string() + ": " + std::strerror(errno);
    if (!S_ISDIR(status.st_mode)) return folder.string() + " is not a folder";
    if (status.st_uid != ::geteuid()) return folder.string() + " belongs to another user";
    if ((status.st_mode & 077) != 0 && ::chmod(folder.c_str(), 0700) != 0) return folder.string() + ": " + std::strerror(errno);
    return {};
}

} // namespace

struct UpdateTransport::Worker {
    explicit Worker(std::chrono::milliseconds transferTimeout) : transferTimeout(transferTimeout) {}

    struct Transfer {
        QNetworkReply* reply = nullptr;
        bool isDownload = false;
        std::size_t limit = 0;
        QByteArray body;
        std::function<void(FetchResult)> fetchDone;

        std::filesystem::path file;
        int fd = -1;
        dev_t device = 0;
        ino_t inode = 0;
        std::uint64_t maxBytes = 0;
        std::uint64_t written = 0;
        QCryptographicHash hash{QCryptographicHash::Sha256};
        std::function<void(double)> progress;
        std::function<void(DownloadResult)> downloadDone;
        std::string failure;
        bool saveFailed = false;
        bool cancelled = false;
        bool tooLarge = false;
        // The addresses asked for so far (without fragments), and how many redirects led on from the
        // first.
        std::vector<QUrl> visited;
        int redirects = 0;
    };

    const std::chrono::milliseconds transferTimeout;
    QObject* context = nullptr; // lives on the thread
    QNetworkAccessManager* manager = nullptr;
    std::map<TransferId, std::unique_ptr<Transfer>> transfers;
    bool closing = false;

    QNetworkAccessManager& network() {
        if (!manager) manager = new QNetworkAccessManager(context);
        return *manager;
    }

    // `asSent`: the body exactly as the server holds it. Qt would otherwise ask for gzip and undo
    // it, and a server or cache that labels a .tar.gz so would have its bytes changed under the
    // checksum. Redirects come back as answers: redirect() asks for the next address itself.
    QNetworkReply* get(const QUrl& url, bool asSent) {
        QNetworkRequest request(url);
        if (asSent) request.setRawHeader("Accept-Encoding", "identity");
        request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
        request.setTransferTimeout(int(transferTimeout.count()));
        // Loopback (the test sites) never goes through a proxy.
        network().setProxy(isLoopbackHost(url.host()) ? QNetworkProxy(QNetworkProxy::NoProxy)
                                                       : QNetworkProxy(QNetworkProxy::DefaultProxy));
        QNetworkReply* reply = network().get(request);
        reply->setReadBufferSize(readBufferBytes);
        return reply;
    }

    // Asks for `url` on behalf of the transfer; the answer's body goes to it unless the answer is a
    // redirect, which is decided as soon as its headers are in.
    void send(TransferId id, Transfer& t, const QUrl& url) {
        QNetworkReply* reply = get(url, t.isDownload);
        t.reply = reply;
        t.visited.push_back(url.adjusted(QUrl::RemoveFragment));
        QObject::connect(reply, &QNetworkReply::metaDataChanged, context, [this, id, reply] {
            auto it = transfers.find(id);
            if (it != transfers.end() && it->second->reply == reply && isRedirect(reply)) redirect(id, *it->second);
        });
        QObject::connect(reply, &QNetworkReply::readyRead, context, [this, id, reply] {
            auto it = transfers.find(id);
            if (it == transfers.end() || isRedirect(reply)) return; // a redirect's own page is never read
            if (it->second->isDownload) receive(*it->second);
            else collect(*it->second);
        });
        if (t.isDownload) {
            QObject::connect(reply, &QNetworkReply::downloadProgress, context, [this, id, reply](qint64 received, qint64 total) {
                auto it = transfers.find(id);
                if (it == transfers.end() || isRedirect(reply)) return;
                Transfer& t = *it->second;
                if (!t.failure.empty() || t.cancelled) return;
                const double fraction = total > 0 ? std::clamp(double(received) / double(total), 0.0, 1.0) : 0.0;
                t.progress(fraction);
            });
        }
        // Queued: an abort inside one of the handlers finishes the reply at once.
        QObject::connect(reply, &QNetworkReply::finished, context, [this, id] { finish(id); }, Qt::QueuedConnection);
    }

    void finish(TransferId id) {
        auto it = transfers.find(id);
        if (it == transfers.end()) return;
        if (it->second->isDownload) finishDownload(id);
        else finishFetch(id);
    }

    // The transfer's reply is a redirect whose headers are in: asks for the address it names, or
    // ends the transfer saying why not. Either way the redirect's connection is closed at once,
    // its body unread. Each address of a chain is asked once, and only the last answer's body is
    // kept.
    void redirect(TransferId id, Transfer& t) {
        if (!t.failure.empty() || t.cancelled) return;
        QNetworkReply* reply = t.reply;
        const QUrl from = reply->url();
        std::string why;
        const std::optional<QUrl> to = redirectTarget(from, reply->rawHeader("Location"), &why);
        if (to) {
            const std::string where = addressOf(*to);
            if (to->scheme() != QLatin1String("https") && to->scheme() != QLatin1String("http"))
                why = "the redirect to " + where + " led nowhere: only http and https addresses are followed";
            else if (!redirectAllowed(from, *to))
                why = "refused redirect to " + where;
            else if (std::find(t.visited.begin(), t.visited.end(), *to) != t.visited.end())
                why = "the redirects lead in a loop back to " + where;
            else if (t.redirects == maxRedirects)
                why = "more than " + std::to_string(maxRedirects) + " redirects: the next leads to " + where;
        }
        if (!why.empty()) return failTransfer(t, std::move(why));
        ++t.redirects;
        // Its end is not the transfer's.
        QObject::disconnect(reply, nullptr, context, nullptr);
        reply->abort();
        reply->deleteLater();
        send(id, t, *to);
    }

    void collect(Transfer& t) {
        t.body += t.reply->readAll();
        if (std::size_t(t.body.size()) > t.limit && t.failure.empty()) {
            t.failure = "the answer is larger than " + std::to_string(t.limit) + " bytes";
            t.tooLarge = true;
            t.reply->abort();
        }
    }

    void startFetch(TransferId id, const QUrl& url, std::size_t limit, std::function<void(FetchResult)> done) {
        if (closing) return;
        auto transfer = std::make_unique<Transfer>();
        transfer->limit = limit;
        transfer->fetchDone = std::move(done);
        Transfer& t = *transfer;
        transfers.emplace(id, std::move(transfer));
        send(id, t, url);
    }

    void finishFetch(TransferId id) {
        auto node = transfers.extract(id);
        if (node.empty() || closing) return;
        Transfer& t = *node.mapped();
        t.reply->deleteLater();
        FetchResult result;
        if (!t.failure.empty()) {
            result.error = t.failure;
            result.tooLarge = t.tooLarge;
        } else if (t.reply->error() != QNetworkReply::NoError && !answeredDespiteError(t.reply)) {
            result.error = failureOf(t.reply, t.redirects > 0, transferTimeout);
        } else {
            // The server answered: its status is not the transport's business.
            t.body += t.reply->readAll();
            if (std::size_t(t.body.size()) > t.limit) {
                result.error = "the answer is larger than " + std::to_string(t.limit) + " bytes";
                result.tooLarge = true;
            } else {
                result.ok = true;
                result.body.assign(t.body.constData(), std::size_t(t.body.size()));
            }
        }
        t.fetchDone(std::move(result));
    }

    void startDownload(TransferId id, const QUrl& url, std::filesystem::path file, std::uint64_t maxBytes,
                       std::function<void(double)> progress, std::function<void(DownloadResult)> done) {
        if (closing) return;
        auto transfer = std::make_unique<Transfer>();
        transfer->isDownload = true;
        transfer->file = std::move(file);
        transfer->maxBytes = maxBytes;
        transfer->progress = std::move(progress);
        transfer->downloadDone = std::move(done);
        Transfer& t = *transfer;
        std::string problem = preparePrivateFolder(t.file.parent_path());
        if (problem.empty()) {
            if (::unlink(t.file.c_str()) != 0 && errno != ENOENT) problem = t.file.string() + ": " + std::strerror(errno);
        }
        if (problem.empty()) {
            t.fd = ::open(t.file.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
            struct stat status {};
            if (t.fd < 0 || ::fstat(t.fd, &status) != 0) problem = t.file.string() + ": " + std::strerror(errno);
            t.device = status.st_dev;
            t.inode = status.st_ino;
        }
        if (!problem.empty()) {
            if (t.fd >= 0) ::close(t.fd);
            DownloadResult result;
            result.kind = DownloadResult::Kind::saveFailed;
            result.error = problem;
            t.downloadDone(std::move(result));
            return;
        }
        transfers.emplace(id, std::move(transfer));
        send(id, t, url);
    }

    void failTransfer(Transfer& t, std::string why, bool saving = false) {
        if (!t.failure.empty()) return;
        t.failure = std::move(why);
        t.saveFailed = saving;
        t.reply->abort();
    }

    void receive(Transfer& t) {
        if (!t.failure.empty() || t.cancelled) return;
        const int status = httpStatus(t.reply);
        if (status < 200 || status > 299) return failTransfer(t, "the server answered with HTTP status " + std::to_string(status));
        const QVariant announced = t.reply->header(QNetworkRequest::ContentLengthHeader);
        const std::uint64_t limit = announced.isValid() ? std::min<std::uint64_t>(t.maxBytes, announced.toULongLong()) : t.maxBytes;
        if (announced.isValid() && announced.toULongLong() > t.maxBytes)
            return failTransfer(t, "the release is larger than " + std::to_string(t.maxBytes) + " bytes");
        const QByteArray chunk = t.reply->readAll();
        if (t.written + std::uint64_t(chunk.size()) > limit)
            return failTransfer(t, "the server sent more than " + std::to_string(limit) + " bytes");
        const char* data = chunk.constData();
        std::size_t left = std::size_t(chunk.size());
        while (left > 0) {
            const ssize_t count = ::write(t.fd, data, left);
            if (count < 0 && errno == EINTR) continue;
            if (count < 0) return failTransfer(t, std::strerror(errno), true);
            data += count;
            left -= std::size_t(count);
        }
        t.hash.addData(chunk);
        t.written += std::uint64_t(chunk.size());
    }

    void removeFile(Transfer& t) {
        struct stat status {};
        if (::lstat(t.file.c_str(), &status) == 0 && status.st_dev == t.device && status.st_ino == t.inode) ::unlink(t.file.c_str());
    }

    void finishDownload(TransferId id) {
        auto node = transfers.extract(id);
        if (node.empty()) return;
        Transfer& t = *node.mapped();
        t.reply->deleteLater();
        if (t.failure.empty() && !t.cancelled && t.reply->error() == QNetworkReply::NoError) receive(t);
        DownloadResult result;
        const QVariant announced = t.reply->header(QNetworkRequest::ContentLengthHeader);
        const int status = httpStatus(t.reply);
        if (t.cancelled) {
            result.kind = DownloadResult::Kind::cancelled;
        } else if (!t.failure.empty()) {
            result.kind = t.saveFailed ? DownloadResult::Kind::saveFailed : DownloadResult::Kind::failed;
            result.error = t.failure;
        } else if (t.reply->error() != QNetworkReply::NoError) {
            result.error = failureOf(t.reply, t.redirects > 0, transferTimeout);
        } else if (status < 200 || status > 299) {
            result.error = "the server answered with HTTP status " + std::to_string(status);
        } else if (announced.isValid() && announced.toULongLong() != t.written) {
            result.error = "the download ended after " + std::to_string(t.written) + " of " +
                           std::to_string(announced.toULongLong()) + " bytes";
        } else if (::fsync(t.fd) != 0) {
            result.kind = DownloadResult::Kind::saveFailed;
            result.error = std::strerror(errno);
        } else {
            result.kind = DownloadResult::Kind::saved;
            result.sha256 = t.hash.result().toHex().toStdString();
        }
        if (::close(t.fd) != 0 && result.kind == DownloadResult::Kind::saved) {
            result.kind = DownloadResult::Kind::saveFailed;
            result.error = std::strerror(errno);
        }
        t.fd = -1;
        if (result.kind != DownloadResult::Kind::saved) removeFile(t);
        if (!closing) t.downloadDone(std::move(result));
    }

    void cancel(TransferId id) {
        auto it = transfers.find(id);
        if (it == transfers.end()) return;
        Transfer& t = *it->second;
        if (t.isDownload) t.cancelled = true;
        else if (t.failure.empty()) t.failure = "cancelled";
        t.reply->abort();
    }

    void shutDown() {
        closing = true;
        while (!transfers.empty()) {
            auto node = transfers.extract(transfers.begin());
            Transfer& t = *node.mapped();
            QObject::disconnect(t.reply, nullptr, context, nullptr);
            t.reply->abort();
            delete t.reply;
            if (t.fd >= 0) {
                ::close(t.fd);
                removeFile(t);
            }
        }
        delete manager;
        manager = nullptr;
    }
};

// The transfers' thread: Qt's network access needs an event loop of its own there. Work reaches it
// through a locked queue and an eventfd, and the thread is joined at the end, so that every handover
// is plain to see for the thread checkers, whatever Qt does inside.
class UpdateTransport::Thread {
public:
    explicit Thread(Worker& worker) : worker_(worker), thread_([this] { run(); }) {}

    // Ends the loop (transfers still running are dropped) and joins the thread.
    ~Thread() {
        post([this] {
            stopping_ = true;
            loop_->quit();
        });
        thread_.join();
        ::close(wake_);
    }

    void post(std::function<void()> task) {
        {
            std::lock_guard lock(mutex_);
            tasks_.push_back(std::move(task));
        }
        const std::uint64_t one = 1;
        (void)!::write(wake_, &one, sizeof one);
    }

private:
    void run() {
        ThreadNames::nameCurrentThread(threadLabel);
        QEventLoop loop;
        loop_ = &loop;
        QObject context;
        worker_.context = &context;
        QSocketNotifier wake(wake_, QSocketNotifier::Read);
        QObject::connect(&wake, &QSocketNotifier::activated, &context, [this] { drain(); });
        drain();
        // A loop quit before it runs would run on: the end may already have been asked for.
        if (!stopping_) loop.exec();
        worker_.shutDown();
        worker_.context = nullptr;
    }

    void drain() {
        std::uint64_t count = 0;
        (void)!::read(wake_, &count, sizeof count);
        for (;;) {
            std::function<void()> task;
            {
                std::lock_guard lock(mutex_);
                if (tasks_.empty()) return;
                task = std::move(tasks_.front());
                tasks_.pop_front();
            }
            task();
        }
    }

    Worker& worker_;
    int wake_ = ::eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
    std::mutex mutex_;
    std::deque<std::function<void()>> tasks_;
    QEventLoop* loop_ = nullptr; // the thread's own, as is the flag
    bool stopping_ = false;
    std::thread thread_;
};

UpdateTransport::UpdateTransport(std::chrono::milliseconds transferTimeout)
    : worker_(std::make_unique<Worker>(transferTimeout)), thread_(std::make_unique<Thread>(*worker_)) {}

UpdateTransport::~UpdateTransport() { thread_.reset(); }

UpdateTransport::TransferId UpdateTransport::fetch(const std::string& url, std::size_t limit,
                                                   std::function<void(FetchResult)> done) {
    const TransferId id = ++lastId_;
    Worker* worker = worker_.get();
    thread_->post([worker, id, url, limit, done = std::move(done)]() mutable {
        worker->startFetch(id, QUrl(QString::fromStdString(url)), limit, std::move(done));
    });
    return id;
}

UpdateTransport::TransferId UpdateTransport::download(const std::string& url, const std::filesystem::path& file,
                                                      std::uint64_t maxBytes, std::function<void(double)> progress,
                                                      std::function<void(DownloadResult)> done) {
    const TransferId id = ++lastId_;
    Worker* worker = worker_.get();
    thread_->post([worker, id, url, file, maxBytes, progress = std::move(progress), done = std::move(done)]() mutable {
        worker->startDownload(id, QUrl(QString::fromStdString(url)), file, maxBytes, std::move(progress), std::move(done));
    });
    return id;
}

void UpdateTransport::cancel(TransferId id) {
    Worker* worker = worker_.get();
    thread_->post([worker, id] { worker->cancel(id); });
}

bool UpdateTransport::isAllowedAddress(const std::string& text) {
    const QUrl url(QString::fromStdString(text), QUrl::StrictMode);
    if (!url.isValid() || url.host().isEmpty() || !url.userInfo().isEmpty()) return false;
    if (url.scheme() == QLatin1String("https")) return true;
    return url.scheme() == QLatin1String("http") && isLoopbackHost(url.host());
}

bool UpdateTransport::isLoopbackAddress(const std::string& text) {
    const QUrl url(QString::fromStdString(text), QUrl::StrictMode);
    return url.isValid() && isLoopbackHost(url.host());
}

} // namespace orvessa
