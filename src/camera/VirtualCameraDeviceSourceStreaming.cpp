// The device's streaming engine: counted start and stop, the strict frame timer and the poll loop.
#include "VirtualCameraDeviceSource.h"

#include "FrameCopy.h"
#include "platform/foundation/FrameTrace.h"
#include "platform/foundation/HostClock.h"
#include "platform/foundation/Log.h"

#include <algorithm>
#include <cstring>
#include <limits>
#include <new>

namespace orvessa {
namespace {

Clock::duration tickInterval(std::uint32_t rate) {
    return std::chrono::duration_cast<Clock::duration>(std::chrono::nanoseconds(1'000'000'000LL / rate));
}

// What the raw copy may rely on: a size the stream can take and whole rows within what arrived.
bool isUsableRawFrame(const VirtualCameraFrameInfo& info, std::int64_t blockSize) {
    constexpr std::int64_t maxSide = VirtualCameraFrameReader::maxDimension;
    if (info.width < 1 || info.width > maxSide || info.height < 1 || info.height > maxSide) return false;
    if (info.bytesPerRow < 4 * info.width || info.bytesPerRow > 4 * maxSide) return false;
    return info.payloadSize <= blockSize && info.height * info.bytesPerRow <= info.payloadSize;
}

} // namespace

bool VirtualCameraDeviceSource::TaskGate::enter() {
    std::lock_guard guard(mutex_);
    if (closed_) return false;
    ++running_;
    return true;
}

void VirtualCameraDeviceSource::TaskGate::leave() {
    std::lock_guard guard(mutex_);
    if (--running_ == 0) idle_.notify_all();
}

void VirtualCameraDeviceSource::TaskGate::close() {
    std::unique_lock lock(mutex_);
    closed_ = true;
    idle_.wait(lock, [this] { return running_ == 0; });
}

template <class F>
Scheduler::Task VirtualCameraDeviceSource::guarded(F work) {
    return [gate = gate_, work = std::move(work)] {
        if (!gate->enter()) return;
        work();
        gate->leave();
    };
}

void VirtualCameraDeviceSource::startStreaming() {
    {
        std::lock_guard guard(frameLock_);
        if (!bufferPool_) return;
    }
    bool startsEngine = false;
    {
        std::lock_guard guard(streamMutex_);
        if (streamingCounter_ < std::numeric_limits<std::uint32_t>::max()) ++streamingCounter_;
        startsEngine = !timer_;
    }
    frameReader_->setConsumerActive(true);
    if (!startsEngine) return;

    const auto rate = std::min(frameReader_->currentFrameRate(), maxFrameRate);
    {
        std::lock_guard guard(streamMutex_);
        lastScheduledFrameRate_ = rate;
        const auto now = Clock::now();
        timer_ = FrameTimer{++timerGeneration_, tickInterval(rate), now, 0};
        scheduleTick(*timer_, now);
    }
    std::lock_guard guard(frameLock_);
    pollStopRequested_ = false;
    schedulePoll(++pollGeneration_, Clock::duration::zero());
}

void VirtualCameraDeviceSource::stopStreaming() {
    {
        std::lock_guard guard(streamMutex_);
        if (streamingCounter_ >= 2) {
            --streamingCounter_;
            return;
        }
        streamingCounter_ = 0;
    }
    frameReader_->setConsumerActive(false);
    {
        std::lock_guard guard(frameLock_);
        pollStopRequested_ = true;
    }
    std::lock_guard guard(streamMutex_);
    if (timer_ && timer_->pending) timerQueue_.cancel(timer_->pending);
    timer_.reset();
}

std::uint32_t VirtualCameraDeviceSource::streamingCounter() const {
    std::lock_guard guard(streamMutex_);
    return streamingCounter_;
}

std::uint32_t VirtualCameraDeviceSource::scheduledFrameRate() const {
    std::lock_guard guard(streamMutex_);
    return timer_ ? lastScheduledFrameRate_ : 0;
}

// Frame timer.

void VirtualCameraDeviceSource::scheduleTick(FrameTimer& timer, Clock::time_point now) {
    timer.pending = timerQueue_.schedule(std::max(timer.nextDeadline - now, Clock::duration::zero()),
                                         guarded([this, generation = timer.generation] { timerFired(generation); }));
}

void VirtualCameraDeviceSource::timerFired(std::uint64_t generation) { tick(generation, false); }

// A new frame in the slot goes out at once when the last picture went out a frame interval ago or
// more (as after a quiet time, when only every third tick sends); else its tick sends it.
void VirtualCameraDeviceSource::freshFrameArrived() {
    std::uint64_t generation = 0;
    {
        std::lock_guard guard(streamMutex_);
        if (!timer_) return;
        generation = timer_->generation;
    }
    tick(generation, true);
}

void VirtualCameraDeviceSource::tick(std::uint64_t generation, bool fresh) {
    const auto rate = std::min(frameReader_->currentFrameRate(), maxFrameRate);
    {
        std::lock_guard guard(streamMutex_);
        if (!timer_ || timer_->generation != generation) return;
        FrameTimer& timer = *timer_;
        const auto now = Clock::now();
        if (fresh) {
            if (lastSentAt_ != distantPast() && now - lastSentAt_ < timer.interval) return;
            {
                std::lock_guard frameGuard(frameLock_);
                if (!cachedFrameInfo_ || cachedFrameInfo_->frameCount == lastSentFrameCount_) return;
            }
            // The timer counts its intervals from this picture on.
            if (timer.pending) timerQueue_.cancel(timer.pending);
        }
        if (rate != lastScheduledFrameRate_) {
            // Scheduled anew: the first deadline is now.
            lastScheduledFrameRate_ = rate;
            timer.interval = tickInterval(rate);
            timer.nextDeadline = now;
        } else if (fresh) {
            timer.nextDeadline = now + timer.interval;
        } else {
            timer.nextDeadline += timer.interval;
            // Deadlines missed while late are skipped, never made up.
            if (timer.nextDeadline <= now)
                timer.nextDeadline += timer.interval * ((now - timer.nextDeadline) / timer.interval + 1);
        }
        scheduleTick(timer, now);
    }
    sendNextFrame(rate);
}

void VirtualCameraDeviceSource::sendNextFrame(std::uint32_t rate) {
    if (rate != sinkFrameRate_) {
        sinkFrameRate_ = rate;
        streamSource_->setFrameRate(rate);
    }
    std::optional<std::uint64_t> frameCount;
    Clock::time_point lastFresh;
    {
        std::lock_guard guard(frameLock_);
        if (cachedFrameInfo_) frameCount = cachedFrameInfo_->frameCount;
        lastFresh = lastFreshFrameDate_;
    }
    if (!frameCount) {
        if (lastFresh == distantPast() || Clock::now() - lastFresh > seconds(staleFrameInterval)) {
            sendBlackFrame();
            lastSentAt_ = Clock::now();
        }
        return;
    }
    const bool fresh = *frameCount != lastSentFrameCount_;
    if (!fresh) {
        // Counted modulo 3: the held frame goes out again on every third tick, and the count never
        // overflows.
        idleResendCount_ = (idleResendCount_ + 1) % 3;
        if (idleResendCount_ != 0) return;
    } else {
        idleResendCount_ = 0;
        lastSentFrameCount_ = *frameCount;
    }
    PixelBufferRef picture;
    {
        std::lock_guard guard(frameLock_);
        picture = buildPicture(rate);
    }
    if (!picture) return;
    if (fresh && FrameTrace::enabled()) FrameTrace::mark("write", *frameCount, HostClock::now());
    sendSample(picture);
    lastSentAt_ = Clock::now();
}

// Under frameLock_.
PixelBufferRef VirtualCameraDeviceSource::buildPicture(std::uint32_t rate) {
    if (!cachedFrameInfo_) return nullptr;
    const VirtualCameraFrameInfo& info = *cachedFrameInfo_;
    if (info.width != poolWidth_ || info.height != poolHeight_) {
        constexpr std::int64_t maxSide = std::numeric_limits<std::int32_t>::max();
        if (info.width < 1 || info.height < 1 || info.width > maxSide || info.height > maxSide) return nullptr;
        createVideoFormat(static_cast<std::int32_t>(info.width), static_cast<std::int32_t>(info.height), rate);
        streamSource_->setStreamFormat(streamFormatForRate(rate));
    }
    const auto form = streamSource_->pictureForm(poolWidth_, poolHeight_);
    if (!bufferPool_ || bufferPool_->form() != form) createBufferPool(); // another sink
    // The held frame goes out again as it was converted.
    if (builtPicture_ && builtSlotSerial_ == slotSerial_ && builtPicture_->form() == form) return builtPicture_;
    int status = 0;
    auto buffer = bufferPool_->create(status);
    if (!buffer) {
        if (status == PixelBufferPool::outOfBuffers) defaultLog().error("Out of pixel buffers: %d", status);
        return nullptr;
    }
    if (latestDecodedBuffer_) {
        letterbox_.render(*latestDecodedBuffer_, *buffer);
    } else if (const auto raw = rawFramePicture(rawBuffer(currentRawIndex_), std::min(info.payloadSize, rawBufferSize_), info)) {
        letterbox_.render(*raw, *buffer);
    } else {
        fillBlack(*buffer);
    }
    builtPicture_ = buffer;
    builtSlotSerial_ = slotSerial_;
    return buffer;
}

void VirtualCameraDeviceSource::sendBlackFrame() { streamSource_->send(nullptr); }

void VirtualCameraDeviceSource::sendSample(const PixelBufferRef& picture) { streamSource_->send(picture); }

// Poll loop.

// Under frameLock_.
void VirtualCameraDeviceSource::schedulePoll(std::int64_t generation, Clock::duration delay) {
    pendingPoll_ = pollQueue_.schedule(delay, guarded([this, generation] { pollPass(generation); }));
}

std::uint8_t* VirtualCameraDeviceSource::rawBuffer(std::int64_t index) const {
    return index == 0 ? rawBufferA_.get() : rawBufferB_.get();
}

void VirtualCameraDeviceSource::pollPass(std::int64_t generation) {
    {
        std::lock_guard guard(frameLock_);
        if (pollGeneration_ == generation) pendingPoll_ = 0;
        if (pollStopRequested_ || pollGeneration_ != generation) return;
    }
    const auto capacity = frameReader_->payloadCapacity();
    std::int64_t index = 0, size = 0;
    std::uint8_t* target = nullptr;
    {
        std::lock_guard guard(frameLock_);
        if (rawBufferSize_ < capacity) growRawBuffers(capacity);
        index = currentRawIndex_;
        target = rawBuffer(1 - index); // the timer reads only the current block
        size = target ? rawBufferSize_ : 0;
    }
    auto result = frameReader_->pollFrame(target, size);

    using Kind = VirtualCameraPollResult::Kind;
    Clock::duration pause = Clock::duration::zero();
    bool stopped = false;
    {
        std::lock_guard guard(frameLock_);
        switch (result.kind) {
        case Kind::frame:
            if (!isUsableRawFrame(result.info, size)) {
                pause = seconds(idlePollPause);
                break;
            }
            currentRawIndex_ = 1 - index;
            latestDecodedBuffer_.reset();
            cachedFrameInfo_ = result.info;
            ++slotSerial_;
            lastFreshFrameDate_ = Clock::now();
            timerQueue_.schedule(Clock::duration::zero(), guarded([this] { freshFrameArrived(); }));
            break;
        case Kind::decodedFrame:
            latestDecodedBuffer_ = std::move(result.pixelBuffer);
            cachedFrameInfo_ = result.info;
            ++slotSerial_;
            lastFreshFrameDate_ = Clock::now();
            timerQueue_.schedule(Clock::duration::zero(), guarded([this] { freshFrameArrived(); }));
            break;
        case Kind::cleared:
            clearFrameSlot();
            lastFreshFrameDate_ = distantPast();
            // The server says so at every request until it serves again: asked at once, it would
            // be asked without pause.
            pause = seconds(idlePollPause);
            break;
        case Kind::disconnected:
            clearFrameSlot();
            pause = seconds(disconnectedPollPause);
            break;
        case Kind::idle:
            pause = seconds(idlePollPause);
            break;
        }
        stopped = pollStopRequested_;
        if (!stopped && pollGeneration_ == generation) {
            schedulePoll(generation, pause);
            return;
        }
    }
    // A pass that was already past its check when the stream stopped may have connected again.
    if (stopped) frameReader_->disconnect();
}

// Under frameLock_. Without memory the old blocks stay, and frames that do not fit are skipped.
void VirtualCameraDeviceSource::growRawBuffers(std::int64_t size) {
    std::unique_ptr<std::uint8_t[]> a(new (std::nothrow) std::uint8_t[std::size_t(size)]);
    std::unique_ptr<std::uint8_t[]> b(new (std::nothrow) std::uint8_t[std::size_t(size)]);
    if (!a || !b) return;
    const std::uint8_t* current = rawBuffer(currentRawIndex_);
    if (cachedFrameInfo_ && current) {
        const auto kept = std::min({rawBufferSize_, cachedFrameInfo_->payloadSize, size});
        if (kept > 0) std::memcpy(currentRawIndex_ == 0 ? a.get() : b.get(), current, std::size_t(kept));
    }
    rawBufferA_ = std::move(a);
    rawBufferB_ = std::move(b);
    rawBufferSize_ = size;
}

void VirtualCameraDeviceSource::clearFrameSlot() {
    cachedFrameInfo_.reset();
    latestDecodedBuffer_.reset();
    builtPicture_.reset();
}

} // namespace orvessa
