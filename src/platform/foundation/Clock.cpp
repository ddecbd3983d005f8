#include "Clock.h"

#include <memory>
#include <mutex>

namespace orvessa {
namespace {
std::mutex sourceMutex;
std::shared_ptr<const std::function<Clock::time_point()>> source;
} // namespace

Clock::time_point Clock::now() {
    std::shared_ptr<const std::function<time_point()>> current;
    {
        std::lock_guard lock(sourceMutex);
        current = source;
    }
    return current ? (*current)() : std::chrono::steady_clock::now();
}

void Clock::setSource(std::function<time_point()> replacement) {
    std::lock_guard lock(sourceMutex);
    source = replacement ? std::make_shared<const std::function<time_point()>>(std::move(replacement)) : nullptr;
}

} // namespace orvessa
