#pragma once
// A raw frame in the frame slot's receive block, seen as the picture it holds, for the one
// conversion into the camera's picture.
#include "camera_link/VirtualCameraFrameReader.h"
#include "platform/video/PixelBuffer.h"

#include <cstdint>

namespace orvessa {

// The BGRA picture that the raw frame described by `info` forms in `block` (no copy; valid while
// the block is). Nothing when the `received` bytes do not hold all its rows, or its sides or row
// length are not a picture's.
PixelBufferRef rawFramePicture(std::uint8_t* block, std::int64_t received, const VirtualCameraFrameInfo& info);

} // namespace orvessa
