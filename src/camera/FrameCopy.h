#pragma once
// Filling the camera's output pictures: from a received raw frame, from a decoded picture, or
// with zeros (black).
#include "camera_link/VirtualCameraFrameReader.h"
#include "platform/video/PixelBuffer.h"

#include <cstdint>

namespace orvessa {

// Copies the raw frame described by `info` from `block`, of which `received` bytes hold the frame,
// into `buffer` of the same size. Only received bytes are read; rows they do not cover stay zero.
// Nothing is copied when the sizes differ.
void copyRawFrame(const std::uint8_t* block, std::int64_t received, const VirtualCameraFrameInfo& info, PixelBuffer& buffer);

// Copies the rows both pictures have; target rows beyond the source's are zeroed. Widths are not
// compared: each row gets what fits of the source row.
void copyDecodedFrame(const PixelBuffer& source, PixelBuffer& target);

void zeroFill(PixelBuffer& buffer);

} // namespace orvessa
