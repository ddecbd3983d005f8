// The provider: its constants, adding the device (its output) with checks every 5 s while that
// fails, and clients of the output starting the stream.
#include "CameraTestSupport.h"
#include "camera/VirtualCameraProviderSource.h"
#include "camera_link/LinkTestClient.h"
#include "platform/foundation/ManualScheduler.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

using namespace orvessa;

namespace {

bool containsLine(const std::vector<std::string>& lines, const std::string& text) {
    return std::any_of(lines.begin(), lines.end(), [&](const auto& line) { return line.find(text) != std::string::npos; });
}

TEST(CameraProvider, DescribesItsDeviceAndStreamWithoutOpeningAnything) {
    ManualScheduler scheduler;
    test::TempDir dir;
    VirtualCameraProviderSource::Options options{dir / "camera.y4m", test::unusedLoopbackPort(), false, {}, {}};
    VirtualCameraProviderSource first(scheduler, scheduler, scheduler, options), second(scheduler, scheduler, scheduler, options);
    const auto lines = first.describe();
    EXPECT_EQ(lines[0], "provider \"Orvessa Virtual Camera\", manufacturer \"Orvessa\"");
    EXPECT_EQ(lines[1].rfind("device \"Orvessa Camera\", model \"Orvessa Camera\", transport 'virt', id ", 0), 0u) << lines[1];
    EXPECT_NE(lines[2].find("stream \"Orvessa Camera Stream\""), std::string::npos) << lines[2];
    EXPECT_NE(lines[2].find("format BGRA 1920x1080, frame duration 1/30 s"), std::string::npos) << lines[2];
    EXPECT_TRUE(containsLine(lines, (dir / "camera.y4m").string() + " (not open)"));
    EXPECT_FALSE(first.hasDevice());
    EXPECT_FALSE(std::filesystem::exists(dir / "camera.y4m"));
    EXPECT_NE(first.deviceSource().deviceID(), second.deviceSource().deviceID()); // new at every start
}

TEST(CameraProvider, MissingOutputIsCheckedEvery5sAndTheLinkWaitsForTheFirstStream) {
    test::LogLines log;
    ManualScheduler scheduler;
    test::ScriptedServer server;
    server.setDefaultReply(test::emptyReply(false));
    test::TempDir dir;
    VirtualCameraProviderSource provider(scheduler, scheduler, scheduler, {dir / "out" / "camera.y4m", server.port(), true, {}, {}});
    EXPECT_FALSE(provider.hasDevice());
    EXPECT_EQ(log.countStartingWith("Failed to add device: " + (dir / "out" / "camera.y4m").string()), 1u);
    EXPECT_EQ(scheduler.pendingCount(), 1u); // one check waiting, nothing spinning

    scheduler.advance(VirtualCameraProviderSource::deviceCheckInterval);
    EXPECT_EQ(log.countStartingWith("Failed to add device: "), 1u); // the same reason is said once
    std::filesystem::create_directory(dir / "out");
    scheduler.advance(VirtualCameraProviderSource::deviceCheckInterval - 0.01);
    EXPECT_FALSE(provider.hasDevice());
    scheduler.advance(0.01);
    ASSERT_TRUE(provider.hasDevice());
    EXPECT_EQ(log.countStartingWith("device added: YUV4MPEG2 file"), 1u);

    // A regular file is always being read: the stream starts after the client delay, and only
    // then is the application's frame server contacted.
    EXPECT_EQ(server.connections(), 0);
    scheduler.advance(0.31);
    EXPECT_EQ(server.connections(), 1);
    EXPECT_EQ(provider.deviceSource().streamingCounter(), 1u);
    scheduler.advance(0.1);
    EXPECT_GT(std::filesystem::file_size(dir / "out" / "camera.y4m"), 0u);
}

} // namespace
