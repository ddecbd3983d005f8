#pragma once
// The test X server's keyboard on another layout (setxkbmap) for one scope; US English after it.
#include "support/Process.h"

#include <gtest/gtest.h>

#include <chrono>

namespace orvessa::test {

class ScopedLayout {
public:
    explicit ScopedLayout(const char* name) {
        Process setxkbmap({"setxkbmap", name});
        EXPECT_EQ(setxkbmap.wait(std::chrono::seconds(10)), 0) << setxkbmap.err();
    }
    ~ScopedLayout() {
        Process setxkbmap({"setxkbmap", "us"});
        setxkbmap.wait(std::chrono::seconds(10));
    }
    ScopedLayout(const ScopedLayout&) = delete;
    ScopedLayout& operator=(const ScopedLayout&) = delete;
};

} // namespace orvessa::test
