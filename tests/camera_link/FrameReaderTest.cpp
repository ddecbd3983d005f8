// The frame reader over real loopback sockets: against a scripted server, and against the
// application's frame writer.
#include "LinkTestClient.h"
#include "ScriptedServer.h"
#include "camera_link/VirtualCameraEncoder.h"
#include "camera_link/VirtualCameraFrameReader.h"
#include "camera_link/VirtualCameraFrameWriter.h"
#include "platform/foundation/ManualScheduler.h"
#include "platform/video/CompressionSession.h"
#include "platform/video/NalUnits.h"
#include "support/VideoCheck.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <algorithm>
#include <cstring>
#include <functional>
#include <future>
#include <netinet/in.h>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>

using namespace orvessa;
using Kind = VirtualCameraPollResult::Kind;
using test::bytesOf;
using test::rawHeader;
using test::ScriptedServer;
using test::waitUntil;

namespace {

VirtualCameraWireHeader encodedHeader(std::uint32_t codec, std::uint32_t width, std::uint32_t height, bool keyframe,
                                      std::uint64_t frameCount, std::uint64_t payloadSize) {
    VirtualCameraWireHeader header;
    header.width = width;
    header.height = height;
    header.pixelFormat = codec;
    header.frameRate = 30;
    header.reserved = static_cast<std::uint32_t>(keyframe ? VirtualCameraFrameKind::keyframe : VirtualCameraFrameKind::ordinary);
    header.frameCount = frameCount;
    header.payloadSize = payloadSize;
    header.timestamp = 5000 + frameCount;
    return header;
}

std::vector<std::uint8_t> pattern(std::size_t size, std::uint8_t seed) {
    std::vector<std::uint8_t> bytes(size);
    for (std::size_t i = 0; i < size; ++i) bytes[i] = static_cast<std::uint8_t>(seed + i * 13);
    return bytes;
}

class FrameReaderTest : public testing::Test {
protected:
    static constexpr std::int64_t bufferSize = 4 << 20;

    VirtualCameraPollResult poll(std::int64_t capacity = bufferSize) { return reader_.pollFrame(buffer_.data(), capacity); }
    std::vector<std::uint8_t> received(std::size_t size) const { return {buffer_.begin(), buffer_.begin() + std::ptrdiff_t(size)}; }
    // A small raw frame and its poll, which must yield it.
    void expectFrameArrives(std::uint64_t frameCount) {
        const auto payload = pattern(128, std::uint8_t(frameCount));
        server_.reply(rawHeader(8, 4, 32, frameCount), payload);
        const auto result = poll();
        ASSERT_EQ(result.kind, Kind::frame);
        EXPECT_EQ(result.info.frameCount, frameCount);
        EXPECT_EQ(received(payload.size()), payload);
    }

    test::LogLines log_;
    ScriptedServer server_;
    VirtualCameraFrameReader reader_{server_.port()};
    std::vector<std::uint8_t> buffer_ = std::vector<std::uint8_t>(bufferSize);
};

TEST(FrameReaderWithoutServer, EverySixtiethFailedPollIsLoggedAndDefaultsHold) {
    test::LogLines log;
    VirtualCameraFrameReader reader(test::unusedLoopbackPort());
    EXPECT_EQ(reader.currentFrameRate(), 30u);
    EXPECT_EQ(reader.payloadCapacity(), 8'294'400);
    EXPECT_FALSE(reader.currentDimensions());

    reader.setConsumerActive(true);
    std::uint8_t buffer[16];
    for (int poll = 1; poll <= 120; ++poll) {
        ASSERT_EQ(reader.pollFrame(buffer, sizeof buffer).kind, Kind::disconnected);
        if (poll == 59 || poll == 60 || poll == 120) {
            EXPECT_EQ(log.countStartingWith("poll: not connected to app camera server"), std::size_t(poll / 60)) << poll;
        }
    }
    EXPECT_EQ(log.countStartingWith("connected to app camera server"), 0u);
}

TEST_F(FrameReaderTest, RepliesSortIntoTheirOutcomesOnOneConnection) {
    reader_.open();
    reader_.setConsumerActive(true);
    EXPECT_EQ(log_.countStartingWith("frameReader ready (TCP transport)"), 1u);
    EXPECT_EQ(log_.countStartingWith("connected to app camera server"), 1u);

    // Rows padded to 40 bytes; a frame rate of 0 counts as 30. The buffer is exactly the payload.
    const auto padded = pattern(160, 1);
    server_.reply(rawHeader(8, 4, 40, 59, 0), padded);
    auto result = poll(160);
    ASSERT_EQ(result.kind, Kind::frame);
    EXPECT_EQ(result.info, (VirtualCameraFrameInfo{8, 4, 40, 59, 1059, 160}));
    EXPECT_EQ(received(160), padded);
    EXPECT_EQ(reader_.currentFrameRate(), 30u);
    EXPECT_EQ(reader_.currentDimensions(), (VirtualCameraFrameReader::Dimensions{8, 4, 40}));
    EXPECT_EQ(reader_.payloadCapacity(), 160);

    // No payload: idle, or cleared when the server serves nothing; the last frame is kept.
    for (const auto& [reserved, kind] : {std::pair{0u, Kind::idle}, {2u, Kind::idle}, {1u, Kind::cleared}}) {
        auto header = placeholderWireHeader(false, 59);
        header.reserved = reserved;
        server_.reply(header);
        EXPECT_EQ(poll().kind, kind) << reserved;
    }
    EXPECT_EQ(reader_.currentDimensions(), (VirtualCameraFrameReader::Dimensions{8, 4, 40}));

    server_.reply(rawHeader(2, 2, 8, 60, 120), pattern(16, 2));
    EXPECT_EQ(poll().kind, Kind::frame);
    EXPECT_EQ(reader_.currentFrameRate(), 120u);
    server_.reply(rawHeader(2, 2, 8, 0), pattern(16, 3));
    EXPECT_EQ(poll().kind, Kind::frame);

    // Every 60th frame number is logged.
    EXPECT_EQ(log_.countStartingWith("polled fresh frame 59"), 0u);
    EXPECT_EQ(log_.countStartingWith("polled fresh frame 60 (2x2 bpr=8 payload=16)"), 1u);
    EXPECT_EQ(log_.countStartingWith("polled fresh frame 0 (2x2 bpr=8 payload=16)"), 1u);
    EXPECT_EQ(server_.connections(), 1);
}

TEST_F(FrameReaderTest, WrongMagicClosesAndTheNextPollReconnects) {
    auto bytes = encodeWireHeader(rawHeader(8, 4, 32, 1));
    bytes[3] = 0x4E; // 4D 41 43 4E
    server_.reply({{bytes.begin(), bytes.end()}});
    EXPECT_EQ(poll().kind, Kind::disconnected);
    expectFrameArrives(2);
    EXPECT_EQ(server_.connections(), 2);
}

TEST_F(FrameReaderTest, SilentServerEndsTheExchangeAfterTheReceiveTimeout) {
    server_.reply(ScriptedServer::Reply{}); // no answer
    EXPECT_EQ(poll().kind, Kind::disconnected);
    expectFrameArrives(1);
    EXPECT_EQ(server_.connections(), 2);
}

TEST_F(FrameReaderTest, FrameLargerThanTheBufferIsDrainedAndTheConnectionKept) {
    // One byte over the buffer, then the largest encoded payload taken: both drained in 1 MiB pieces.
    server_.reply(rawHeader(8, 4, 32, 7), pattern(128, 7));
    EXPECT_EQ(poll(127).kind, Kind::idle);
    EXPECT_EQ(log_.countStartingWith("poll: frame 7 too large (128 > 127 bytes), draining"), 1u);
    EXPECT_EQ(reader_.payloadCapacity(), 128);

    const auto largest = VirtualCameraFrameReader::maxEncodedPayloadSize;
    server_.reply({bytesOf(encodedHeader(pixelFormatH264, 320, 180, true, 8, largest)),
                   largest});
    EXPECT_EQ(poll().kind, Kind::idle);
    EXPECT_EQ(log_.countStartingWith("poll: frame 8 too large (67108864 > 4194304 bytes), draining"), 1u);
    EXPECT_EQ(reader_.payloadCapacity(), std::int64_t(largest));
    EXPECT_FALSE(reader_.currentDimensions()); // a drained frame is not taken

    expectFrameArrives(9);
    EXPECT_EQ(reader_.payloadCapacity(), std::int64_t(largest)); // never lowered
    EXPECT_EQ(server_.connections(), 1);
}

struct HostileCase {
    const char* name;
    VirtualCameraWireHeader header;
    std::uint64_t bytesSent = 0; // payload bytes the server sends before it closes (or stays)
    bool close = false;
    std::int64_t capacity = 4 << 20;
};

VirtualCameraWireHeader with(VirtualCameraWireHeader header, const std::function<void(VirtualCameraWireHeader&)>& change) {
    change(header);
    return header;
}

TEST_F(FrameReaderTest, HostileHeadersAndCutPayloadsDisconnect) {
    const auto raw = rawHeader(8, 4, 32, 1);
    const auto encoded = encodedHeader(pixelFormatHEVC, 320, 180, false, 1, 1000);
    const HostileCase cases[] = {
        {"width 0", with(raw, [](auto& h) { h.width = 0; })},
        {"height 0", with(raw, [](auto& h) { h.height = 0; })},
        {"width 16385", with(raw, [](auto& h) { h.width = 16385; })},
        {"encoded height 16385", with(encoded, [](auto& h) { h.height = 16385; })},
        {"rows shorter than the width", with(raw, [](auto& h) { h.bytesPerRow = 31; })},
        {"rows over 4 x 16384", with(raw, [](auto& h) { h.bytesPerRow = 65537; h.payloadSize = 4 * 65537; })},
        {"raw payload short of its rows", with(raw, [](auto& h) { h.payloadSize = 127; })},
        {"raw payload over the limit", with(raw, [](auto& h) { h.payloadSize = virtualCameraMaxPayloadSize + 1; })},
        {"encoded payload over 64 MiB", with(encoded, [](auto& h) { h.payloadSize = (64u << 20) + 1; })},
        {"payload 2^64 - 1", with(encoded, [](auto& h) { h.payloadSize = ~0ull; })},
        {"payload cut off mid-way", raw, 64, true},
        {"drain cut off mid-way", with(encoded, [](auto& h) { h.payloadSize = 3u << 20; }), 3u << 19, true, 1 << 20},
    };
    // Each case on the connection of the frame before; the huge sizes would fail loudly if anything
    // were allocated or read for them.
    int connections = 1;
    for (const auto& c : cases) {
        server_.reply({bytesOf(c.header), c.bytesSent, c.close});
        EXPECT_EQ(poll(c.capacity).kind, Kind::disconnected) << c.name;
        expectFrameArrives(1000 + std::uint64_t(connections)); // on a new connection, in step
        EXPECT_EQ(server_.connections(), ++connections) << c.name;
    }
}

TEST_F(FrameReaderTest, LargestRawPayloadIsTaken) {
    // 16384 rows of 4 x 16384 bytes would be over the limit; 9216 of them are exactly at it.
    server_.reply({bytesOf(rawHeader(16384, 9216, 65536, 3)),
                   virtualCameraMaxPayloadSize});
    EXPECT_EQ(poll().kind, Kind::idle);
    EXPECT_EQ(reader_.payloadCapacity(), std::int64_t(virtualCameraMaxPayloadSize));
    expectFrameArrives(4);
}

TEST_F(FrameReaderTest, StopFromAnotherThreadWakesTheExchange) {
    // A receive timeout no run of this test reaches: an exchange that ends has been woken by the stop.
    VirtualCameraFrameReader patient(server_.port(), 3600);
    const auto pollPatient = [&] { return patient.pollFrame(buffer_.data(), bufferSize); };
    patient.setConsumerActive(true);
    server_.reply(ScriptedServer::Reply{}); // no answer: the poll waits in its receive
    auto pending = std::async(std::launch::async, pollPatient);
    ASSERT_TRUE(waitUntil([&] { return server_.requests() == 1; }));
    patient.setConsumerActive(false);
    ASSERT_EQ(pending.wait_for(std::chrono::seconds(30)), std::future_status::ready);
    EXPECT_EQ(pending.get().kind, Kind::disconnected);
    // A poll that comes after the stop (one already past its own check) connects no more: nobody
    // would read what the connection asks for.
    EXPECT_EQ(pollPatient().kind, Kind::disconnected);
    EXPECT_EQ(server_.connections(), 1);
    patient.setConsumerActive(true);
    const auto payload = pattern(128, 1);
    server_.reply(rawHeader(8, 4, 32, 1), payload);
    const auto result = pollPatient();
    ASSERT_EQ(result.kind, Kind::frame);
    EXPECT_EQ(received(payload.size()), payload);
    EXPECT_EQ(server_.connections(), 2);
}

TEST(FrameReaderConnect, ServerThatCannotTakeTheConnectionIsGivenUpOnSoon) {
    // A listener that never accepts, its queue full: the kernel drops further handshakes, and a
    // blocking connect would wait for its retransmissions.
    const int listener = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    ASSERT_EQ(::bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    ASSERT_EQ(::listen(listener, 0), 0);
    ::getsockname(listener, reinterpret_cast<sockaddr*>(&address), &length);
    test::LinkTestClient queued(ntohs(address.sin_port)); // a backlog of 0 holds one
    ASSERT_TRUE(queued.connected());

    VirtualCameraFrameReader reader(ntohs(address.sin_port));
    std::uint8_t buffer[16];
    auto pending = std::async(std::launch::async, [&] { return reader.pollFrame(buffer, sizeof buffer).kind; });
    ASSERT_EQ(pending.wait_for(std::chrono::seconds(2)), std::future_status::ready); // the first retry comes at 1 s
    EXPECT_EQ(pending.get(), Kind::disconnected);
    ::close(listener);
}

TEST(FrameReaderForeignServer, ServerOfAnotherUserIsRefusedAndSaidOnce) {
    if (::geteuid() != 0) GTEST_SKIP() << "needs root to serve as another user (uid 65534)";
    test::LogLines log;
    ScriptedServer squatter(65534);
    VirtualCameraFrameReader reader(squatter.port());
    std::uint8_t buffer[256];
    for (int poll = 0; poll < 3; ++poll) EXPECT_EQ(reader.pollFrame(buffer, sizeof buffer).kind, Kind::disconnected);
    reader.setConsumerActive(true);
    EXPECT_EQ(log.countStartingWith("app camera server refused: not this user's socket"), 1u);
    EXPECT_EQ(log.countStartingWith("connected to app camera server"), 0u);
    EXPECT_TRUE(waitUntil([&] { return squatter.connections() == 4; }));
    EXPECT_EQ(squatter.requests(), 0); // not one request reached it
}

TEST(FrameReaderParameterSets, ScanStopsAtTheFirstOtherUnitOrABrokenLength) {
    struct Case {
        const char* name;
        std::vector<std::uint8_t> payload;
        bool hevc;
        std::vector<std::uint8_t> vps, sps, pps;
        std::int64_t consumed;
    };
    const Case cases[] = {
        {"HEVC sets then a slice", {0, 0, 0, 2, 0x40, 1, 0, 0, 0, 2, 0x42, 1, 0, 0, 0, 2, 0x44, 1, 0, 0, 0, 2, 0x26, 1}, true,
         {0x40, 1}, {0x42, 1}, {0x44, 1}, 18},
        {"later unit of a type wins", {0, 0, 0, 2, 0x67, 1, 0, 0, 0, 2, 0x68, 1, 0, 0, 0, 2, 0x67, 2, 0, 0, 0, 1, 0x65}, false,
         {}, {0x67, 2}, {0x68, 1}, 18},
        {"access unit delimiter first", {0, 0, 0, 2, 0x09, 0xF0, 0, 0, 0, 2, 0x67, 1}, false, {}, {}, {}, 0},
        {"zero length", {0, 0, 0, 2, 0x67, 1, 0, 0, 0, 0, 0x68, 1}, false, {}, {0x67, 1}, {}, 6},
        {"length past the end", {0, 0, 0, 2, 0x67, 1, 0, 0, 0, 3, 0x68, 1}, false, {}, {0x67, 1}, {}, 6},
        {"only sets", {0, 0, 0, 2, 0x67, 1, 0, 0, 0, 2, 0x68, 1}, false, {}, {0x67, 1}, {0x68, 1}, 12},
        {"H.264 takes no VPS", {0, 0, 0, 2, 0x40, 1}, false, {}, {}, {}, 0},
    };
    for (const auto& c : cases) {
        const auto found = VirtualCameraFrameReader::parseParameterSets(c.payload.data(), c.payload.size(), c.hevc);
        const auto bytes = [](nal::Bytes set) { return std::vector<std::uint8_t>(set.begin(), set.end()); };
        EXPECT_EQ(bytes(found.vps), c.vps) << c.name;
        EXPECT_EQ(bytes(found.sps), c.sps) << c.name;
        EXPECT_EQ(bytes(found.pps), c.pps) << c.name;
        EXPECT_EQ(found.consumed, c.consumed) << c.name;
    }
}

// An encoded stream made with the project's encoder, as the link carries it.
struct LinkFrame {
    VirtualCameraWireHeader header;
    std::vector<std::uint8_t> parameterSets; // keyframes
    std::vector<std::uint8_t> data;
    PixelBufferRef source;

    std::vector<std::uint8_t> payload() const {
        auto bytes = parameterSets;
        bytes.insert(bytes.end(), data.begin(), data.end());
        return bytes;
    }
};

std::vector<LinkFrame> encodeStream(VideoCodec codec, int width, int height, int frames, int forcedKeyframe,
                                    std::uint64_t& frameCount) {
    int status = 0;
    auto session = CompressionSession::create(codec, cameraEncoderSettings(width, height, 30),
                                              EncoderEnvironment{true, [] { return false; }}, status);
    EXPECT_TRUE(session) << status;
    std::vector<LinkFrame> stream;
    for (int frame = 0; session && frame < frames; ++frame) {
        auto source = test::testPattern(width, height, frame);
        session->encodeFrame(*source, frame * 33'333'333, frame == forcedKeyframe, [&](const EncodedSample& sample) {
            LinkFrame link;
            if (sample.keyframe)
                link.parameterSets = codec == VideoCodec::hevc ? VirtualCameraEncoder::hevcParameterSets(*sample.formatDescription)
                                                               : VirtualCameraEncoder::h264ParameterSets(*sample.formatDescription);
            link.data = sample.data;
            link.source = source;
            link.header = encodedHeader(static_cast<std::uint32_t>(codec), std::uint32_t(width), std::uint32_t(height),
                                        sample.keyframe, ++frameCount, 0);
            link.header.payloadSize = link.parameterSets.size() + link.data.size();
            stream.push_back(std::move(link));
        });
    }
    return stream;
}

class FrameReaderDecoding : public FrameReaderTest, public testing::WithParamInterface<VideoCodec> {
protected:
    void send(const LinkFrame& frame) { server_.reply(frame.header, frame.payload()); }
    void expectDecoded(const LinkFrame& frame) {
        send(frame);
        const auto result = poll();
        ASSERT_EQ(result.kind, Kind::decodedFrame) << frame.header.frameCount;
        const auto& picture = *result.pixelBuffer;
        EXPECT_EQ(result.info, (VirtualCameraFrameInfo{frame.header.width, frame.header.height, picture.bytesPerRow(),
                                                       frame.header.frameCount, frame.header.timestamp,
                                                       std::int64_t(frame.header.payloadSize)}));
        EXPECT_EQ(picture.pixelFormat(), PixelFormat::yuv420p);
        EXPECT_GT(test::psnr(picture, *frame.source, picture.width(), picture.height()), 40.0) << frame.header.frameCount;
    }
};

TEST_P(FrameReaderDecoding, FramesDecodeFromTheirKeyframesAndNewSetsMakeANewDecoder) {
    const auto codec = GetParam();
    std::uint64_t frameCount = 0;
    auto first = encodeStream(codec, 320, 180, 5, 3, frameCount);
    auto second = encodeStream(codec, 161, 91, 3, -1, frameCount); // odd size: the encoder pads, we crop
    ASSERT_EQ(first.size(), 5u);
    ASSERT_EQ(second.size(), 3u);
    ASSERT_FALSE(first[0].parameterSets.empty());
    ASSERT_FALSE(first[3].parameterSets.empty());
    ASSERT_NE(first[0].parameterSets, second[0].parameterSets);

    // Before any parameter sets nothing can be decoded; a keyframe of sets alone makes the decoder.
    send(first[1]);
    EXPECT_EQ(poll().kind, Kind::idle);
    auto setsOnly = first[0];
    setsOnly.data.clear();
    setsOnly.header.payloadSize = setsOnly.parameterSets.size();
    send(setsOnly);
    EXPECT_EQ(poll().kind, Kind::idle);
    EXPECT_EQ(log_.countStartingWith("H.264 decoder ready (320x180)"), 1u);

    for (int frame = 0; frame < 3; ++frame) expectDecoded(first[std::size_t(frame)]);
    if (codec == VideoCodec::hevc) {
        // A keyframe whose sets lack the VPS leaves the decoder as it is and decodes with it.
        auto withoutVps = first[3];
        const auto units = nal::splitLengthPrefixed(withoutVps.parameterSets).value();
        withoutVps.parameterSets.clear();
        for (const auto& unit : units)
            if (nal::unitType(codec, unit) != 32) nal::appendLengthPrefixed(withoutVps.parameterSets, unit);
        withoutVps.header.payloadSize = withoutVps.parameterSets.size() + withoutVps.data.size();
        expectDecoded(withoutVps);
    } else {
        expectDecoded(first[3]); // the same sets again keep the decoder
    }
    expectDecoded(first[4]);
    EXPECT_EQ(log_.countStartingWith("H.264 decoder ready"), 1u);

    for (const auto& frame : second) expectDecoded(frame);
    EXPECT_EQ(log_.countStartingWith("H.264 decoder ready (161x91)"), 1u);
    EXPECT_EQ(log_.countStartingWith("H.264 decoder ready"), 2u);
    EXPECT_EQ(reader_.currentDimensions(), (VirtualCameraFrameReader::Dimensions{161, 91, 0}));
    EXPECT_EQ(server_.connections(), 1);
}

TEST_P(FrameReaderDecoding, FrameFillingTheBufferIsDecodedAndBadSetsAreNotRetried) {
    const auto codec = GetParam();
    std::uint64_t frameCount = 0;
    const auto stream = encodeStream(codec, 160, 90, 2, -1, frameCount);
    ASSERT_EQ(stream.size(), 2u);
    // No room after the payload for the decoder's padding.
    send(stream[0]);
    const auto result = poll(std::int64_t(stream[0].header.payloadSize));
    ASSERT_EQ(result.kind, Kind::decodedFrame);
    EXPECT_GT(test::psnr(*result.pixelBuffer, *stream[0].source, 160, 90), 40.0);

    // Sets the decoder refuses (an SPS id of 32; a VPS with 8 sub-layers): said once, and every frame
    // is idle until other sets come.
    LinkFrame broken = stream[0];
    broken.parameterSets.clear();
    const std::vector<std::vector<std::uint8_t>> badSets =
        codec == VideoCodec::hevc
            ? std::vector<std::vector<std::uint8_t>>{{0x40, 1, 0xFF, 0xFF, 0xFF}, {0x42, 1, 0xFF, 0xFF}, {0x44, 1, 0xFF, 0xFF}}
            : std::vector<std::vector<std::uint8_t>>{{0x67, 0x42, 0x00, 0x1E, 0x04, 0x3F}, {0x68, 0xCE, 0x3C, 0x80}};
    for (const auto& set : badSets) nal::appendLengthPrefixed(broken.parameterSets, set);
    broken.header.payloadSize = broken.parameterSets.size() + broken.data.size();
    for (int attempt = 0; attempt < 2; ++attempt) {
        send(broken);
        EXPECT_EQ(poll().kind, Kind::idle);
        send(stream[1]);
        EXPECT_EQ(poll().kind, Kind::idle);
    }
    EXPECT_EQ(log_.countStartingWith(codec == VideoCodec::hevc ? "CMVideoFormatDescriptionCreateFromHEVCParameterSets failed: "
                                                                : "CMVideoFormatDescriptionCreateFromH264ParameterSets failed: "),
              1u);
    expectDecoded(stream[0]);
}

// The frame with the slice data of every picture unit zeroed: its slice header cannot be parsed,
// so the decoder refuses the frame.
LinkFrame withBrokenSlices(LinkFrame frame, VideoCodec codec) {
    const std::size_t headerBytes = codec == VideoCodec::hevc ? 2 : 1;
    std::vector<std::uint8_t> data;
    const auto units = nal::splitLengthPrefixed(frame.data).value();
    for (const auto unit : units) {
        std::vector<std::uint8_t> bytes(unit.begin(), unit.end());
        if (!nal::isParameterSet(codec, nal::unitType(codec, unit)))
            std::fill(bytes.begin() + std::ptrdiff_t(std::min(headerBytes, bytes.size())), bytes.end(), 0);
        nal::appendLengthPrefixed(data, bytes);
    }
    frame.data = std::move(data);
    frame.header.payloadSize = frame.parameterSets.size() + frame.data.size();
    return frame;
}

// Deltas after a frame that never reached the decoder (missed on the link, or refused by it) are
// skipped, not decoded against the wrong picture; the reader connects anew, which brings a keyframe.
TEST_P(FrameReaderDecoding, AfterAMissedOrRefusedFrameDeltasWaitForTheKeyframeOfANewConnection) {
    ManualScheduler clock(false);
    const auto codec = GetParam();
    std::uint64_t frameCount = 0;
    const auto stream = encodeStream(codec, 320, 180, 12, 6, frameCount); // keyframes at 0 and 6
    ASSERT_EQ(stream.size(), 12u);
    ASSERT_FALSE(stream[6].parameterSets.empty());
    const auto missedLines = [&] { return log_.countStartingWith("frame 3 missed, waiting for a keyframe"); };

    for (int frame = 0; frame < 2; ++frame) expectDecoded(stream[std::size_t(frame)]);
    clock.advance(1.0); // the connection's own keyframe came a while ago
    send(stream[3]); // frame 3 (stream[2]) was replaced before it was asked for
    EXPECT_EQ(poll().kind, Kind::idle);
    EXPECT_EQ(missedLines(), 1u);
    EXPECT_EQ(server_.connections(), 1);

    // The next poll comes on a new connection; its deltas are skipped without another line.
    send(stream[4]);
    EXPECT_EQ(poll().kind, Kind::idle);
    EXPECT_EQ(server_.connections(), 2);
    send(stream[5]);
    EXPECT_EQ(poll().kind, Kind::idle);
    // A second later still no keyframe: one more new connection, and only one.
    clock.advance(1.0);
    send(stream[5]);
    EXPECT_EQ(poll().kind, Kind::idle);
    send(stream[5]);
    EXPECT_EQ(poll().kind, Kind::idle);
    EXPECT_EQ(server_.connections(), 3);
    EXPECT_EQ(missedLines(), 1u);

    for (std::size_t frame = 6; frame < 9; ++frame) expectDecoded(stream[frame]);

    // A frame the decoder refuses is no reference either.
    clock.advance(1.0);
    send(withBrokenSlices(stream[9], codec));
    EXPECT_EQ(poll().kind, Kind::idle);
    EXPECT_EQ(log_.countStartingWith("frame 10 could not be decoded ("), 1u);
    send(stream[10]);
    EXPECT_EQ(poll().kind, Kind::idle);
    EXPECT_EQ(server_.connections(), 4);
    send(stream[6]); // the keyframe the new connection brings
    const auto result = poll();
    ASSERT_EQ(result.kind, Kind::decodedFrame);
    EXPECT_GT(test::psnr(*result.pixelBuffer, *stream[6].source, 320, 180), 40.0);
    EXPECT_EQ(missedLines(), 1u);

    // On a still screen no delta comes to ask again: a keyframe still awaited a second after the
    // connection was made is asked for all the same.
    send(stream[8]); // frame 8 (stream[7]) missed, on a connection just made
    EXPECT_EQ(poll().kind, Kind::idle);
    auto unchanged = stream[8].header;
    unchanged.payloadSize = 0;
    server_.reply(unchanged, {});
    EXPECT_EQ(poll().kind, Kind::idle);
    clock.advance(1.0);
    server_.reply(unchanged, {});
    EXPECT_EQ(poll().kind, Kind::idle);
    EXPECT_EQ(server_.connections(), 4);
    send(stream[6]);
    ASSERT_EQ(poll().kind, Kind::decodedFrame);
    EXPECT_EQ(server_.connections(), 5);
}

INSTANTIATE_TEST_SUITE_P(Codecs, FrameReaderDecoding, testing::Values(VideoCodec::h264, VideoCodec::hevc),
                         [](const auto& info) { return info.param == VideoCodec::hevc ? "HEVC" : "H264"; });

// Against the application's own frame writer.
class FrameReaderWithWriter : public testing::Test {
protected:
    FrameReaderWithWriter() {
        writer_.beginFrameServing();
        writer_.ensureReady();
        reader_.setConsumerActive(true);
        EXPECT_TRUE(waitUntil([&] { return writer_.activeClientCount() == 1; }));
    }
    void publish(const PixelBufferRef& picture) {
        writer_.enqueuePublish(picture, 30);
        writer_.waitUntilPublished();
    }
    VirtualCameraPollResult poll() { return reader_.pollFrame(buffer_.data(), std::int64_t(buffer_.size())); }

    std::uint16_t port_ = test::unusedLoopbackPort();
    VirtualCameraFrameWriter writer_{port_};
    VirtualCameraFrameReader reader_{port_};
    std::vector<std::uint8_t> buffer_ = std::vector<std::uint8_t>(std::size_t(reader_.payloadCapacity()));
};

TEST_F(FrameReaderWithWriter, RawFramesArriveAsPublished) {
    EXPECT_EQ(poll().kind, Kind::idle); // serving, nothing stored yet
    for (int frame = 0; frame < 3; ++frame) {
        const auto source = test::testPattern(100, 30, frame);
        publish(source);
        const auto result = poll();
        ASSERT_EQ(result.kind, Kind::frame);
        EXPECT_EQ(result.info.frameCount, std::uint64_t(frame + 1));
        EXPECT_EQ(result.info.width, 100);
        EXPECT_EQ(result.info.bytesPerRow, source->bytesPerRow());
        EXPECT_EQ(result.info.payloadSize, 30 * source->bytesPerRow());
        EXPECT_EQ(std::memcmp(buffer_.data(), source->baseAddress(), std::size_t(result.info.payloadSize)), 0);
        EXPECT_EQ(poll().kind, Kind::idle); // the same frame again
    }
    writer_.endFrameServing();
    EXPECT_EQ(poll().kind, Kind::cleared);
}

class FrameReaderWithEncodingWriter : public FrameReaderWithWriter, public testing::WithParamInterface<bool> {};

TEST_P(FrameReaderWithEncodingWriter, EncodedFramesDecodeCloseToWhatWasPublished) {
    const bool hevc = GetParam();
    writer_.setEncoder(std::make_unique<VirtualCameraEncoder>(writer_, EncoderEnvironment{hevc, [] { return false; }}));
    for (int frame = 0; frame < 6; ++frame) {
        const auto source = test::testPattern(320, 180, frame);
        publish(source);
        const auto result = poll();
        ASSERT_EQ(result.kind, Kind::decodedFrame) << frame;
        EXPECT_EQ(result.info.width, 320);
        EXPECT_EQ(result.info.height, 180);
        EXPECT_GT(test::psnr(*result.pixelBuffer, *source, 320, 180), 40.0) << frame;
    }
    EXPECT_EQ(reader_.currentDimensions(), (VirtualCameraFrameReader::Dimensions{320, 180, 0}));
}

INSTANTIATE_TEST_SUITE_P(Codecs, FrameReaderWithEncodingWriter, testing::Values(false, true),
                         [](const auto& info) { return info.param ? "HEVC" : "H264"; });

} // namespace
