#pragma once
// Our pixel formats as libswscale names them (the sources that call FFmpeg include this).
#include "PixelBuffer.h"

extern "C" {
#include <libavutil/pixfmt.h>
}

namespace orvessa {

inline AVPixelFormat avFormat(PixelFormat format) { return format == PixelFormat::bgra ? AV_PIX_FMT_BGRA : AV_PIX_FMT_YUV420P; }

} // namespace orvessa
