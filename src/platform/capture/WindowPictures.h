#pragma once
// What our own translucent windows are meant to look like, for the capture. Without a compositing
// manager the screen shows a window's pixels as they are, never blended by their alpha with what
// lies beneath: such a window shows a stand-in there (opaque pixels only) and hands its painting
// here. The capture then shows the painting over what lies beneath the window, as a compositing
// manager would. Any thread.
#include "platform/video/PixelBuffer.h"

#include <cstdint>
#include <map>
#include <mutex>
#include <optional>

namespace orvessa {

class WindowPictures {
public:
    struct Picture {
        PixelBufferRef pixels; // premultiplied BGRA, never written once handed over
        int x = 0, y = 0;      // its top-left corner in the window's pixels
    };

    static WindowPictures& shared();

    // `window`'s painting from now on (its X id; a root child).
    void publish(std::uint32_t window, Picture picture);
    // The screen shows `window` as it is again (a compositing manager came, the window went).
    void withdraw(std::uint32_t window);
    std::optional<Picture> picture(std::uint32_t window) const;
    // Changes with every publish and withdrawal.
    std::uint64_t serial() const;

private:
    mutable std::mutex mutex_;
    std::map<std::uint32_t, Picture> pictures_;
    std::uint64_t serial_ = 0;
};

} // namespace orvessa
