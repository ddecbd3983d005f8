#pragma once
// The camera helper's end of the camera link: connects to the application's frame server on
// 127.0.0.1, pulls one frame per request, and hands raw pictures (in the caller's buffer) or
// decoded ones back to the poll loop.
#include "WireHeader.h"
#include "platform/foundation/Clock.h"
#include "platform/video/NalUnits.h"
#include "platform/video/PixelBuffer.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

namespace orvessa {

class DecompressionSession;

// A received picture: its size and row length, the server's frame number and host-clock time, and
// the bytes received for it.
struct VirtualCameraFrameInfo {
    std::int64_t width = 0;
    std::int64_t height = 0;
    std::int64_t bytesPerRow = 0;
    std::uint64_t frameCount = 0;
    std::uint64_t timestamp = 0;
    std::int64_t payloadSize = 0;

    bool operator==(const VirtualCameraFrameInfo&) const = default;
};

// What one poll yields.
struct VirtualCameraPollResult {
    enum class Kind {
        frame,        // a raw BGRA picture now lies in the caller's buffer
        decodedFrame, // a compressed frame decoded into `pixelBuffer`
        idle,         // nothing new
        cleared,      // the server serves no frame at all
        disconnected, // no connection, and none was kept after this exchange
    };
    Kind kind = Kind::idle;
    VirtualCameraFrameInfo info;  // frame and decodedFrame
    PixelBufferRef pixelBuffer;   // decodedFrame

    static VirtualCameraPollResult frame(const VirtualCameraFrameInfo& info) { return {Kind::frame, info, nullptr}; }
    static VirtualCameraPollResult decodedFrame(const VirtualCameraFrameInfo& info, PixelBufferRef picture) {
        return {Kind::decodedFrame, info, std::move(picture)};
    }
    static VirtualCameraPollResult idle() { return {Kind::idle, {}, nullptr}; }
    static VirtualCameraPollResult cleared() { return {Kind::cleared, {}, nullptr}; }
    static VirtualCameraPollResult disconnected() { return {Kind::disconnected, {}, nullptr}; }
};

class VirtualCameraFrameReader {
public:
    // The buffer size asked for before any frame: one 1920×1080 picture of 4 bytes per pixel.
    static constexpr std::int64_t defaultPayloadCapacity = 8'294'400;
    // Limits a header must keep before any payload is read.
    static constexpr std::uint32_t maxDimension = 16384;
    static constexpr std::uint64_t maxEncodedPayloadSize = 64u << 20;
    static constexpr std::size_t drainChunkSize = 1u << 20;
    static constexpr int connectTimeoutMs = 500;
    static constexpr int defaultReceiveTimeoutSeconds = 2;
    // While deltas are skipped for want of a keyframe, the connection is made anew (which brings
    // one) at most this often.
    static constexpr Clock::duration keyframeRequestInterval = std::chrono::seconds(1);

    // The parameter sets at the start of a keyframe: the last unit of each type (views into the
    // payload; empty when absent) and the bytes up to the first unit that is not a parameter set.
    struct ParameterSets {
        nal::Bytes vps, sps, pps;
        std::int64_t consumed = 0;
    };

    // On the configured camera-link port.
    VirtualCameraFrameReader();
    explicit VirtualCameraFrameReader(std::uint16_t port, int receiveTimeoutSeconds = defaultReceiveTimeoutSeconds);
    ~VirtualCameraFrameReader();
    VirtualCameraFrameReader(const VirtualCameraFrameReader&) = delete;
    VirtualCameraFrameReader& operator=(const VirtualCameraFrameReader&) = delete;

    void open();
    // True when a connection exists or was just made. Any thread.
    bool connectIfNeeded();
    // Connects (and says so) when a consumer starts; disconnects when it stops, and no poll connects
    // again until a consumer starts anew (one that was already past its check must not leave a
    // connection behind that nobody reads). Any thread.
    void setConsumerActive(bool active);
    // Ends the connection. From another thread while a poll is exchanging, the socket is shut down to
    // wake it, and the polling thread closes it.
    void disconnect();
    // One request and its reply; `buffer` holds `capacity` bytes. One polling thread at a time.
    VirtualCameraPollResult pollFrame(std::uint8_t* buffer, std::int64_t capacity);

    // The buffer size the poll loop should provide. Any thread.
    std::int64_t payloadCapacity() const;
    // The frame rate of the last frame received, 30 before any (or when it gave none). Any thread.
    std::uint32_t currentFrameRate() const;
    struct Dimensions {
        std::uint32_t width, height, bytesPerRow;
        bool operator==(const Dimensions&) const = default;
    };
    // The size of the last frame received. Any thread.
    std::optional<Dimensions> currentDimensions() const;

    static ParameterSets parseParameterSets(const std::uint8_t* data, std::size_t length, bool hevc);

private:
    // A codec and the parameter sets a decoder was made from.
    struct DecoderSets {
        VideoCodec codec;
        std::vector<std::vector<std::uint8_t>> sets;
        bool operator==(const DecoderSets&) const = default;
    };

    int openConnection();
    std::optional<VirtualCameraPollResult> exchange(int fd, std::uint8_t* buffer, std::int64_t capacity);
    VirtualCameraPollResult decodeCompressed(const VirtualCameraWireHeader& header, std::uint8_t* data,
                                             std::size_t length, std::size_t capacity);
    // Keeps the decoder when the sets are the current ones, else makes a new one from them.
    void ensureDecoder(DecoderSets sets, const VirtualCameraWireHeader& header);
    // A decoder opened with the sets (they are parsed and checked here); nothing on failure.
    std::unique_ptr<DecompressionSession> makeFormatDescription(const DecoderSets& sets,
                                                                const VirtualCameraWireHeader& header);
    // Skips deltas until the next keyframe; meanwhile each poll, at most once per
    // keyframeRequestInterval, asks for one by ending the connection after its exchange.
    void awaitKeyframe();

    const std::uint16_t port_;
    const int receiveTimeoutSeconds_;

    // Guards the fields below up to connectMutex_; held only briefly, never while waiting.
    mutable std::mutex lock_;
    int connectionFD_ = -1;
    bool exchanging_ = false;      // the polling thread is using connectionFD_
    std::uint64_t generation_ = 0; // raised by each disconnect
    bool consumerStopped_ = false; // between setConsumerActive(false) and (true)
    std::uint64_t connectionSerial_ = 0; // raised by each new connection
    std::optional<VirtualCameraWireHeader> lastHeader_;
    std::uint64_t failedClaimCount_ = 0;
    std::int64_t largestPayloadSize_ = 0;

    // Serialises connection attempts (which may wait up to connectTimeoutMs).
    std::mutex connectMutex_;
    bool hasLoggedForeignServer_ = false;

    // Decoder state: polling thread only.
    std::optional<DecoderSets> decoderParameterSets_;
    std::unique_ptr<DecompressionSession> decompressionSession_;
    // A delta decodes only right after the frame before it: the number of the last frame the
    // decoder took on this connection, none while a keyframe is awaited.
    std::optional<std::uint64_t> lastAcceptedFrameCount_;
    std::uint64_t decodingConnection_ = 0;    // the connectionSerial_ of lastAcceptedFrameCount_
    Clock::time_point keyframeRequestedAt_{}; // a new connection counts as a request
    bool keyframeWanted_ = false;             // deltas are skipped until a frame decodes
};

} // namespace orvessa
