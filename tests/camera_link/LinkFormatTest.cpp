// The wire header, the NAL-unit helpers and the port setting.
#include "camera_link/CameraLink.h"
#include "camera_link/WireHeader.h"
#include "platform/foundation/Log.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

using namespace orvessa;

TEST(WireHeader, EncodesEveryFieldLittleEndianAtItsOffset) {
    VirtualCameraWireHeader header;
    header.width = 0x04030201;
    header.height = 0x14131211;
    header.bytesPerRow = 0x24232221;
    header.pixelFormat = pixelFormatHEVC;
    header.frameRate = 0x44434241;
    header.reserved = 2;
    header.frameCount = 0x6867666564636261;
    header.payloadSize = 0x7877767574737271;
    header.timestamp = 0x8887868584838281;
    const std::vector<std::uint8_t> expected{
        0x4D, 0x41, 0x43, 0x4F, 0x05, 0x00, 0x00, 0x00, 0x01, 0x02, 0x03, 0x04, 0x11, 0x12, 0x13, 0x14,
        0x21, 0x22, 0x23, 0x24, 0x31, 0x63, 0x76, 0x68, 0x41, 0x42, 0x43, 0x44, 0x02, 0x00, 0x00, 0x00,
        0x61, 0x62, 0x63, 0x64, 0x65, 0x66, 0x67, 0x68, 0x71, 0x72, 0x73, 0x74, 0x75, 0x76, 0x77, 0x78,
        0x81, 0x82, 0x83, 0x84, 0x85, 0x86, 0x87, 0x88};
    const auto bytes = encodeWireHeader(header);
    EXPECT_EQ(std::vector<std::uint8_t>(bytes.begin(), bytes.end()), expected);
    EXPECT_EQ(decodeWireHeader(bytes.data()), header);
}

TEST(WireHeader, PlaceholderIsClearedOnlyAfterAFrameWasStored) {
    const auto fresh = placeholderWireHeader(false, 0);
    EXPECT_EQ(fresh.magic, virtualCameraMagic);
    EXPECT_EQ(fresh.version, 5u);
    EXPECT_EQ(fresh.width, 1920u);
    EXPECT_EQ(fresh.height, 1080u);
    EXPECT_EQ(fresh.bytesPerRow, 7680u);
    EXPECT_EQ(fresh.pixelFormat, pixelFormatBGRA);
    EXPECT_EQ(fresh.frameRate, 30u);
    EXPECT_EQ(fresh.reserved, 0u);
    EXPECT_EQ(fresh.frameCount, 0u);
    EXPECT_EQ(fresh.payloadSize, 0u);
    EXPECT_EQ(fresh.timestamp, 0u);
    const auto cleared = placeholderWireHeader(true, 42);
    EXPECT_EQ(cleared.reserved, 1u);
    EXPECT_EQ(cleared.frameCount, 42u);
    EXPECT_FALSE(announcesPayload(cleared));
}

TEST(WireHeader, PayloadIsAnnouncedFromOneByteUpToTheLimit) {
    const struct {
        std::uint64_t size;
        bool announced;
    } cases[] = {{0, false}, {1, true}, {0x24000000, true}, {0x24000001, false}, {~0ULL, false}};
    for (const auto& c : cases) {
        VirtualCameraWireHeader header;
        header.payloadSize = c.size;
        EXPECT_EQ(announcesPayload(header), c.announced) << c.size;
    }
}

TEST(CameraLinkPort, AcceptsOnlyDecimalPorts) {
    const struct {
        const char* text;
        std::optional<std::uint16_t> port;
    } cases[] = {{"47211", 47211}, {"1", 1},          {"65535", 65535},       {"0080", 80},
                 {"0", {}},        {"65536", {}},     {"", {}},               {"+80", {}},
                 {" 80", {}},      {"80 ", {}},       {"0x50", {}},           {"-1", {}},
                 {"8o", {}},       {"99999999999999999999", {}}};
    for (const auto& c : cases) EXPECT_EQ(parseCameraLinkPort(c.text), c.port) << '"' << c.text << '"';
}

TEST(CameraLinkPort, ReadOnceAndAnUnusableValueWarnsOnce) {
    // A child process: the setting is read once per process.
    EXPECT_EXIT(
        {
            int lines = 0;
            Log::Capture capture([&](LogLevel, const std::string&, const std::string& message) {
                if (message.find("ORVESSA_CAMERA_LINK_PORT") != std::string::npos) ++lines;
            });
            ::setenv("ORVESSA_CAMERA_LINK_PORT", "70000", 1);
            const auto first = cameraLinkPort();
            ::setenv("ORVESSA_CAMERA_LINK_PORT", "5000", 1);
            const auto second = cameraLinkPort();
            std::_Exit(first == 47211 && second == 47211 && lines == 1 ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "");
    EXPECT_EXIT(
        {
            ::setenv("ORVESSA_CAMERA_LINK_PORT", "5000", 1);
            std::_Exit(cameraLinkPort() == 5000 ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "");
}
