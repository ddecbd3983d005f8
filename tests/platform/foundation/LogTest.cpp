#include "platform/foundation/Log.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace orvessa;

TEST(Log, FormatsArgumentsAndKeepsOutsideTextAsData) {
    std::vector<std::string> lines;
    Log::Capture capture([&](LogLevel level, const std::string& prefix, const std::string& message) {
        lines.push_back(prefix + (level == LogLevel::error ? " error " : " other ") + message);
    });
    Log log("com.tevandel.Orvessa", "VirtualCameraSharedMemory");
    const std::string outside = "%s%n%d"; // would be dangerous as a format
    testing::internal::CaptureStderr();
    log.info("listener open on 127.0.0.1:%u", 47211u);
    log.debug("stream \"%s\"", std::string("Orvessa Camera"));
    log.error("bind failed: %s", outside);
    const auto err = testing::internal::GetCapturedStderr();
    ASSERT_EQ(lines.size(), 3u);
    lines.erase(lines.begin() + 1); // the debug line: recorded, but not on standard error
    EXPECT_EQ(lines[0], "[com.tevandel.Orvessa:VirtualCameraSharedMemory] other listener open on 127.0.0.1:47211");
    EXPECT_EQ(lines[1], "[com.tevandel.Orvessa:VirtualCameraSharedMemory] error bind failed: %s%n%d");
    EXPECT_EQ(err,
              "[com.tevandel.Orvessa:VirtualCameraSharedMemory] info: listener open on 127.0.0.1:47211\n"
              "[com.tevandel.Orvessa:VirtualCameraSharedMemory] error: bind failed: %s%n%d\n");
}

TEST(Log, PrintLineWritesTheLineAsIs) {
    testing::internal::CaptureStdout();
    printLine("Failed to setup screen capture: 100% ✅");
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "Failed to setup screen capture: 100% ✅\n");
}
