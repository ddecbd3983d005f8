#pragma once
// Frames of a capture stream as tests see them: copied out at once (so the stream's buffers go back
// to it) with their arrival time, and awaited with a deadline.
#include "platform/video/PixelBuffer.h"

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <optional>
#include <vector>

namespace orvessa::test {

struct CapturedFrame {
    int width = 0, height = 0;
    std::vector<std::uint32_t> pixels; // 0xAARRGGBB
    std::chrono::steady_clock::time_point at;

    std::uint32_t argb(int x, int y) const { return pixels[static_cast<std::size_t>(y) * width + x]; }
    std::uint32_t rgb(int x, int y) const { return argb(x, y) & 0xFFFFFF; }
    // Whether every pixel of the rectangle has colour `rgb`.
    bool filled(int x, int y, int w, int h, std::uint32_t rgbColour) const {
        for (int j = y; j < y + h; ++j)
            for (int i = x; i < x + w; ++i)
                if (rgb(i, j) != rgbColour) return false;
        return true;
    }
};

class FrameCollector {
public:
    void add(const PixelBufferRef& buffer) {
        CapturedFrame frame{buffer->width(), buffer->height(), {}, std::chrono::steady_clock::now()};
        frame.pixels.resize(static_cast<std::size_t>(frame.width) * frame.height);
        for (int y = 0; y < frame.height; ++y) {
            const auto* row = reinterpret_cast<const std::uint32_t*>(buffer->baseAddress() +
                                                                     static_cast<std::size_t>(y) * buffer->bytesPerRow());
            std::copy(row, row + frame.width, frame.pixels.begin() + static_cast<std::ptrdiff_t>(y) * frame.width);
        }
        std::lock_guard lock(mutex_);
        frames_.push_back(std::move(frame));
        changed_.notify_all();
    }

    std::size_t count() {
        std::lock_guard lock(mutex_);
        return frames_.size();
    }
    std::vector<CapturedFrame> frames() {
        std::lock_guard lock(mutex_);
        return frames_;
    }
    // The first frame after the `skip` first ones that satisfies `accept`.
    std::optional<CapturedFrame> waitFor(const std::function<bool(const CapturedFrame&)>& accept,
                                         std::chrono::milliseconds timeout = std::chrono::seconds(20),
                                         std::size_t skip = 0) {
        std::unique_lock lock(mutex_);
        std::size_t next = skip;
        std::optional<CapturedFrame> found;
        changed_.wait_for(lock, timeout, [&] {
            for (; next < frames_.size(); ++next)
                if (accept(frames_[next])) {
                    found = frames_[next];
                    return true;
                }
            return false;
        });
        return found;
    }
    // Any frame after the `skip` first ones. The count to skip is taken before whatever makes the
    // frame: the stream's thread can deliver it before the waiting thread gets to look.
    std::optional<CapturedFrame> waitForFrame(std::size_t skip = 0,
                                              std::chrono::milliseconds timeout = std::chrono::seconds(20)) {
        return waitFor([](const CapturedFrame&) { return true; }, timeout, skip);
    }

private:
    std::mutex mutex_;
    std::condition_variable changed_;
    std::vector<CapturedFrame> frames_;
};

} // namespace orvessa::test
