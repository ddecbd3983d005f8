#pragma once
// The application's end of the camera link: keeps the latest camera frame (encoded, or raw BGRA
// while there is no encoder) and serves it on 127.0.0.1 to each connected camera helper.
#include "WireHeader.h"
#include "platform/video/PixelBuffer.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <list>
#include <memory>
#include <mutex>
#include <optional>
#include <span>
#include <thread>
#include <vector>

namespace orvessa {

class ColorConverter;
class SerialQueue;

// Posted with no object and user info {"ok": bool}: the listener opened (true) or failed (false).
inline constexpr const char* virtualCameraListenerStatusDidChange = "VirtualCameraListenerStatusDidChange";

// One encoded frame for the store: the codec's parameter sets (keyframes; may be empty) and the
// frame's own units, both length-prefixed.
struct EncodedCameraFrame {
    std::uint32_t codec = pixelFormatH264; // pixelFormatHEVC or pixelFormatH264
    int width = 0;
    int height = 0;
    int frameRate = 1;
    bool keyframe = false;
    std::span<const std::uint8_t> parameterSets;
    std::span<const std::uint8_t> data;
};

// The encoder half of the writer: driven on the publish queue; it hands each encoded frame to
// VirtualCameraFrameWriter::storeEncodedFrame from its own output thread.
class VirtualCameraFrameEncoder {
public:
    virtual ~VirtualCameraFrameEncoder() = default;
    // Keeps or creates an encoder for frames of this size; false when none can be had.
    virtual bool ensureEncoder(int width, int height, std::uint32_t frameRate) = 0;
    virtual void encodeFrame(const PixelBufferRef& pixelBuffer, int frameRate, bool forceKeyframe) = 0;
    // True while a session is open: it then takes YUV 4:2:0 pictures without converting them.
    virtual bool hasSession() const = 0;
};

// How long connections may go without a finished exchange (a request answered in full). A helper
// that streams asks every few milliseconds; a process that hangs, stops or never reads does not.
struct ConnectionLimits {
    // Waiting this long for a request closes a connection.
    std::chrono::milliseconds idle{5000};
    // At the connection limit, the connection longest without a finished exchange gives way to a
    // new one once it has gone this long without (idle, or stuck sending a reply nobody reads).
    std::chrono::milliseconds replaceable{500};
    // A reply not taken in full within this long closes the connection (the client stopped reading).
    std::chrono::milliseconds send{2000};
    // An encoded stream's keyframe for a new connection comes with the next picture; when none has
    // come within this long (the screen stands still), the last picture is encoded again. So is a
    // picture that came while no client was connected, raw or encoded.
    std::chrono::milliseconds keyframeWait{200};
};

class VirtualCameraFrameWriter {
public:
    static constexpr int maxConnections = 8;
    // Only the newest frame waits for the publish queue: an older one would only add delay.
    static constexpr std::size_t maxPendingFrames = 1;

    // The one instance, on the configured camera-link port; created on first use.
    static VirtualCameraFrameWriter& shared();

    explicit VirtualCameraFrameWriter(std::uint16_t port, ConnectionLimits limits = {});

    // Of connections that went `sinceExchange` without a finished exchange, the one a new
    // connection replaces at the limit: the longest, once at least `replaceable`; none otherwise.
    static std::optional<std::size_t> connectionToReplace(const std::vector<std::chrono::nanoseconds>& sinceExchange,
                                                          std::chrono::nanoseconds replaceable);
    // Closes the listener and every connection, and waits for the writer's threads.
    ~VirtualCameraFrameWriter();
    VirtualCameraFrameWriter(const VirtualCameraFrameWriter&) = delete;
    VirtualCameraFrameWriter& operator=(const VirtualCameraFrameWriter&) = delete;

    // Main thread. Opens the listener if needed and queues one camera frame for publishing; of the
    // frames waiting, only the newest maxPendingFrames are kept.
    void enqueuePublish(PixelBufferRef pixelBuffer, int frameRate);
    void beginFrameServing();
    void endFrameServing();
    // Opens the listener unless it is open.
    void ensureReady();

    // Installs (or removes) the encoder; until one is installed frames go raw.
    void setEncoder(std::unique_ptr<VirtualCameraFrameEncoder> encoder);
    // The picture form the renderer should hand in now: YUV 4:2:0 while an encoder session is open,
    // BGRA otherwise. Any thread.
    PixelFormat preferredPixelFormat() const;
    // Stores an encoded frame as the current frame. Any thread except the connection threads.
    void storeEncodedFrame(const EncodedCameraFrame& frame);
    // Asks for the next encoded frame to be a keyframe.
    void requestKeyframe();

    std::uint16_t port() const { return port_; }
    bool isReady() const { return isReady_; }
    int activeClientCount() const;
    // Requests that a connection has received, or that wait unread on its socket, and that are not
    // answered in full yet.
    int requestsInProgress();
    // Frames dropped because newer ones were waiting behind them.
    std::uint64_t droppedFrameCount() const;
    // Waits until every frame queued so far has been published or dropped.
    void waitUntilPublished();

private:
    struct PendingFrame {
        PixelBufferRef pixelBuffer;
        int frameRate = 0;
        std::uint64_t enqueuedAt = 0; // host clock
    };
    // When the frame being published was captured, handed in and taken up (for the frame trace).
    struct PublishTimes {
        std::uint64_t captured = 0, enqueued = 0, published = 0;
    };
    void traceStored(std::uint64_t frameCount, std::uint64_t storedAt);
    struct Connection {
        int fd = -1;
        bool finished = false;
        std::thread thread;
        // When the connection was accepted or last finished an exchange (steady clock).
        std::atomic<std::int64_t> lastExchange{0};
        // From the moment a request is seen until its answer is sent (or the connection ends).
        std::atomic<bool> answering{false};
    };

    void drainPendingFrames();
    // An encoded stream gives a new connection a keyframe with the next picture, but pictures come
    // only when the screen changes: when none has been stored by the connection's keyframe wait,
    // the last one is encoded again.
    void awaitKeyframeCarrier(std::uint64_t frameCountAtAdmission);
    void publishLastPictureIfNoneSince(std::uint64_t frameCount);
    void publish(const PendingFrame& frame);
    void publishRaw(const PixelBufferRef& picture, int frameRate);
    bool growPayloadBuffers(std::size_t size);
    std::uint64_t commitBackBuffer(VirtualCameraWireHeader header);
    bool startListener();
    void postListenerStatus(bool ok);
    void acceptLoop();
    void closeListenerAfterFailure(int server, int error);
    void acceptConnection(int fd);
    // At the limit: closes the connection that gives way to a new one and waits for its thread.
    bool replaceStalledConnection();
    bool waitForRequest(Connection& connection);
    void reapFinishedConnections();
    void handleClient(Connection& connection);
    void closeConnection(Connection& connection);
    void clientDisconnected();

    const std::uint16_t port_;
    const ConnectionLimits limits_;

    // Guards every field below up to writeGate_, and the stop flag's waits.
    mutable std::mutex lock_;
    std::unique_ptr<std::uint8_t[]> payloadBuffers_[2];
    std::size_t payloadBufferSize_ = 0;
    int currentPayloadIndex_ = 0;
    std::optional<VirtualCameraWireHeader> currentHeader_;
    std::uint64_t currentFrameCount_ = 0;
    bool hasEverPublished_ = false;
    int serverFD_ = -1;
    int activeClientCount_ = 0;
    std::atomic<bool> isReady_{false}; // written under lock_, read anywhere
    bool hasWarnedNoConsumer_ = false;
    std::optional<bool> lastPostedListenerOK_;
    bool isServingFrames_ = false;
    bool forceKeyframeNext_ = true;
    // The last picture taken up for publishing while frames are served (also when no client took it).
    std::optional<PendingFrame> lastPicture_;
    // Whether lastPicture_ came while no client was connected, and so was not stored.
    bool lastPictureSkipped_ = false;
    std::thread listenerThread_;
    std::condition_variable stopped_;

    // One producer at a time writes the back buffer; always taken before lock_.
    std::mutex writeGate_;

    std::atomic<bool> stopping_{false};

    // Guards the fields below, and publishQueue_ while the writer is destroyed.
    mutable std::mutex pendingMutex_;
    std::deque<PendingFrame> pending_;
    bool drainScheduled_ = false;
    std::uint64_t droppedFrameCount_ = 0;

    // Connection records; the thread that owns a connection closes its socket under this mutex.
    std::mutex connectionsMutex_;
    std::list<std::unique_ptr<Connection>> connections_;

    // Publish-queue state.
    std::unique_ptr<VirtualCameraFrameEncoder> encoder_;
    std::atomic<bool> encoderSessionOpen_{false};
    std::unique_ptr<ColorConverter> toBgra_; // a YUV picture that ends up on the raw path
    PublishTimes publishTimes_;
    std::unique_ptr<SerialQueue> publishQueue_;
};

} // namespace orvessa
