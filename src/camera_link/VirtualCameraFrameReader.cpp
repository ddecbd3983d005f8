#include "VirtualCameraFrameReader.h"

#include "CameraLink.h"
#include "PeerCredentials.h"
#include "platform/foundation/FrameTrace.h"
#include "platform/foundation/HostClock.h"
#include "platform/foundation/Log.h"
#include "platform/video/DecompressionSession.h"

#include <algorithm>
#include <arpa/inet.h>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <thread>
#include <unistd.h>
#include <utility>

namespace orvessa {
namespace {

constexpr std::uint64_t logEvery = 60;
// A server end still half-open right after the handshake is reported without its owner (as uid
// 0); a few looks a moment apart see the accepted socket instead.
constexpr int ownerLookups = 3;
constexpr auto ownerLookupPause = std::chrono::milliseconds(2);

bool sendAll(int fd, const std::uint8_t* bytes, std::size_t count) {
    while (count > 0) {
        const ssize_t sent = ::send(fd, bytes, count, MSG_NOSIGNAL);
        if (sent < 0 && errno == EINTR) continue;
        if (sent < 1) return false;
        bytes += sent;
        count -= static_cast<std::size_t>(sent);
    }
    return true;
}

// False on an error, the end of the stream or the receive timeout.
bool recvAll(int fd, std::uint8_t* buffer, std::size_t count) {
    while (count > 0) {
        const ssize_t received = ::recv(fd, buffer, count, 0);
        if (received < 0 && errno == EINTR) continue;
        if (received < 1) return false;
        buffer += received;
        count -= static_cast<std::size_t>(received);
    }
    return true;
}

// Reads `count` bytes off the connection into a scratch area of at most drainChunkSize bytes.
bool drain(int fd, std::uint64_t count) {
    std::vector<std::uint8_t> scratch(std::min<std::uint64_t>(count, VirtualCameraFrameReader::drainChunkSize));
    while (count > 0) {
        const auto piece = std::min<std::uint64_t>(count, scratch.size());
        if (!recvAll(fd, scratch.data(), piece)) return false;
        count -= piece;
    }
    return true;
}

// Whether a header that announces a payload describes one we can take. Every product stays far
// below 2^64: the factors are 32-bit and bounded first.
bool isAcceptablePayloadHeader(const VirtualCameraWireHeader& header) {
    constexpr std::uint64_t maxDimension = VirtualCameraFrameReader::maxDimension;
    if (header.width < 1 || header.width > maxDimension || header.height < 1 || header.height > maxDimension) return false;
    if (isEncodedPixelFormat(header.pixelFormat)) return header.payloadSize <= VirtualCameraFrameReader::maxEncodedPayloadSize;
    const std::uint64_t bytesPerRow = header.bytesPerRow;
    if (bytesPerRow < 4 * std::uint64_t(header.width) || bytesPerRow > 4 * maxDimension) return false;
    return header.height * bytesPerRow <= header.payloadSize && header.payloadSize <= virtualCameraMaxPayloadSize;
}

// Connects the non-blocking socket within the timeout.
bool connectWithin(int fd, const sockaddr_in& address, int timeoutMs) {
    if (::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0) return true;
    if (errno != EINPROGRESS && errno != EINTR) return false;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    for (;;) {
        const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        pollfd writable{fd, POLLOUT, 0};
        const int ready = ::poll(&writable, 1, static_cast<int>(std::max<std::int64_t>(left.count(), 0)));
        if (ready < 0 && errno == EINTR) continue;
        if (ready <= 0) return false;
        break;
    }
    int error = 0;
    socklen_t length = sizeof error;
    return ::getsockopt(fd, SOL_SOCKET, SO_ERROR, &error, &length) == 0 && error == 0;
}

bool serverIsOurs(int fd) {
    for (int lookup = 0; lookup < ownerLookups; ++lookup) {
        if (lookup > 0) std::this_thread::sleep_for(ownerLookupPause);
        const auto owner = connectedPeerOwner(fd);
        if (owner && *owner == ::getuid()) return true;
    }
    return false;
}

} // namespace

VirtualCameraFrameReader::VirtualCameraFrameReader() : VirtualCameraFrameReader(cameraLinkPort()) {}

VirtualCameraFrameReader::VirtualCameraFrameReader(std::uint16_t port, int receiveTimeoutSeconds)
    : port_(port), receiveTimeoutSeconds_(receiveTimeoutSeconds) {}

VirtualCameraFrameReader::~VirtualCameraFrameReader() {
    if (connectionFD_ >= 0) ::close(connectionFD_);
}

void VirtualCameraFrameReader::open() { virtualCameraLog().info("frameReader ready (TCP transport)"); }

int VirtualCameraFrameReader::openConnection() {
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (fd < 0) return -1;
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(port_);
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    const int flags = ::fcntl(fd, F_GETFL);
    if (!connectWithin(fd, address, connectTimeoutMs) || flags < 0 || ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) != 0) {
        ::close(fd);
        return -1;
    }
    setTCPNoDelay(fd);
    const timeval timeout{receiveTimeoutSeconds_, 0};
    ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &timeout, sizeof timeout);
    // Only our own user's application may feed the camera.
    if (!serverIsOurs(fd)) {
        ::close(fd);
        if (!std::exchange(hasLoggedForeignServer_, true))
            virtualCameraLog().error("app camera server refused: not this user's socket on port %u", unsigned(port_));
        return -1;
    }
    hasLoggedForeignServer_ = false;
    return fd;
}

bool VirtualCameraFrameReader::connectIfNeeded() {
    std::lock_guard connecting(connectMutex_);
    std::uint64_t generation = 0;
    {
        std::lock_guard guard(lock_);
        if (connectionFD_ >= 0) return true;
        if (consumerStopped_) return false;
        generation = generation_;
    }
    const int fd = openConnection();
    if (fd < 0) return false;
    {
        std::lock_guard guard(lock_);
        if (generation_ == generation) {
            connectionFD_ = fd;
            ++connectionSerial_;
            return true;
        }
    }
    ::close(fd); // a disconnect came while connecting: it wins, as if it had come after
    return false;
}

void VirtualCameraFrameReader::setConsumerActive(bool active) {
    {
        std::lock_guard guard(lock_);
        consumerStopped_ = !active;
    }
    if (!active) {
        disconnect();
        return;
    }
    if (connectIfNeeded()) virtualCameraLog().info("connected to app camera server");
}

void VirtualCameraFrameReader::disconnect() {
    std::lock_guard guard(lock_);
    ++generation_;
    if (connectionFD_ < 0) return;
    // A socket in use is only shut down: its descriptor stays ours until the polling thread closes it.
    if (exchanging_) ::shutdown(connectionFD_, SHUT_RDWR);
    else ::close(connectionFD_);
    connectionFD_ = -1;
}

VirtualCameraPollResult VirtualCameraFrameReader::pollFrame(std::uint8_t* buffer, std::int64_t capacity) {
    if (!buffer || capacity < 0) capacity = 0;
    if (!connectIfNeeded()) {
        std::uint64_t failed = 0;
        {
            std::lock_guard guard(lock_);
            failed = ++failedClaimCount_;
        }
        if (failed % logEvery == 0) virtualCameraLog().info("poll: not connected to app camera server");
        return VirtualCameraPollResult::disconnected();
    }
    int fd = -1;
    std::uint64_t connection = 0;
    {
        std::lock_guard guard(lock_);
        fd = connectionFD_;
        if (fd < 0) return VirtualCameraPollResult::disconnected();
        connection = connectionSerial_;
        exchanging_ = true;
    }
    // The server starts every connection with a keyframe: whatever came before counts no more.
    if (connection != decodingConnection_) {
        decodingConnection_ = connection;
        lastAcceptedFrameCount_.reset();
        keyframeRequestedAt_ = Clock::now();
    }
    auto result = exchange(fd, buffer, capacity);
    // While a keyframe is awaited the connection is made anew (which brings one) at most once per
    // interval, also when no delta comes to ask again (the screen stands still).
    bool reconnect = false;
    if (keyframeWanted_ && Clock::now() - keyframeRequestedAt_ >= keyframeRequestInterval) {
        keyframeRequestedAt_ = Clock::now();
        reconnect = true;
    }
    bool keep = false;
    {
        std::lock_guard guard(lock_);
        exchanging_ = false;
        keep = result && !reconnect && connectionFD_ == fd;
        if (!keep && connectionFD_ == fd) connectionFD_ = -1;
    }
    if (!keep) ::close(fd);
    return result ? std::move(*result) : VirtualCameraPollResult::disconnected();
}

// One request and its reply on `fd`; nothing when the connection must end.
std::optional<VirtualCameraPollResult> VirtualCameraFrameReader::exchange(int fd, std::uint8_t* buffer,
                                                                          std::int64_t capacity) {
    const std::uint8_t request = virtualCameraRequestFrame;
    if (!sendAll(fd, &request, 1)) return std::nullopt;
    VirtualCameraWireBytes bytes{};
    if (!recvAll(fd, bytes.data(), bytes.size())) return std::nullopt;
    const auto header = decodeWireHeader(bytes.data());
    if (header.magic != virtualCameraMagic) return std::nullopt;
    if (header.payloadSize == 0) {
        if (header.reserved != static_cast<std::uint32_t>(VirtualCameraFrameKind::cleared)) return VirtualCameraPollResult::idle();
        keyframeWanted_ = false; // the next run starts with a keyframe
        return VirtualCameraPollResult::cleared();
    }
    // A payload left unread would put the stream out of step.
    if (!isAcceptablePayloadHeader(header)) return std::nullopt;

    const auto size = static_cast<std::int64_t>(header.payloadSize);
    if (capacity < size) {
        {
            std::lock_guard guard(lock_);
            largestPayloadSize_ = std::max(largestPayloadSize_, size);
        }
        virtualCameraLog().info("poll: frame %llu too large (%d > %d bytes), draining",
                                static_cast<unsigned long long>(header.frameCount), static_cast<int>(size),
                                static_cast<int>(capacity));
        if (!drain(fd, header.payloadSize)) return std::nullopt;
        return VirtualCameraPollResult::idle();
    }
    if (!recvAll(fd, buffer, static_cast<std::size_t>(size))) return std::nullopt;
    if (FrameTrace::enabled()) FrameTrace::mark("fetch", header.frameCount, HostClock::now());
    {
        std::lock_guard guard(lock_);
        lastHeader_ = header;
    }
    if (isEncodedPixelFormat(header.pixelFormat))
        return decodeCompressed(header, buffer, static_cast<std::size_t>(size), static_cast<std::size_t>(capacity));

    if (header.frameCount % logEvery == 0)
        virtualCameraLog().info("polled fresh frame %llu (%ux%u bpr=%u payload=%llu)",
                                static_cast<unsigned long long>(header.frameCount), header.width, header.height,
                                header.bytesPerRow, static_cast<unsigned long long>(header.payloadSize));
    return VirtualCameraPollResult::frame(
        {header.width, header.height, header.bytesPerRow, header.frameCount, header.timestamp, size});
}

std::int64_t VirtualCameraFrameReader::payloadCapacity() const {
    std::lock_guard guard(lock_);
    if (largestPayloadSize_ >= 1) return largestPayloadSize_;
    if (lastHeader_ && lastHeader_->payloadSize >= 1 && lastHeader_->payloadSize <= virtualCameraMaxPayloadSize)
        return static_cast<std::int64_t>(lastHeader_->payloadSize);
    return defaultPayloadCapacity;
}

std::uint32_t VirtualCameraFrameReader::currentFrameRate() const {
    std::lock_guard guard(lock_);
    return lastHeader_ && lastHeader_->frameRate != 0 ? lastHeader_->frameRate : 30;
}

std::optional<VirtualCameraFrameReader::Dimensions> VirtualCameraFrameReader::currentDimensions() const {
    std::lock_guard guard(lock_);
    if (!lastHeader_) return std::nullopt;
    return Dimensions{lastHeader_->width, lastHeader_->height, lastHeader_->bytesPerRow};
}

// Decoding: polling thread only.

VirtualCameraFrameReader::ParameterSets VirtualCameraFrameReader::parseParameterSets(const std::uint8_t* data,
                                                                                     std::size_t length, bool hevc) {
    const auto codec = hevc ? VideoCodec::hevc : VideoCodec::h264;
    ParameterSets found;
    nal::LengthPrefixedUnits walk({data, length});
    while (const auto unit = walk.next()) {
        const int type = nal::unitType(codec, unit->bytes);
        if (!nal::isParameterSet(codec, type)) {
            found.consumed = static_cast<std::int64_t>(unit->offset);
            return found;
        }
        // A later unit of a type replaces an earlier one.
        nal::Bytes& slot = type == 32 ? found.vps : (type == 33 || type == 7) ? found.sps : found.pps;
        slot = unit->bytes;
    }
    found.consumed = static_cast<std::int64_t>(walk.offset());
    return found;
}

VirtualCameraPollResult VirtualCameraFrameReader::decodeCompressed(const VirtualCameraWireHeader& header,
                                                                   std::uint8_t* data, std::size_t length,
                                                                   std::size_t capacity) {
    const auto codec = static_cast<VideoCodec>(header.pixelFormat);
    const bool hevc = codec == VideoCodec::hevc;
    const bool keyframe = header.reserved == static_cast<std::uint32_t>(VirtualCameraFrameKind::keyframe);
    std::size_t offset = 0;
    if (keyframe) {
        const auto found = parseParameterSets(data, length, hevc);
        offset = static_cast<std::size_t>(found.consumed);
        // Without a complete set the current decoder stays.
        if (!found.sps.empty() && !found.pps.empty() && (!hevc || !found.vps.empty())) {
            DecoderSets sets{codec, {}};
            for (const auto set : hevc ? std::vector{found.vps, found.sps, found.pps} : std::vector{found.sps, found.pps})
                sets.sets.emplace_back(set.begin(), set.end());
            ensureDecoder(std::move(sets), header);
        }
    }
    if (offset >= length || !decompressionSession_ || decompressionSession_->codec() != codec) {
        if (!keyframe) awaitKeyframe();
        return VirtualCameraPollResult::idle();
    }
    // A delta decoded against any picture but the one before it smears until the next keyframe.
    if (!keyframe && lastAcceptedFrameCount_ != header.frameCount - 1) {
        if (lastAcceptedFrameCount_)
            virtualCameraLog().info("frame %llu missed, waiting for a keyframe",
                                    static_cast<unsigned long long>(*lastAcceptedFrameCount_ + 1));
        awaitKeyframe();
        return VirtualCameraPollResult::idle();
    }

    // The decoder reads the frame in place and needs zero bytes after it; a frame that fills the
    // buffer is decoded from a copy.
    std::uint8_t* frame = data + offset;
    const std::size_t frameLength = length - offset;
    std::vector<std::uint8_t> copy;
    if (capacity - length >= DecompressionSession::inputPadding) {
        std::memset(data + length, 0, DecompressionSession::inputPadding);
    } else {
        copy.resize(frameLength + DecompressionSession::inputPadding);
        std::memcpy(copy.data(), frame, frameLength);
        frame = copy.data();
    }
    int status = 0;
    auto picture =
        decompressionSession_->decode(frame, frameLength, static_cast<int>(header.width), static_cast<int>(header.height), status);
    if (status < 0) {
        // What the decoder refused is no reference for the frames after it.
        if (lastAcceptedFrameCount_ || keyframe)
            virtualCameraLog().info("frame %llu could not be decoded (%d), waiting for a keyframe",
                                    static_cast<unsigned long long>(header.frameCount), status);
        awaitKeyframe();
        return VirtualCameraPollResult::idle();
    }
    lastAcceptedFrameCount_ = header.frameCount;
    keyframeWanted_ = false;
    if (!picture) return VirtualCameraPollResult::idle();
    if (FrameTrace::enabled()) FrameTrace::mark("decode", header.frameCount, HostClock::now());
    const VirtualCameraFrameInfo info{picture->width(), picture->height(), picture->bytesPerRow(),
                                      header.frameCount, header.timestamp, static_cast<std::int64_t>(length)};
    return VirtualCameraPollResult::decodedFrame(info, std::move(picture));
}

void VirtualCameraFrameReader::ensureDecoder(DecoderSets sets, const VirtualCameraWireHeader& header) {
    if (decoderParameterSets_ == sets) return;
    // Remembered before the decoder is made: sets that fail are not tried again until others come.
    decoderParameterSets_ = std::move(sets);
    decompressionSession_.reset();
    lastAcceptedFrameCount_.reset();
    decompressionSession_ = makeFormatDescription(*decoderParameterSets_, header);
}

void VirtualCameraFrameReader::awaitKeyframe() {
    lastAcceptedFrameCount_.reset();
    // Without a decoder the sets themselves failed: a new keyframe would bring the same ones.
    if (!decompressionSession_) return;
    keyframeWanted_ = true;
}

std::unique_ptr<DecompressionSession> VirtualCameraFrameReader::makeFormatDescription(const DecoderSets& sets,
                                                                                      const VirtualCameraWireHeader& header) {
    int status = 0;
    auto session = DecompressionSession::create(sets.codec, sets.sets, status);
    if (!session) {
        if (sets.codec == VideoCodec::hevc)
            virtualCameraLog().error("CMVideoFormatDescriptionCreateFromHEVCParameterSets failed: %d", status);
        else
            virtualCameraLog().error("CMVideoFormatDescriptionCreateFromH264ParameterSets failed: %d", status);
        return nullptr;
    }
    virtualCameraLog().info("H.264 decoder ready (%dx%d)", static_cast<int>(header.width), static_cast<int>(header.height));
    return session;
}

} // namespace orvessa
