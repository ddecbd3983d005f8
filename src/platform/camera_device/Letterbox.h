#pragma once
// Fitting camera pictures into a fixed output size: the centred picture area (even offsets and
// sizes, for 4:2:0 chroma) and the conversion of a BGRA picture into YUYV or I420 with black bars,
// BT.601 limited range (what camera clients assume for these formats).
#include "platform/video/PixelBuffer.h"

#include <cstdint>
#include <vector>

struct SwsContext;

namespace orvessa {

struct PictureArea {
    int x = 0, y = 0, width = 0, height = 0;
    bool operator==(const PictureArea&) const = default;
};

// Where a `width` × `height` picture goes inside `outWidth` × `outHeight`, keeping its aspect.
PictureArea letterboxArea(int width, int height, int outWidth, int outHeight);

enum class SinkPixelFormat { yuyv, i420 };

// Bytes of one output picture.
std::size_t sinkFrameSize(SinkPixelFormat format, int width, int height);

class Letterboxer {
public:
    Letterboxer(SinkPixelFormat format, int width, int height);
    ~Letterboxer();
    Letterboxer(const Letterboxer&) = delete;
    Letterboxer& operator=(const Letterboxer&) = delete;

    // The output picture for `picture` (BGRA, any size); a black picture for nullptr.
    const std::vector<std::uint8_t>& render(const PixelBuffer* picture);
    int width() const { return width_; }
    int height() const { return height_; }
    SinkPixelFormat format() const { return format_; }

private:
    void fillBlack();
    SinkPixelFormat format_;
    int width_, height_;
    std::vector<std::uint8_t> frame_;
    PictureArea lastArea_{};
    ::SwsContext* context_ = nullptr;
};

} // namespace orvessa
