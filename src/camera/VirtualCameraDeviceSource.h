#pragma once
// The camera device "Orvessa Camera" with its one BGRA stream "Orvessa Camera Stream": the format
// it offers, the pool its pictures come from (in the form its sink takes), and its streaming
// engine. While camera clients stream, a poll loop pulls frames over the camera link as fast as they
// come and keeps the newest in a frame slot, and a strict frame timer sends one picture per tick: a
// new frame, converted once into the sink's form; the held one again every third tick, as it was
// converted; or black once the link has been lost or cleared. A new frame goes out as soon as it is
// in the slot when no picture went out for a frame interval; the timer then counts from it.
#include "camera_link/VirtualCameraFrameReader.h"
#include "platform/camera_device/Letterbox.h"
#include "platform/foundation/Clock.h"
#include "platform/foundation/Scheduler.h"
#include "platform/video/PixelBuffer.h"

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

namespace orvessa {

class FrameSink;
class VirtualCameraDeviceSource;

// value / timescale seconds.
struct FrameDuration {
    std::int64_t value = 1;
    std::int32_t timescale = 30;
    // 1/r seconds with r = `rate` kept within 1 to 60.
    static FrameDuration forRate(std::uint32_t rate);
    bool operator==(const FrameDuration&) const = default;
};

// A video format: codec type and picture size, as camera clients are told (the pictures themselves
// are in the form the sink takes).
struct VideoFormatDescription {
    std::uint32_t codecType = static_cast<std::uint32_t>(PixelFormat::bgra);
    std::int32_t width = 0;
    std::int32_t height = 0;
    bool operator==(const VideoFormatDescription&) const = default;
};

// The one format the stream offers, with its frame durations.
struct CameraStreamFormat {
    VideoFormatDescription description;
    FrameDuration minFrameDuration;
    FrameDuration maxFrameDuration;
    bool operator==(const CameraStreamFormat&) const = default;
};

// The device's one output stream. Its pictures go to the frame sink of the device node once the
// device has been added.
class VirtualCameraStreamSource {
public:
    static constexpr const char* streamName = "Orvessa Camera Stream";

    VirtualCameraStreamSource(std::string localizedName, std::string streamID, CameraStreamFormat streamFormat,
                              VirtualCameraDeviceSource& device);

    const std::string& localizedName() const { return localizedName_; }
    const std::string& streamID() const { return streamID_; }
    CameraStreamFormat streamFormat() const;
    void setStreamFormat(const CameraStreamFormat& format);
    // 1/r seconds with r = the device's frame rate, at most 60.
    FrameDuration frameDuration() const;

    // A camera client starts or stops streaming.
    void startStream();
    void stopStream();

    void setSink(FrameSink* sink) { sink_.store(sink); }
    // The pictures the sink takes for pictures of `width` × `height` (BGRA of that size while there
    // is no sink).
    PictureForm pictureForm(int width, int height) const;
    // Sends one picture of that form (nullptr: black) to camera clients; false when it could not go
    // out.
    bool send(const PixelBufferRef& picture);
    void setFrameRate(std::uint32_t rate);

private:
    std::string localizedName_;
    std::string streamID_;
    VirtualCameraDeviceSource& device_;
    mutable std::mutex formatMutex_;
    CameraStreamFormat streamFormat_;
    std::atomic<FrameSink*> sink_{nullptr};
};

class VirtualCameraDeviceSource {
public:
    static constexpr const char* model = "Orvessa Camera";
    static constexpr std::uint32_t transportType = 0x76697274; // 'virt'
    // Pictures in flight at most.
    static constexpr std::size_t bufferAllocationThreshold = 5;
    // An empty frame slot stays without a picture this long after the last fresh frame; then black.
    static constexpr double staleFrameInterval = 1.0;
    static constexpr std::uint32_t maxFrameRate = 60;
    static constexpr double idlePollPause = 0.002;
    static constexpr double disconnectedPollPause = 0.05;

    // The frame timer runs on `timerQueue`, the poll loop on `pollQueue` (two named threads in the
    // program, one manual scheduler in tests). Start and stop come from one thread.
    VirtualCameraDeviceSource(std::string localizedName, std::unique_ptr<VirtualCameraFrameReader> frameReader,
                              Scheduler& timerQueue, Scheduler& pollQueue);
    // Stops streaming and waits for a tick or poll pass in progress.
    ~VirtualCameraDeviceSource();
    VirtualCameraDeviceSource(const VirtualCameraDeviceSource&) = delete;
    VirtualCameraDeviceSource& operator=(const VirtualCameraDeviceSource&) = delete;

    const std::string& localizedName() const { return localizedName_; }
    // A new random UUID at each start of the program.
    const std::string& deviceID() const { return deviceID_; }
    VirtualCameraStreamSource& streamSource() { return *streamSource_; }
    const VirtualCameraStreamSource& streamSource() const { return *streamSource_; }

    struct Dimensions {
        std::int32_t width, height;
        bool operator==(const Dimensions&) const = default;
    };
    // The last frame's size clamped to 16–16384, 1920×1080 before any.
    Dimensions initialDimensions() const;
    // The last frame's rate, 30 before any (or when it gave none); not capped.
    std::uint32_t currentFrameRate() const;
    CameraStreamFormat currentStreamFormat() const;
    VideoFormatDescription videoDescription() const;

    void startStreaming();
    void stopStreaming();

    std::uint32_t streamingCounter() const;
    // The rate the frame timer runs at; 0 while it does not run.
    std::uint32_t scheduledFrameRate() const;

private:
    // Lets queued ticks and poll passes into the device until it closes; closing waits for those
    // inside. Queued work holds the gate, not the device, so work that runs late finds it closed.
    class TaskGate {
    public:
        bool enter();
        void leave();
        void close();

    private:
        std::mutex mutex_;
        std::condition_variable idle_;
        int running_ = 0;
        bool closed_ = false;
    };
    struct FrameTimer {
        std::uint64_t generation = 0;
        Clock::duration interval{};
        Clock::time_point nextDeadline{};
        Scheduler::TaskId pending = 0;
    };

    static Clock::time_point distantPast() { return Clock::time_point::min(); }
    template <class F>
    Scheduler::Task guarded(F work);
    CameraStreamFormat streamFormatForRate(std::uint32_t rate) const;
    void createVideoFormat(std::int32_t width, std::int32_t height, std::uint32_t frameRate);
    void createBufferPool();

    // Frame timer.
    void scheduleTick(FrameTimer& timer, Clock::time_point now);
    void timerFired(std::uint64_t generation);
    void freshFrameArrived();
    // One tick of the timer, or a fresh frame sent before its tick (`fresh`).
    void tick(std::uint64_t generation, bool fresh);
    void sendNextFrame(std::uint32_t rate);
    PixelBufferRef buildPicture(std::uint32_t rate);
    void sendBlackFrame();
    void sendSample(const PixelBufferRef& picture);

    // Poll loop.
    void schedulePoll(std::int64_t generation, Clock::duration delay);
    void pollPass(std::int64_t generation);
    void growRawBuffers(std::int64_t size);
    void clearFrameSlot();
    std::uint8_t* rawBuffer(std::int64_t index) const;

    const std::string localizedName_;
    const std::string deviceID_;
    std::unique_ptr<VirtualCameraFrameReader> frameReader_;
    Scheduler& timerQueue_;
    Scheduler& pollQueue_;
    std::shared_ptr<TaskGate> gate_;
    std::unique_ptr<VirtualCameraStreamSource> streamSource_;

    // Start, stop and the timer's rescheduling.
    mutable std::mutex streamMutex_;
    std::uint32_t streamingCounter_ = 0;
    std::optional<FrameTimer> timer_;
    std::uint64_t timerGeneration_ = 0;
    std::uint32_t lastScheduledFrameRate_ = 0;

    // The format, the pool and the frame slot.
    mutable std::mutex frameLock_;
    VideoFormatDescription videoDescription_;
    std::unique_ptr<PixelBufferPool> bufferPool_;
    std::int32_t poolWidth_ = 0;
    std::int32_t poolHeight_ = 0;
    Clock::time_point lastFreshFrameDate_ = distantPast();
    std::unique_ptr<std::uint8_t[]> rawBufferA_;
    std::unique_ptr<std::uint8_t[]> rawBufferB_;
    std::int64_t rawBufferSize_ = 0;
    std::int64_t currentRawIndex_ = 0;
    PixelBufferRef latestDecodedBuffer_;
    std::optional<VirtualCameraFrameInfo> cachedFrameInfo_;
    std::uint64_t slotSerial_ = 0; // counts the frames the slot has taken
    // The picture last built from the slot, sent again while the slot holds the same frame.
    PixelBufferRef builtPicture_;
    std::uint64_t builtSlotSerial_ = 0;
    Letterboxer letterbox_;
    bool pollStopRequested_ = false;
    std::int64_t pollGeneration_ = 0;
    Scheduler::TaskId pendingPoll_ = 0;

    // Frame timer only.
    Clock::time_point lastSentAt_ = distantPast();
    std::uint32_t idleResendCount_ = 0;
    std::uint64_t lastSentFrameCount_ = 0;
    std::uint32_t sinkFrameRate_ = 0;
};

} // namespace orvessa
