#include "HttpTestServer.h"

#include <QCoreApplication>
#include <QHostAddress>
#include <QPointer>
#include <QTcpServer>
#include <QTcpSocket>
#include <QEventLoop>
#include <QTimer>

#include <arpa/inet.h>
#include <poll.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <future>
#include <thread>
#include <stdexcept>

namespace orvessa::test {

struct HttpTestServer::Worker : QObject {
    explicit Worker(HttpTestServer& owner) : owner(owner) {}

    void start() {
        server = new QTcpServer(this);
        server->listen(QHostAddress::LocalHost, 0); // port 0 when it cannot: every request then fails
        QObject::connect(server, &QTcpServer::newConnection, this, [this] {
            while (QTcpSocket* socket = server->nextPendingConnection()) accept(socket);
        });
    }

    void accept(QTcpSocket* socket) {
        auto request = std::make_shared<QByteArray>();
        auto answered = std::make_shared<bool>(false);
        QObject::connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
        QObject::connect(socket, &QTcpSocket::readyRead, this, [this, socket, request, answered] {
            if (*answered) return;
            request->append(socket->readAll());
            const qsizetype end = request->indexOf("\r\n\r\n");
            if (end < 0) return;
            *answered = true;
            request->truncate(end + 4);
            const QList<QByteArray> line = request->left(request->indexOf("\r\n")).split(' ');
            const std::string path = line.size() >= 2 ? line[1].toStdString() : std::string();
            answer(socket, path, owner.take(path));
        });
    }

    void answer(QPointer<QTcpSocket> socket, const std::string& path, const Response& response) {
        auto send = [this, socket, path, response] {
            if (!socket) return;
            QByteArray head = "HTTP/1.1 " + QByteArray::number(response.status) + " Scripted\r\nConnection: close\r\n";
            if (response.announceLength && !response.endless)
                head += "Content-Length: " + QByteArray::number(qulonglong(response.contentLength.value_or(response.body.size()))) + "\r\n";
            for (const auto& [name, value] : response.headers) head += QByteArray::fromStdString(name + ": " + value + "\r\n");
            head += "\r\n";
            socket->write(head);
            if (response.endless && !response.chunkSize && !response.pauseMilliseconds) return pour(socket, path, response.body);
            sendBody(socket, path, response, 0);
        };
        if (response.delayMilliseconds > 0) QTimer::singleShot(response.delayMilliseconds, this, send);
        else send();
    }

    void sendBody(QPointer<QTcpSocket> socket, const std::string& path, const Response& response, std::size_t offset) {
        if (!socket || socket->state() != QAbstractSocket::ConnectedState) {
            std::lock_guard lock(owner.mutex_);
            ++owner.aborted_[path];
            return;
        }
        const std::size_t total = response.body.size();
        std::size_t end = response.chunkSize ? std::min(total, offset + response.chunkSize) : total;
        if (response.resetAfter) end = std::min(end, *response.resetAfter);
        socket->write(response.body.data() + offset, qint64(end - offset));
        {
            std::lock_guard lock(owner.mutex_);
            owner.sent_[path] += end - offset;
        }
        if (response.resetAfter && end >= *response.resetAfter) {
            socket->waitForBytesWritten(2000);
            const linger reset{1, 0};
            ::setsockopt(int(socket->socketDescriptor()), SOL_SOCKET, SO_LINGER, &reset, sizeof reset);
            socket->abort();
            return;
        }
        if (end >= total && !response.endless) {
            socket->disconnectFromHost();
            return;
        }
        const std::size_t next = end >= total ? 0 : end;
        QTimer::singleShot(response.pauseMilliseconds, this, [this, socket, path, response, next] { sendBody(socket, path, response, next); });
    }

    // An endless body without a pace goes out as fast as the client takes it, which an event loop's
    // turns would hold back: a thread of its own writes it to a copy of the connection's socket
    // until the client closes.
    void pour(QTcpSocket* socket, const std::string& path, const std::string& body) {
        while (socket->bytesToWrite() > 0 && socket->waitForBytesWritten(2000)) {
        }
        const int fd = ::dup(int(socket->socketDescriptor()));
        if (fd < 0) return;
        pourers.emplace_back([this, fd, path, body] {
            std::size_t offset = 0;
            while (!stopping) {
                pollfd writable{fd, POLLOUT, 0};
                if (::poll(&writable, 1, 100) <= 0) continue;
                const ssize_t count = ::send(fd, body.data() + offset, body.size() - offset, MSG_NOSIGNAL | MSG_DONTWAIT);
                if (count < 0 && (errno == EAGAIN || errno == EINTR)) continue;
                if (count <= 0) break;
                offset = (offset + std::size_t(count)) % body.size();
                std::lock_guard lock(owner.mutex_);
                owner.sent_[path] += std::size_t(count);
            }
            ::close(fd);
            std::lock_guard lock(owner.mutex_);
            ++owner.aborted_[path];
        });
    }

    ~Worker() override {
        stopping = true;
        for (std::thread& pourer : pourers) pourer.join();
    }

    HttpTestServer& owner;
    QTcpServer* server = nullptr;
    std::atomic<bool> stopping{false};
    std::vector<std::thread> pourers;
};

// The server's thread: the listening socket is made, served and closed there; the port comes back
// through a promise and the thread is joined, so that the handovers are plain to the thread checkers.
class HttpTestServer::Thread {
public:
    explicit Thread(HttpTestServer& owner) : owner_(owner) {
        std::promise<QEventLoop*> started;
        std::future<QEventLoop*> loop = started.get_future();
        thread_ = std::thread([this, &started] {
            QEventLoop running;
            Worker worker(owner_);
            worker.start();
            port = worker.server->serverPort();
            started.set_value(&running);
            running.exec();
        });
        loop_ = loop.get();
    }
    ~Thread() {
        QMetaObject::invokeMethod(loop_, "quit", Qt::QueuedConnection);
        thread_.join();
    }
    int port = 0;

private:
    HttpTestServer& owner_;
    QEventLoop* loop_ = nullptr;
    std::thread thread_;
};

HttpTestServer::HttpTestServer() : thread_(std::make_unique<Thread>(*this)) { port_ = thread_->port; }

HttpTestServer::~HttpTestServer() { thread_.reset(); }

std::string HttpTestServer::baseURL() const { return "http://127.0.0.1:" + std::to_string(port_); }

void HttpTestServer::route(const std::string& path, std::vector<Response> responses) {
    std::lock_guard lock(mutex_);
    routes_[path] = std::move(responses);
}

int HttpTestServer::requestCount(const std::string& path) const {
    std::lock_guard lock(mutex_);
    auto it = counts_.find(path);
    return it == counts_.end() ? 0 : it->second;
}

int HttpTestServer::abortedCount(const std::string& path) const {
    std::lock_guard lock(mutex_);
    auto it = aborted_.find(path);
    return it == aborted_.end() ? 0 : it->second;
}

std::uint64_t HttpTestServer::bodyBytesSent(const std::string& path) const {
    std::lock_guard lock(mutex_);
    auto it = sent_.find(path);
    return it == sent_.end() ? 0 : it->second;
}

HttpTestServer::Response HttpTestServer::take(const std::string& path) {
    std::lock_guard lock(mutex_);
    const int index = counts_[path]++;
    auto it = routes_.find(path);
    if (it == routes_.end() || it->second.empty()) {
        Response missing;
        missing.status = 404;
        missing.body = "<html><body>Not Found</body></html>";
        return missing;
    }
    return it->second[std::min<std::size_t>(std::size_t(index), it->second.size() - 1)];
}

ClosedPort::ClosedPort() : fd_(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0)) {
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t size = sizeof address;
    if (fd_ < 0 || ::bind(fd_, reinterpret_cast<sockaddr*>(&address), size) != 0 ||
        ::getsockname(fd_, reinterpret_cast<sockaddr*>(&address), &size) != 0)
        throw std::runtime_error("no port on 127.0.0.1 to hold closed");
    port_ = ntohs(address.sin_port);
}

ClosedPort::~ClosedPort() { ::close(fd_); }

std::string ClosedPort::url(const std::string& path) const { return "http://127.0.0.1:" + std::to_string(port_) + path; }

} // namespace orvessa::test
