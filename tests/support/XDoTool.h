#pragma once
// Runs xdotool with `args` on the current X server and expects it to succeed within 5 s.
#include "support/Process.h"

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

namespace orvessa::test {

inline void xdotool(std::vector<std::string> args) {
    args.insert(args.begin(), "xdotool");
    Process run(args);
    ASSERT_EQ(run.wait(std::chrono::seconds(5)), 0);
}

} // namespace orvessa::test
