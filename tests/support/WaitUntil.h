#pragma once
// Polls a condition until it holds or the timeout passes, for tests that watch another process.
#include <chrono>
#include <functional>
#include <thread>

namespace orvessa::test {

inline bool waitUntil(const std::function<bool()>& done, std::chrono::seconds timeout = std::chrono::seconds(20)) {
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    while (!done()) {
        if (std::chrono::steady_clock::now() > deadline) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return true;
}

} // namespace orvessa::test
