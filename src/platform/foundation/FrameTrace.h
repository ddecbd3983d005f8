#pragma once
// Where camera pictures are when, for the latency benchmark: with ORVESSA_FRAME_TRACE naming a file,
// each mark appends one line "<stage> <frame> <host nanoseconds>" to it (both programs may share
// one file); without it, marking costs one test of a flag.
#include <cstdint>

namespace orvessa::FrameTrace {

bool enabled();
void mark(const char* stage, std::uint64_t frame, std::uint64_t hostNanoseconds);

} // namespace orvessa::FrameTrace
