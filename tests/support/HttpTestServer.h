#pragma once
// A small HTTP/1.1 server on 127.0.0.1 for tests, on a thread of its own: each path answers with a
// scripted list of responses (the n-th request gets the n-th, the last one repeats), sent at once,
// in chunks with pauses, cut off by a reset after some bytes, with a length that differs from the
// body, or without end. It counts the requests and the body bytes sent per path. Each connection
// carries one request.
#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace orvessa::test {

class HttpTestServer {
public:
    struct Response {
        int status = 200;
        std::string body;
        // The announced Content-Length: the body's size unless given; none at all when
        // `announceLength` is false (the end of the body is the end of the connection).
        std::optional<std::size_t> contentLength;
        bool announceLength = true;
        std::vector<std::pair<std::string, std::string>> headers;
        // 0 sends the body at once; else in pieces of this size with `pauseMilliseconds` between.
        std::size_t chunkSize = 0;
        int pauseMilliseconds = 0;
        // Before the status line.
        int delayMilliseconds = 0;
        // Resets the connection once this many bytes of the body are out.
        std::optional<std::size_t> resetAfter;
        // The body (not empty) is sent again and again, with no length announced, until the client
        // closes the connection; `chunkSize` and `pauseMilliseconds` set the pace (without either,
        // as fast as the client reads).
        bool endless = false;
    };

    HttpTestServer();
    ~HttpTestServer();
    HttpTestServer(const HttpTestServer&) = delete;
    HttpTestServer& operator=(const HttpTestServer&) = delete;

    // "http://127.0.0.1:<port>".
    std::string baseURL() const;
    // Paths without a route answer 404.
    void route(const std::string& path, std::vector<Response> responses);
    void route(const std::string& path, Response response) { route(path, std::vector<Response>{std::move(response)}); }
    int requestCount(const std::string& path) const;
    // Connections closed by the client before the response was complete.
    int abortedCount(const std::string& path) const;
    // The bytes of body handed to the connections of `path` so far.
    std::uint64_t bodyBytesSent(const std::string& path) const;

    static Response ok(std::string body) {
        Response response;
        response.body = std::move(body);
        return response;
    }
    static Response redirect(std::string to) {
        Response response;
        response.status = 302;
        response.headers = {{"Location", std::move(to)}};
        return response;
    }

private:
    struct Worker;
    class Thread;
    friend struct Worker;
    Response take(const std::string& path);

    mutable std::mutex mutex_;
    std::map<std::string, std::vector<Response>> routes_;
    std::map<std::string, int> counts_;
    std::map<std::string, int> aborted_;
    std::map<std::string, std::uint64_t> sent_;
    int port_ = 0;
    std::unique_ptr<Thread> thread_;
};

// An address on 127.0.0.1 that refuses connections while the object lives: its port is bound, so
// no one else takes it, but nothing listens.
class ClosedPort {
public:
    ClosedPort();
    ~ClosedPort();
    ClosedPort(const ClosedPort&) = delete;
    ClosedPort& operator=(const ClosedPort&) = delete;
    // "http://127.0.0.1:<port><path>".
    std::string url(const std::string& path) const;

private:
    int fd_ = -1;
    int port_ = 0;
};

} // namespace orvessa::test
