#pragma once
// A picture as BGRA for painting: a BGRA picture is used as it is; any other is converted once per
// picture into a buffer kept for the next one of the same size. Nothing when the conversion fails.
#include "platform/video/ColorConversion.h"
#include "platform/video/PixelBuffer.h"

#include <memory>

namespace orvessa {

class BgraPicture {
public:
    PixelBufferRef operator()(const PixelBufferRef& picture) {
        if (!picture || picture->pixelFormat() == PixelFormat::bgra) return picture;
        if (convertedFrom_.lock() == picture) return converted_;
        if (!converted_ || converted_->width() != picture->width() || converted_->height() != picture->height())
            converted_ = PixelBuffer::create(picture->width(), picture->height(), PixelFormat::bgra);
        convertedFrom_.reset();
        if (!converted_ || !converter_.convert(*picture, *converted_)) return nullptr;
        convertedFrom_ = picture;
        return converted_;
    }

private:
    ColorConverter converter_;
    PixelBufferRef converted_;
    std::weak_ptr<PixelBuffer> convertedFrom_;
};

} // namespace orvessa
