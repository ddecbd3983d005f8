#include "ScreenCaptureStream.h"

#include "CaptureEngine.h"

#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <thread>

namespace orvessa {

// Calls `wake` from a thread of its own when `fd` becomes readable; then not again until rearm().
class EventWatch {
public:
    EventWatch(int fd, std::function<void()> wake)
        : fd_(fd), control_(::eventfd(0, EFD_CLOEXEC)), wake_(std::move(wake)), thread_([this] { run(); }) {}
    ~EventWatch() {
        stopping_ = true;
        signal();
        thread_.join();
        if (control_ >= 0) ::close(control_);
    }
    EventWatch(const EventWatch&) = delete;
    EventWatch& operator=(const EventWatch&) = delete;

    void rearm() {
        armed_ = true;
        signal();
    }

private:
    void signal() {
        const std::uint64_t one = 1;
        if (control_ >= 0) (void)!::write(control_, &one, sizeof one);
    }
    void run() {
        if (control_ < 0) return;
        while (!stopping_) {
            pollfd fds[2] = {{control_, POLLIN, 0}, {fd_, POLLIN, 0}};
            const bool armed = armed_;
            if (::poll(fds, armed ? 2 : 1, -1) < 0) {
                if (errno == EINTR) continue;
                return;
            }
            if (fds[0].revents) {
                std::uint64_t count = 0;
                (void)!::read(control_, &count, sizeof count);
                continue;
            }
            if (armed && fds[1].revents) {
                armed_ = false;
                wake_();
            }
        }
    }

    const int fd_;
    const int control_;
    std::function<void()> wake_;
    std::atomic<bool> stopping_{false};
    std::atomic<bool> armed_{true};
    std::thread thread_;
};

ScreenCaptureStream::ScreenCaptureStream(ContentFilter filter, StreamConfiguration configuration)
    : filter_(std::move(filter)), configuration_(std::move(configuration)) {}

ScreenCaptureStream::~ScreenCaptureStream() {
    queue_.sync([this] {
        running_ = false;
        ++generation_;
        watch_.reset();
        engine_.reset();
    });
}

std::optional<std::string> ScreenCaptureStream::addStreamOutput(FrameHandler handler) {
    std::optional<std::string> result;
    queue_.sync([&] {
        if (output_) result = "the stream already has an output";
        else output_ = std::move(handler);
    });
    return result;
}

void ScreenCaptureStream::setStopHandler(StopHandler handler) {
    queue_.sync([&] { stopHandler_ = std::move(handler); });
}

std::optional<std::string> ScreenCaptureStream::startCapture() {
    std::optional<std::string> result;
    queue_.sync([&] { result = start(); });
    return result;
}

std::optional<std::string> ScreenCaptureStream::stopCapture() {
    std::optional<std::string> result;
    queue_.sync([&] { result = stop(); });
    return result;
}

void ScreenCaptureStream::startCapture(Completion completion) {
    queue_.async([this, completion = std::move(completion)] {
        const auto result = start();
        if (completion) completion(result);
    });
}

void ScreenCaptureStream::stopCapture(Completion completion) {
    queue_.async([this, completion = std::move(completion)] {
        const auto result = stop();
        if (completion) completion(result);
    });
}

bool ScreenCaptureStream::isRunning() {
    bool running = false;
    queue_.sync([&] { running = running_; });
    return running;
}

std::optional<std::string> ScreenCaptureStream::start() {
    if (running_) return std::nullopt;
    std::string error;
    if (!engine_) engine_ = CaptureEngine::open(&error);
    if (!engine_) return error;
    if (auto failure = engine_->configure(filter_, configuration_)) return failure;
    running_ = true;
    forceFrame_ = true;
    lastTick_ = lastGrab_ = {};
    watch_ = std::make_unique<EventWatch>(engine_->eventDescriptor(), [this] { queue_.async([this] { eventsArrived(); }); });
    scheduleTick(++generation_);
    return std::nullopt;
}

std::optional<std::string> ScreenCaptureStream::stop() {
    if (!running_) return "the stream is not running";
    running_ = false;
    ++generation_;
    heldFrame_ = nullptr;
    watch_.reset();
    engine_.reset(); // gives the server its segments and redirections back
    return std::nullopt;
}

void ScreenCaptureStream::updateConfiguration(const StreamConfiguration& configuration, Completion completion) {
    queue_.async([this, configuration, completion = std::move(completion)] {
        std::optional<std::string> result;
        if (!running_ || !(result = engine_->configure(filter_, configuration))) {
            const bool newInterval = configuration.minimumFrameInterval != configuration_.minimumFrameInterval;
            configuration_ = configuration;
            forceFrame_ = true;
            if (running_ && newInterval) {
                heldFrame_ = nullptr; // the new interval's first tick grabs afresh
                scheduleTick(++generation_);
            }
        }
        if (completion) completion(result);
    });
}

std::optional<std::string> ScreenCaptureStream::updateContentFilter(const ContentFilter& filter) {
    std::optional<std::string> result;
    queue_.sync([&] {
        if (running_ && (result = engine_->configure(filter, configuration_))) return;
        filter_ = filter;
        forceFrame_ = true;
    });
    return result;
}

// Ticks are one frame interval apart, measured from the start of the previous one; a frame whose
// grab went faster than the previous one's waits, so that frames never arrive closer than that.
void ScreenCaptureStream::scheduleTick(std::uint64_t generation) {
    const auto interval = configuration_.minimumFrameInterval.duration();
    const auto due = lastTick_ + interval;
    const auto now = std::chrono::steady_clock::now();
    const auto serial = ++tickSerial_;
    queue_.asyncAfter(due > now ? due - now : std::chrono::steady_clock::duration::zero(), [this, generation, serial] {
        if (serial == tickSerial_) tick(generation);
    });
}

// Drawing that comes a frame interval or more after the last grab is grabbed at once; sooner, its
// tick takes it.
void ScreenCaptureStream::eventsArrived() {
    if (!running_) return;
    const bool changed = engine_->readEvents();
    const bool quiet = std::chrono::steady_clock::now() - lastGrab_ >= configuration_.minimumFrameInterval.duration();
    // A lost connection keeps the descriptor readable: the tick reports it and stops the stream.
    if (changed && (quiet || !engine_->isConnected())) tick(generation_);
    if (running_ && watch_) watch_->rearm();
}

void ScreenCaptureStream::tick(std::uint64_t generation) {
    if (!running_ || generation != generation_) return;
    lastTick_ = std::chrono::steady_clock::now();
    std::string error;
    PixelBufferRef frame = engine_->nextFrame(forceFrame_, &error);
    if (!error.empty()) {
        fail(error);
        return;
    }
    if (frame) {
        lastGrab_ = lastTick_;
        forceFrame_ = false;
        const auto earliest = lastDelivery_ + configuration_.minimumFrameInterval.duration();
        const auto now = std::chrono::steady_clock::now();
        // Changes can tick before a held frame's time has run (the queue runs them first): the
        // newer frame replaces the held one and goes out at its time.
        const bool holding = heldFrame_ != nullptr;
        if (now < earliest || holding) {
            heldFrame_ = frame;
            if (holding) return; // the held frame's delivery schedules the next tick
            queue_.asyncAfter(earliest > now ? earliest - now : std::chrono::steady_clock::duration::zero(), [this, generation] {
                // A stop or a new interval ended this run of ticks: its own ticks must not be cut off.
                if (generation != generation_ || !heldFrame_) return;
                const PixelBufferRef held = std::move(heldFrame_);
                heldFrame_ = nullptr;
                deliver(generation, held);
                scheduleTick(generation);
            });
            return;
        }
        deliver(generation, frame);
    }
    scheduleTick(generation);
}

void ScreenCaptureStream::deliver(std::uint64_t generation, const PixelBufferRef& frame) {
    if (!running_ || generation != generation_) return;
    lastDelivery_ = std::chrono::steady_clock::now();
    if (output_) output_(frame);
}

void ScreenCaptureStream::fail(const std::string& error) {
    running_ = false;
    ++generation_;
    heldFrame_ = nullptr;
    watch_.reset();
    engine_.reset();
    if (stopHandler_) stopHandler_(error);
}

} // namespace orvessa
