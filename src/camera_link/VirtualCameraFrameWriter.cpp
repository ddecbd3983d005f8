#include "VirtualCameraFrameWriter.h"

#include "CameraLink.h"
#include "PeerCredentials.h"
#include "VirtualCameraEncoder.h"
#include "platform/foundation/FrameTrace.h"
#include "platform/foundation/HostClock.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/SerialQueue.h"
#include "platform/foundation/ThreadNames.h"
#include "platform/video/ColorConversion.h"

#include <algorithm>
#include <arpa/inet.h>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <new>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

namespace orvessa {
namespace {
constexpr const char* publishQueueLabel = "com.tevandel.Orvessa.VirtualCamera.publish";
constexpr const char* listenerThreadLabel = "Orvessa VirtualCamera Listener";
constexpr const char* clientThreadLabel = "Orvessa VirtualCamera Client";
constexpr int listenBacklog = 4;
constexpr auto descriptorShortageBackoff = std::chrono::milliseconds(100);

// Sends the whole buffer; false when a send fails or times out, or when the reply is still not
// through by its deadline (a peer that lets a few bytes in now and then would otherwise restart the
// socket's send timeout for ever).
bool sendAll(int fd, const std::uint8_t* bytes, std::size_t count, std::chrono::steady_clock::time_point deadline,
             int flags = 0) {
    while (count > 0) {
        const ssize_t sent = ::send(fd, bytes, count, flags | MSG_NOSIGNAL);
        if (sent < 0 && errno == EINTR) continue;
        if (sent <= 0) return false;
        bytes += sent;
        count -= static_cast<std::size_t>(sent);
        if (count > 0 && std::chrono::steady_clock::now() >= deadline) return false;
    }
    return true;
}

std::unique_ptr<std::uint8_t[]> allocateBytes(std::size_t size) {
    return std::unique_ptr<std::uint8_t[]>(new (std::nothrow) std::uint8_t[size]);
}

std::int64_t steadyNow() { return std::chrono::steady_clock::now().time_since_epoch().count(); }

double secondsSince(std::int64_t then) {
    return std::chrono::duration<double>(std::chrono::steady_clock::duration(steadyNow() - then)).count();
}
} // namespace

std::optional<std::size_t> VirtualCameraFrameWriter::connectionToReplace(const std::vector<std::chrono::nanoseconds>& sinceExchange,
                                                                         std::chrono::nanoseconds replaceable) {
    std::optional<std::size_t> longest;
    for (std::size_t i = 0; i < sinceExchange.size(); ++i)
        if (sinceExchange[i] >= replaceable && (!longest || sinceExchange[i] > sinceExchange[*longest])) longest = i;
    return longest;
}

VirtualCameraFrameWriter& VirtualCameraFrameWriter::shared() {
    static VirtualCameraFrameWriter writer(cameraLinkPort());
    static const bool encoderInstalled =
        (writer.setEncoder(std::make_unique<VirtualCameraEncoder>(writer, EncoderEnvironment::fromSystem())), true);
    (void)encoderInstalled;
    return writer;
}

VirtualCameraFrameWriter::VirtualCameraFrameWriter(std::uint16_t port, ConnectionLimits limits)
    : port_(port), limits_(limits), publishQueue_(std::make_unique<SerialQueue>(publishQueueLabel)) {
    // Created first, so both outlive a writer that lives until exit.
    NotificationCenter::defaultCenter();
    virtualCameraLog();
}

VirtualCameraFrameWriter::~VirtualCameraFrameWriter() {
    {
        std::lock_guard guard(lock_);
        stopping_ = true;
    }
    stopped_.notify_all();
    // Taken out under the lock: until then the listener thread may hand it work.
    std::unique_ptr<SerialQueue> publishQueue;
    {
        std::lock_guard guard(pendingMutex_);
        publishQueue = std::move(publishQueue_);
    }
    publishQueue.reset();
    encoder_.reset();

    // A shut-down listening socket wakes accept(); the listener thread then sees stopping_.
    {
        std::lock_guard guard(lock_);
        if (serverFD_ >= 0) ::shutdown(serverFD_, SHUT_RDWR);
    }
    if (listenerThread_.joinable()) listenerThread_.join();
    {
        std::lock_guard guard(lock_);
        if (serverFD_ >= 0) ::close(serverFD_);
        serverFD_ = -1;
    }
    // No connection is added any more; wake every connection thread and wait for it.
    {
        std::lock_guard guard(connectionsMutex_);
        for (const auto& connection : connections_)
            if (connection->fd >= 0) ::shutdown(connection->fd, SHUT_RDWR);
    }
    for (const auto& connection : connections_) connection->thread.join();
}

// MARK: - Publishing

void VirtualCameraFrameWriter::enqueuePublish(PixelBufferRef pixelBuffer, int frameRate) {
    ensureReady();
    if (!pixelBuffer) return;
    bool schedule = false;
    {
        std::lock_guard guard(pendingMutex_);
        pending_.push_back({std::move(pixelBuffer), frameRate, HostClock::now()});
        if (pending_.size() > maxPendingFrames) {
            pending_.pop_front();
            ++droppedFrameCount_;
        }
        schedule = !std::exchange(drainScheduled_, true);
    }
    if (schedule) publishQueue_->async([this] { drainPendingFrames(); });
}

void VirtualCameraFrameWriter::drainPendingFrames() {
    for (;;) {
        PendingFrame frame;
        {
            std::lock_guard guard(pendingMutex_);
            if (pending_.empty()) {
                drainScheduled_ = false;
                return;
            }
            frame = std::move(pending_.front());
            pending_.pop_front();
        }
        if (!stopping_) publish(frame);
    }
}

// Listener thread.
void VirtualCameraFrameWriter::awaitKeyframeCarrier(std::uint64_t frameCountAtAdmission) {
    std::lock_guard guard(pendingMutex_);
    if (publishQueue_)
        publishQueue_->asyncAfter(limits_.keyframeWait,
                                  [this, frameCountAtAdmission] { publishLastPictureIfNoneSince(frameCountAtAdmission); });
}

// Publish queue.
void VirtualCameraFrameWriter::publishLastPictureIfNoneSince(std::uint64_t frameCount) {
    {
        std::lock_guard guard(pendingMutex_);
        if (!pending_.empty()) return; // a frame on its way carries the keyframe
    }
    PendingFrame again;
    {
        std::lock_guard guard(lock_);
        if (!lastPicture_ || currentFrameCount_ != frameCount || !isServingFrames_) return;
        // A stored raw frame serves any newcomer as it is, and an encoded one once a keyframe came;
        // a picture skipped while no client was connected has not gone out at all.
        if (!lastPictureSkipped_ && (!encoderSessionOpen_ || !forceKeyframeNext_)) return;
        again = {lastPicture_->pixelBuffer, lastPicture_->frameRate, HostClock::now()};
    }
    publish(again);
}

void VirtualCameraFrameWriter::waitUntilPublished() {
    publishQueue_->sync([this] { drainPendingFrames(); });
}

std::uint64_t VirtualCameraFrameWriter::droppedFrameCount() const {
    std::lock_guard guard(pendingMutex_);
    return droppedFrameCount_;
}

void VirtualCameraFrameWriter::setEncoder(std::unique_ptr<VirtualCameraFrameEncoder> encoder) {
    publishQueue_->sync([&] {
        encoder_ = std::move(encoder);
        encoderSessionOpen_ = encoder_ && encoder_->hasSession();
    });
}

PixelFormat VirtualCameraFrameWriter::preferredPixelFormat() const {
    return encoderSessionOpen_ ? PixelFormat::yuv420p : PixelFormat::bgra;
}

void VirtualCameraFrameWriter::publish(const PendingFrame& pending) {
    const PixelBufferRef& pixelBuffer = pending.pixelBuffer;
    const int frameRate = pending.frameRate;
    if (pixelBuffer->width() <= 0 || pixelBuffer->height() <= 0) return;
    bool passed = false, keyframe = false, warnNoConsumer = false;
    {
        std::lock_guard guard(lock_);
        if (!isReady_ || !isServingFrames_) return;
        lastPicture_ = pending;
        lastPictureSkipped_ = activeClientCount_ == 0;
        if (activeClientCount_ == 0) {
            warnNoConsumer = !std::exchange(hasWarnedNoConsumer_, true);
        } else {
            hasWarnedNoConsumer_ = false;
            keyframe = std::exchange(forceKeyframeNext_, false);
            passed = true;
        }
    }
    if (warnNoConsumer) virtualCameraLog().info("publish skipped: no connected camera client");
    if (!passed) return;

    publishTimes_ = {pixelBuffer->presentationTime(), pending.enqueuedAt, HostClock::now()};
    const auto rate = static_cast<std::uint32_t>(std::max(frameRate, 1));
    const bool encoded = encoder_ && encoder_->ensureEncoder(pixelBuffer->width(), pixelBuffer->height(), rate);
    encoderSessionOpen_ = encoded;
    if (encoded)
        encoder_->encodeFrame(pixelBuffer, frameRate, keyframe);
    else
        publishRaw(pixelBuffer, frameRate); // the keyframe request is spent
}

void VirtualCameraFrameWriter::publishRaw(const PixelBufferRef& picture, int frameRate) {
    // The link's raw form is BGRA rows: a YUV picture (rendered while an encoder was open) is
    // converted back rather than lost.
    PixelBufferRef pixelBuffer = picture;
    if (picture->pixelFormat() != PixelFormat::bgra) {
        pixelBuffer = PixelBuffer::create(picture->width(), picture->height(), PixelFormat::bgra);
        if (!pixelBuffer) return;
        if (!toBgra_) toBgra_ = std::make_unique<ColorConverter>();
        toBgra_->convert(*picture, *pixelBuffer);
    }
    const int width = pixelBuffer->width(), height = pixelBuffer->height(), bytesPerRow = pixelBuffer->bytesPerRow();
    if (width <= 0 || height <= 0) return;
    const std::size_t payloadSize = std::size_t(height) * std::size_t(bytesPerRow);
    if (payloadSize > virtualCameraMaxPayloadSize) return;

    std::lock_guard gate(writeGate_);
    std::uint8_t* back = nullptr;
    {
        std::lock_guard guard(lock_);
        if (!isReady_ || !isServingFrames_ || activeClientCount_ < 1) return;
        if (payloadBufferSize_ < payloadSize && !growPayloadBuffers(payloadSize)) return;
        back = payloadBuffers_[1 - currentPayloadIndex_].get();
        if (!back) return;
    }
    // Only writeGate_ is held during the copy: connections keep reading the front buffer.
    std::memcpy(back, pixelBuffer->baseAddress(), payloadSize);
    std::uint64_t frameCount = 0, storedAt = 0;
    {
        std::lock_guard guard(lock_);
        // Serving may have ended during the copy; the frame must not come back as current.
        if (!isServingFrames_) return;
        VirtualCameraWireHeader header;
        header.width = static_cast<std::uint32_t>(width);
        header.height = static_cast<std::uint32_t>(height);
        header.bytesPerRow = static_cast<std::uint32_t>(bytesPerRow);
        header.pixelFormat = static_cast<std::uint32_t>(pixelBuffer->pixelFormat());
        header.frameRate = static_cast<std::uint32_t>(std::max(frameRate, 1));
        header.reserved = static_cast<std::uint32_t>(VirtualCameraFrameKind::ordinary);
        header.payloadSize = payloadSize;
        frameCount = commitBackBuffer(header);
        storedAt = currentHeader_->timestamp;
    }
    traceStored(frameCount, storedAt);
    if (frameCount % 60 == 0)
        virtualCameraLog().info("published frame %llu (%dx%d bpr=%d payload=%d)", static_cast<unsigned long long>(frameCount),
                                width, height, bytesPerRow, static_cast<int>(payloadSize));
}

void VirtualCameraFrameWriter::storeEncodedFrame(const EncodedCameraFrame& frame) {
    const std::size_t totalSize = frame.parameterSets.size() + frame.data.size();
    // Above the limit a client reads no payload and then loses step: such a frame is not stored.
    if (frame.data.empty() || totalSize > virtualCameraMaxPayloadSize) return;

    std::lock_guard gate(writeGate_);
    std::uint64_t frameCount = 0, storedAt = 0;
    {
        std::lock_guard guard(lock_);
        if (!isReady_ || !isServingFrames_) return;
        if (payloadBufferSize_ < totalSize && !growPayloadBuffers(totalSize)) return;
        std::uint8_t* back = payloadBuffers_[1 - currentPayloadIndex_].get();
        if (!back) return;
        if (!frame.parameterSets.empty()) std::memcpy(back, frame.parameterSets.data(), frame.parameterSets.size());
        std::memcpy(back + frame.parameterSets.size(), frame.data.data(), frame.data.size());
        VirtualCameraWireHeader header;
        header.width = static_cast<std::uint32_t>(frame.width);
        header.height = static_cast<std::uint32_t>(frame.height);
        header.bytesPerRow = 0;
        header.pixelFormat = frame.codec;
        header.frameRate = static_cast<std::uint32_t>(std::max(frame.frameRate, 1));
        header.reserved = static_cast<std::uint32_t>(frame.keyframe ? VirtualCameraFrameKind::keyframe
                                                                    : VirtualCameraFrameKind::ordinary);
        header.payloadSize = totalSize;
        frameCount = commitBackBuffer(header);
        storedAt = currentHeader_->timestamp;
    }
    traceStored(frameCount, storedAt);
    if (frameCount % 60 == 0)
        virtualCameraLog().info("published H.%d frame %llu (%dx%d keyframe=%d payload=%d)",
                                frame.codec == pixelFormatHEVC ? 265 : 264, static_cast<unsigned long long>(frameCount),
                                frame.width, frame.height, frame.keyframe ? 1 : 0, static_cast<int>(totalSize));
}

// lock_ held: the filled back buffer becomes the front one, and `header`, numbered and stamped
// here, describes the current frame.
std::uint64_t VirtualCameraFrameWriter::commitBackBuffer(VirtualCameraWireHeader header) {
    currentPayloadIndex_ = 1 - currentPayloadIndex_;
    header.frameCount = ++currentFrameCount_;
    header.timestamp = HostClock::now();
    hasEverPublished_ = true;
    currentHeader_ = header;
    return header.frameCount;
}

// The publish queue (the encoder stores from within the encode it runs there).
void VirtualCameraFrameWriter::traceStored(std::uint64_t frameCount, std::uint64_t storedAt) {
    if (!FrameTrace::enabled()) return;
    if (publishTimes_.captured) FrameTrace::mark("grab", frameCount, publishTimes_.captured);
    FrameTrace::mark("render", frameCount, publishTimes_.enqueued);
    FrameTrace::mark("publish", frameCount, publishTimes_.published);
    FrameTrace::mark("store", frameCount, storedAt);
}

void VirtualCameraFrameWriter::requestKeyframe() {
    std::lock_guard guard(lock_);
    forceKeyframeNext_ = true;
}

// Both locks held. Keeps the current frame servable; the capacity never shrinks.
bool VirtualCameraFrameWriter::growPayloadBuffers(std::size_t size) {
    std::unique_ptr<std::uint8_t[]> grown[2] = {allocateBytes(size), allocateBytes(size)};
    if (!grown[0] || !grown[1]) return false;
    if (currentHeader_ && currentHeader_->payloadSize != 0) {
        const std::size_t keep = std::min<std::size_t>(size, currentHeader_->payloadSize);
        std::memcpy(grown[currentPayloadIndex_].get(), payloadBuffers_[currentPayloadIndex_].get(), keep);
    }
    payloadBuffers_[0] = std::move(grown[0]);
    payloadBuffers_[1] = std::move(grown[1]);
    payloadBufferSize_ = size;
    return true;
}

// MARK: - Serving

void VirtualCameraFrameWriter::beginFrameServing() {
    std::lock_guard guard(lock_);
    lastPostedListenerOK_.reset();
    isServingFrames_ = true;
    forceKeyframeNext_ = true;
}

void VirtualCameraFrameWriter::endFrameServing() {
    std::lock_guard guard(lock_);
    isServingFrames_ = false;
    currentHeader_.reset();
    lastPicture_.reset();
}

int VirtualCameraFrameWriter::activeClientCount() const {
    std::lock_guard guard(lock_);
    return activeClientCount_;
}

int VirtualCameraFrameWriter::requestsInProgress() {
    std::lock_guard guard(connectionsMutex_);
    int count = 0;
    for (const auto& connection : connections_) {
        if (connection->fd < 0) continue;
        // Unread bytes first, then the flag: a request read in between has raised the flag by then.
        int unread = 0;
        if (::ioctl(connection->fd, FIONREAD, &unread) == 0 && unread > 0) ++count;
        else if (connection->answering) ++count;
    }
    return count;
}

// MARK: - Listener

void VirtualCameraFrameWriter::ensureReady() {
    if (isReady_) return;
    std::lock_guard guard(lock_);
    isReady_ = startListener();
}

// lock_ held throughout, so the notification is posted under it.
bool VirtualCameraFrameWriter::startListener() {
    if (serverFD_ >= 0) return true;
    if (stopping_) return false;
    // A listener thread that ended after a failure has let go of everything; collect it.
    if (listenerThread_.joinable()) listenerThread_.join();

    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return false;
    const int on = 1;
    ::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
    setTCPNoDelay(fd);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(port_);
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (::bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
        const int error = errno;
        virtualCameraLog().error("listener bind failed: errno %d", error);
        ::close(fd);
        postListenerStatus(false);
        return false;
    }
    if (::listen(fd, listenBacklog) != 0) {
        const int error = errno;
        virtualCameraLog().error("listener listen failed: errno %d", error);
        ::close(fd);
        postListenerStatus(false);
        return false;
    }
    serverFD_ = fd;
    postListenerStatus(true);
    virtualCameraLog().info("listener open on %s:%u", cameraLinkAddress, unsigned(port_));
    listenerThread_ = std::thread([this] {
        ThreadNames::nameCurrentThread(listenerThreadLabel);
        acceptLoop();
    });
    return true;
}

// lock_ held.
void VirtualCameraFrameWriter::postListenerStatus(bool ok) {
    if (lastPostedListenerOK_ == ok) return;
    lastPostedListenerOK_ = ok;
    NotificationCenter::defaultCenter().post(virtualCameraListenerStatusDidChange, nullptr, {{"ok", ok}});
}

void VirtualCameraFrameWriter::acceptLoop() {
    bool warnedShortage = false;
    for (;;) {
        int server = -1;
        {
            std::lock_guard guard(lock_);
            server = serverFD_;
        }
        if (server < 0) return;
        const int fd = ::accept4(server, nullptr, nullptr, SOCK_CLOEXEC);
        if (fd < 0) {
            const int error = errno;
            if (stopping_) return;
            if (error == EINTR || error == ECONNABORTED || error == EPROTO) continue;
            if (error == EMFILE || error == ENFILE) {
                if (!std::exchange(warnedShortage, true))
                    virtualCameraLog().error("listener accept: out of file descriptors (errno %d), retrying", error);
                std::unique_lock guard(lock_);
                stopped_.wait_for(guard, descriptorShortageBackoff, [this] { return stopping_.load(); });
                continue;
            }
            closeListenerAfterFailure(server, error);
            return;
        }
        warnedShortage = false;
        reapFinishedConnections();
        acceptConnection(fd);
    }
}

// The next frame opens a new listener.
void VirtualCameraFrameWriter::closeListenerAfterFailure(int server, int error) {
    virtualCameraLog().error("listener accept failed: errno %d", error);
    std::lock_guard guard(lock_);
    if (serverFD_ != server) return;
    ::close(serverFD_);
    serverFD_ = -1;
    isReady_ = false;
    postListenerStatus(false);
}

void VirtualCameraFrameWriter::acceptConnection(int fd) {
    // Only our own user's programs may pull the mirrored picture.
    const auto owner = connectedPeerOwner(fd);
    if (!owner || *owner != ::getuid()) {
        virtualCameraLog().error("camera client refused: not this user's connection");
        ::close(fd);
        return;
    }
    std::uint64_t frameCountAtAdmission = 0;
    auto admit = [&] {
        std::lock_guard guard(lock_);
        if (activeClientCount_ >= maxConnections) return 0;
        forceKeyframeNext_ = true;
        frameCountAtAdmission = currentFrameCount_;
        return ++activeClientCount_;
    };
    int active = admit();
    // A connection that hangs, stops or never reads must not keep the helper out.
    if (active == 0 && replaceStalledConnection()) active = admit();
    if (active == 0) {
        virtualCameraLog().error("camera client refused: %d connections open", maxConnections);
        ::close(fd);
        return;
    }
    setTCPNoDelay(fd);
    // A client that stops reading would hold its thread, and keep encoding on, for ever.
    const auto sendMicroseconds = std::chrono::duration_cast<std::chrono::microseconds>(limits_.send).count();
    const timeval sendTimeout{static_cast<time_t>(sendMicroseconds / 1'000'000), static_cast<suseconds_t>(sendMicroseconds % 1'000'000)};
    ::setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &sendTimeout, sizeof sendTimeout);
    virtualCameraLog().info("camera client connected (%d active)", active);
    awaitKeyframeCarrier(frameCountAtAdmission);

    std::lock_guard guard(connectionsMutex_);
    auto& connection = *connections_.emplace_back(std::make_unique<Connection>());
    connection.fd = fd;
    connection.lastExchange = steadyNow();
    connection.thread = std::thread([this, &connection] {
        ThreadNames::nameCurrentThread(clientThreadLabel);
        handleClient(connection);
        clientDisconnected();
        std::lock_guard finishedGuard(connectionsMutex_);
        connection.finished = true;
    });
}

bool VirtualCameraFrameWriter::replaceStalledConnection() {
    std::list<std::unique_ptr<Connection>> replaced;
    double stalledFor = 0;
    {
        std::lock_guard guard(connectionsMutex_);
        std::vector<std::list<std::unique_ptr<Connection>>::iterator> open;
        std::vector<std::chrono::nanoseconds> sinceExchange;
        const std::int64_t now = steadyNow();
        for (auto it = connections_.begin(); it != connections_.end(); ++it) {
            if ((*it)->finished || (*it)->fd < 0) continue;
            open.push_back(it);
            sinceExchange.emplace_back(std::chrono::steady_clock::duration(now - (*it)->lastExchange));
        }
        const auto chosen = connectionToReplace(sinceExchange, limits_.replaceable);
        if (!chosen) return false;
        Connection& connection = **open[*chosen];
        stalledFor = secondsSince(connection.lastExchange);
        // Its own thread closes it: woken here from its wait for a request or its blocked send.
        ::shutdown(connection.fd, SHUT_RDWR);
        replaced.splice(replaced.end(), connections_, open[*chosen]);
    }
    virtualCameraLog().info("camera client closed for a new one: no exchange for %.1f s", stalledFor);
    replaced.front()->thread.join();
    return true;
}

void VirtualCameraFrameWriter::reapFinishedConnections() {
    std::list<std::unique_ptr<Connection>> finished;
    {
        std::lock_guard guard(connectionsMutex_);
        for (auto it = connections_.begin(); it != connections_.end();) {
            auto next = std::next(it);
            if ((*it)->finished) finished.splice(finished.end(), connections_, it);
            it = next;
        }
    }
    for (const auto& connection : finished) connection->thread.join();
}

// Waits for the next request byte within the idle limit, counted from the last finished exchange
// (bytes that are no request do not keep a connection open).
bool VirtualCameraFrameWriter::waitForRequest(Connection& connection) {
    for (;;) {
        const auto left = limits_.idle - std::chrono::duration_cast<std::chrono::milliseconds>(
                                             std::chrono::steady_clock::duration(steadyNow() - connection.lastExchange));
        if (left <= std::chrono::milliseconds::zero()) {
            virtualCameraLog().info("camera client closed: no request for %.1f s", secondsSince(connection.lastExchange));
            return false;
        }
        pollfd readable{connection.fd, POLLIN, 0};
        const int ready = ::poll(&readable, 1, static_cast<int>(left.count()));
        if (ready < 0 && errno == EINTR) continue;
        if (ready < 0) return false;
        if (ready > 0) return true;
    }
}

void VirtualCameraFrameWriter::handleClient(Connection& connection) {
    const int fd = connection.fd;
    std::uint64_t lastSentFrameCount = 0;
    std::unique_ptr<std::uint8_t[]> copy;
    std::size_t copyCapacity = 0;
    for (;;) {
        connection.answering = false;
        if (!waitForRequest(connection)) break;
        connection.answering = true;
        std::uint8_t request = 0;
        const ssize_t received = ::recv(fd, &request, 1, 0);
        if (received < 0 && errno == EINTR) continue;
        if (received < 1) break;
        if (request != virtualCameraRequestFrame) continue;

        VirtualCameraWireHeader header;
        std::size_t payloadSize = 0;
        {
            std::lock_guard guard(lock_);
            if (currentHeader_ && currentHeader_->payloadSize != 0) {
                header = *currentHeader_;
                if (header.frameCount == lastSentFrameCount) {
                    header.payloadSize = 0;
                } else {
                    payloadSize = header.payloadSize;
                    if (payloadSize > copyCapacity) {
                        copy.reset();
                        copy = allocateBytes(payloadSize);
                        copyCapacity = copy ? payloadSize : 0;
                    }
                    if (!copy) break;
                    std::memcpy(copy.get(), payloadBuffers_[currentPayloadIndex_].get(), payloadSize);
                }
            } else {
                header = placeholderWireHeader(hasEverPublished_, lastSentFrameCount);
            }
        }
        const auto bytes = encodeWireHeader(header);
        const auto deadline = std::chrono::steady_clock::now() + limits_.send;
        if (!sendAll(fd, bytes.data(), bytes.size(), deadline, payloadSize ? MSG_MORE : 0)) break;
        if (payloadSize) {
            if (!sendAll(fd, copy.get(), payloadSize, deadline)) break;
            lastSentFrameCount = header.frameCount;
        }
        connection.lastExchange = steadyNow();
    }
    connection.answering = false;
    closeConnection(connection);
}

void VirtualCameraFrameWriter::closeConnection(Connection& connection) {
    std::lock_guard guard(connectionsMutex_);
    ::close(connection.fd);
    connection.fd = -1;
}

void VirtualCameraFrameWriter::clientDisconnected() {
    int active = 0;
    {
        std::lock_guard guard(lock_);
        if (activeClientCount_ > 0) --activeClientCount_;
        active = activeClientCount_;
    }
    virtualCameraLog().info("camera client disconnected (%d active)", active);
}

} // namespace orvessa
