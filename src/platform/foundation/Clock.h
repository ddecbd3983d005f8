#pragma once
// The steady clock that throttles, debounces and timers read. Tests replace its source with a
// manual one so that time moves only when they say so.
#include <chrono>
#include <functional>

namespace orvessa {

class Clock {
public:
    using duration = std::chrono::steady_clock::duration;
    using time_point = std::chrono::steady_clock::time_point;

    static time_point now();

    // Installs a replacement source (nullptr restores the real clock). Not for production code.
    static void setSource(std::function<time_point()> source);
};

// Seconds as the Parts give them (0.5, 1.0/30) to a clock duration.
inline Clock::duration seconds(double s) {
    return std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(s));
}

} // namespace orvessa
