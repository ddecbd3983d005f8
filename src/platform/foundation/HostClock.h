#pragma once
// The host clock of both programs: CLOCK_MONOTONIC in nanoseconds, with a 1/1 timebase.
#include <cstdint>

namespace orvessa {

struct HostTimebase {
    std::uint32_t numer = 1;
    std::uint32_t denom = 1;
};

class HostClock {
public:
    static std::uint64_t now();
    static HostTimebase timebase() { return {}; }
};

} // namespace orvessa
