// The frame writer over real loopback sockets; each case has its own writer on its own port.
#include "LinkTestClient.h"
#include "camera_link/VirtualCameraEncoder.h"
#include "camera_link/VirtualCameraFrameWriter.h"
#include "platform/foundation/HostClock.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/video/ColorConversion.h"
#include "platform/video/DecompressionSession.h"
#include "platform/video/NalUnits.h"
#include "support/VideoCheck.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <mutex>
#include <netinet/in.h>
#include <optional>
#include <set>
#include <sys/mman.h>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>

using namespace orvessa;
using test::LinkTestClient;
using test::waitUntil;

namespace {

PixelBufferRef picture(int width, int height, std::uint8_t seed) {
    // A pattern 251 bytes long (prime), so rows and frames differ; padding included.
    std::uint8_t pattern[251];
    for (std::size_t i = 0; i < sizeof pattern; ++i) pattern[i] = static_cast<std::uint8_t>(seed + i * 7);
    auto buffer = PixelBuffer::create(width, height, PixelFormat::bgra);
    for (std::size_t offset = 0; offset < buffer->dataSize(); offset += sizeof pattern)
        std::memcpy(buffer->baseAddress() + offset, pattern, std::min(sizeof pattern, buffer->dataSize() - offset));
    return buffer;
}

std::vector<std::uint8_t> rawPayload(const PixelBufferRef& buffer) {
    const auto* bytes = buffer->baseAddress();
    return {bytes, bytes + std::size_t(buffer->height()) * std::size_t(buffer->bytesPerRow())};
}

// Stands in for an encoder that takes as long as a test needs: held inside encodeFrame it stalls the
// publish queue, which a real encoder cannot be made to do on cue. It records each request and
// stores a small fixed HEVC frame.
class RecordingEncoder : public VirtualCameraFrameEncoder {
public:
    struct Call {
        int frameRate;
        bool keyframe;
    };
    static inline const std::vector<std::uint8_t> parameterSets{0, 0, 0, 2, 0x40, 1, 0, 0, 0, 2, 0x42, 1, 0, 0, 0, 2, 0x44, 1};
    static inline const std::vector<std::uint8_t> frameData{0, 0, 0, 3, 0x26, 1, 0xAF};

    explicit RecordingEncoder(VirtualCameraFrameWriter& writer) : writer_(writer) {}

    bool ensureEncoder(int, int, std::uint32_t) override { return true; }
    bool hasSession() const override { return true; }
    void encodeFrame(const PixelBufferRef& pixelBuffer, int frameRate, bool forceKeyframe) override {
        {
            std::unique_lock guard(mutex_);
            calls_.push_back({frameRate, forceKeyframe});
            changed_.notify_all();
            changed_.wait(guard, [this] { return !holding_; });
        }
        EncodedCameraFrame frame;
        frame.codec = pixelFormatHEVC;
        frame.width = pixelBuffer->width();
        frame.height = pixelBuffer->height();
        frame.frameRate = frameRate;
        frame.keyframe = forceKeyframe;
        if (forceKeyframe) frame.parameterSets = parameterSets;
        frame.data = frameData;
        writer_.storeEncodedFrame(frame);
    }

    void hold() {
        std::lock_guard guard(mutex_);
        holding_ = true;
    }
    void release() {
        std::lock_guard guard(mutex_);
        holding_ = false;
        changed_.notify_all();
    }
    bool waitForCalls(std::size_t count) {
        std::unique_lock guard(mutex_);
        return changed_.wait_for(guard, std::chrono::seconds(10), [&] { return calls_.size() >= count; });
    }
    std::vector<Call> calls() {
        std::lock_guard guard(mutex_);
        return calls_;
    }
    std::vector<bool> keyframes() {
        std::vector<bool> result;
        for (const auto& call : calls()) result.push_back(call.keyframe);
        return result;
    }

private:
    VirtualCameraFrameWriter& writer_;
    std::mutex mutex_;
    std::condition_variable changed_;
    std::vector<Call> calls_;
    bool holding_ = false;
};

int listeningSocketOnPort(std::uint16_t port) {
    for (int fd = 0; fd < 4096; ++fd) {
        int accepting = 0;
        socklen_t length = sizeof accepting;
        if (::getsockopt(fd, SOL_SOCKET, SO_ACCEPTCONN, &accepting, &length) != 0 || !accepting) continue;
        sockaddr_in address{};
        length = sizeof address;
        if (::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length) == 0 && address.sin_family == AF_INET &&
            ntohs(address.sin_port) == port)
            return fd;
    }
    return -1;
}

// The cases hold connections open while they work: no limit closes one meanwhile, not even while
// a client starved of the processor on a busy machine takes seconds over a large frame. And every
// frame is one a case published: a newcomer's keyframe waits for the case's next picture.
constexpr ConnectionLimits patientLimits{std::chrono::seconds(60), std::chrono::seconds(60), std::chrono::seconds(60),
                                         std::chrono::seconds(60)};

class FrameWriterTest : public testing::Test {
protected:
    explicit FrameWriterTest(ConnectionLimits limits = patientLimits)
        : statusToken_(NotificationCenter::defaultCenter().addObserver(
              virtualCameraListenerStatusDidChange, nullptr, [this](const Notification& notification) {
                  std::lock_guard guard(mutex_);
                  if (const auto* ok = notification.value<bool>("ok")) statuses_.push_back(*ok);
              })),
          writer_{port_, limits} {}

    std::vector<bool> statuses() {
        std::lock_guard guard(mutex_);
        return statuses_;
    }
    std::size_t linesStartingWith(const std::string& text) { return logLines_.countStartingWith(text); }
    void publish(const PixelBufferRef& buffer, int frameRate = 30) {
        writer_.enqueuePublish(buffer, frameRate);
        writer_.waitUntilPublished();
    }
    // Connects and waits until the writer counts the connection.
    LinkTestClient connectClient(int receiveBuffer = 0) {
        const int before = writer_.activeClientCount();
        LinkTestClient client(port_, receiveBuffer);
        EXPECT_TRUE(client.connected());
        EXPECT_TRUE(waitUntil([&] { return writer_.activeClientCount() == before + 1; }));
        return client;
    }
    // The real encoder; HEVC only when the software encoder is allowed (no hardware here).
    void installEncoder(bool softwareHevc) {
        writer_.setEncoder(std::make_unique<VirtualCameraEncoder>(writer_, EncoderEnvironment{softwareHevc, [] { return false; }}));
    }
    RecordingEncoder& installRecordingEncoder() {
        auto encoder = std::make_unique<RecordingEncoder>(writer_);
        auto& result = *encoder;
        writer_.setEncoder(std::move(encoder));
        return result;
    }
    // Serving on, listener open, one connected client.
    LinkTestClient startServing() {
        writer_.beginFrameServing();
        writer_.ensureReady();
        return connectClient();
    }

    // The next frame opens the listener (posting the given history), and frames are served again.
    void expectNextFrameReopensTheListener(const std::vector<bool>& statusHistory) {
        publish(picture(64, 32, 100));
        EXPECT_TRUE(writer_.isReady());
        EXPECT_EQ(statuses(), statusHistory);
        auto client = connectClient();
        publish(picture(64, 32, 101));
        EXPECT_EQ(client.request()->header.frameCount, 1u);
    }

    std::uint16_t port_ = test::unusedLoopbackPort();
    std::mutex mutex_;
    std::vector<bool> statuses_;
    test::LogLines logLines_;
    ObserverToken statusToken_;
    VirtualCameraFrameWriter writer_;
};

// The product's send timeout, the one thing that ends a connection in these cases.
class StallingFrameWriterTest : public FrameWriterTest {
protected:
    StallingFrameWriterTest() : FrameWriterTest({std::chrono::seconds(60), std::chrono::seconds(60), ConnectionLimits{}.send}) {}
};

TEST_F(FrameWriterTest, NothingListensBeforeTheFirstFrame) {
    writer_.beginFrameServing();
    EXPECT_FALSE(LinkTestClient(port_).connected());
    EXPECT_TRUE(statuses().empty());

    publish(picture(64, 32, 1));
    EXPECT_TRUE(writer_.isReady());
    EXPECT_EQ(statuses(), std::vector<bool>{true});
    EXPECT_EQ(linesStartingWith("listener open on 127.0.0.1:" + std::to_string(port_)), 1u);

    // A fresh start: no frame was ever stored, so the placeholder is not "cleared".
    LinkTestClient client(port_);
    const auto reply = client.request();
    ASSERT_TRUE(reply);
    EXPECT_EQ(reply->header, placeholderWireHeader(false, 0));
    EXPECT_EQ(reply->header.reserved, 0u);
    EXPECT_EQ(reply->header.frameCount, 0u);
}

TEST_F(FrameWriterTest, NoClientDropsFramesAndSaysSoOncePerStretch) {
    writer_.beginFrameServing();
    publish(picture(64, 32, 1));
    publish(picture(64, 32, 2));
    EXPECT_EQ(linesStartingWith("publish skipped: no connected camera client"), 1u);
    {
        auto client = connectClient();
        publish(picture(64, 32, 3));
        const auto reply = client.request();
        ASSERT_TRUE(reply);
        EXPECT_EQ(reply->header.frameCount, 1u); // the two frames before were not stored
    }
    ASSERT_TRUE(waitUntil([&] { return writer_.activeClientCount() == 0; }));
    publish(picture(64, 32, 4));
    publish(picture(64, 32, 5));
    EXPECT_EQ(linesStartingWith("publish skipped: no connected camera client"), 2u);
}

// On a still screen no next picture comes: the one skipped while no client was connected reaches
// the first client that comes, raw or encoded.
TEST(FrameWriterStillScreen, APictureSkippedWithoutAClientReachesTheFirstOne) {
    for (const bool encoded : {false, true}) {
        SCOPED_TRACE(encoded ? "encoded" : "raw");
        const auto port = test::unusedLoopbackPort();
        ConnectionLimits limits = patientLimits;
        limits.keyframeWait = std::chrono::milliseconds(50);
        VirtualCameraFrameWriter writer(port, limits);
        if (encoded) writer.setEncoder(std::make_unique<VirtualCameraEncoder>(writer, EncoderEnvironment{false, [] { return false; }}));
        writer.beginFrameServing();
        const auto still = picture(64, 32, 7);
        writer.enqueuePublish(still, 30);
        writer.waitUntilPublished();
        LinkTestClient client(port);
        ASSERT_TRUE(client.connected());
        std::optional<test::LinkReply> reply;
        EXPECT_TRUE(waitUntil([&] { return (reply = client.request()) && reply->header.frameCount == 1; }))
            << "no picture: frame " << (reply ? reply->header.frameCount : 0);
        if (!reply || reply->header.frameCount != 1) continue;
        if (encoded) EXPECT_EQ(reply->header.reserved, static_cast<std::uint32_t>(VirtualCameraFrameKind::keyframe));
        else EXPECT_EQ(reply->payload, rawPayload(still));
    }
}

TEST_F(FrameWriterTest, RawFrameHeaderAndPayloadAsOnTheWire) {
    auto client = startServing();
    const auto frame = picture(1920, 1080, 3);
    const auto before = HostClock::now();
    publish(frame, 30);

    const auto reply = client.request();
    ASSERT_TRUE(reply);
    const std::vector<std::uint8_t> expected{
        0x4D, 0x41, 0x43, 0x4F, 0x05, 0x00, 0x00, 0x00, 0x80, 0x07, 0x00, 0x00, 0x38, 0x04, 0x00, 0x00, // OCAM 5 1920 1080
        0x00, 0x1E, 0x00, 0x00, 0x41, 0x52, 0x47, 0x42, 0x1E, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, // 7680 BGRA 30 0
        0x01, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x90, 0x7E, 0x00, 0x00, 0x00, 0x00, 0x00, // #1 8294400
    };
    EXPECT_EQ(std::vector<std::uint8_t>(reply->headerBytes.begin(), reply->headerBytes.begin() + 48), expected);
    EXPECT_GE(reply->header.timestamp, before);
    EXPECT_LE(reply->header.timestamp, HostClock::now());
    ASSERT_EQ(reply->payload.size(), 8'294'400u);
    EXPECT_TRUE(reply->payload == rawPayload(frame));

    // The same frame again: the header alone, payloadSize 0, everything else unchanged.
    const auto repeat = client.request();
    ASSERT_TRUE(repeat);
    auto unchanged = reply->header;
    unchanged.payloadSize = 0;
    EXPECT_EQ(repeat->header, unchanged);
    EXPECT_EQ(client.finishAndCountRemainingBytes(), 0u);
}

TEST_F(FrameWriterTest, PaddedRowsTravelAsTheBufferHoldsThem) {
    auto client = startServing();
    const auto frame = picture(1000, 3, 9); // 4000 bytes of pixels in rows of 4032
    publish(frame, 0);
    const auto reply = client.request();
    ASSERT_TRUE(reply);
    EXPECT_EQ(reply->header.bytesPerRow, 4032u);
    EXPECT_EQ(reply->header.frameRate, 1u);
    EXPECT_EQ(reply->header.payloadSize, 3u * 4032u);
    EXPECT_TRUE(reply->payload == rawPayload(frame));
}

TEST_F(FrameWriterTest, OtherRequestBytesGetNoReply) {
    auto client = startServing();
    publish(picture(64, 32, 1));
    for (std::uint8_t byte : {0, 2, 255}) ASSERT_TRUE(client.send(byte));
    const auto reply = client.request();
    ASSERT_TRUE(reply);
    EXPECT_EQ(reply->header.frameCount, 1u);
    EXPECT_EQ(reply->payload.size(), reply->header.payloadSize);
    ASSERT_TRUE(client.send(7));
    EXPECT_EQ(client.finishAndCountRemainingBytes(), 0u);
}

TEST_F(FrameWriterTest, ConnectionsAreServedIndependently) {
    auto first = startServing();
    auto second = connectClient();
    const auto one = picture(64, 32, 1), two = picture(64, 32, 2);
    publish(one);
    EXPECT_EQ(first.request()->payload, rawPayload(one));
    EXPECT_EQ(first.request()->header.payloadSize, 0u);
    EXPECT_EQ(second.request()->payload, rawPayload(one)); // whatever the first one received

    auto late = connectClient();
    EXPECT_EQ(late.request()->payload, rawPayload(one));

    publish(two);
    const auto secondReply = second.request();
    EXPECT_EQ(secondReply->header.frameCount, 2u);
    EXPECT_EQ(secondReply->payload, rawPayload(two));
    EXPECT_EQ(first.request()->payload, rawPayload(two));
}

TEST_F(FrameWriterTest, EndOfServingClearsAndCountsKeepRising) {
    auto client = startServing();
    publish(picture(64, 32, 1));
    publish(picture(64, 32, 2));
    ASSERT_EQ(client.request()->header.frameCount, 2u);

    writer_.endFrameServing();
    EXPECT_EQ(client.request()->header, placeholderWireHeader(true, 2));
    auto newcomer = connectClient();
    EXPECT_EQ(newcomer.request()->header, placeholderWireHeader(true, 0));
    publish(picture(64, 32, 3)); // serving is off: not stored
    EXPECT_EQ(client.request()->header, placeholderWireHeader(true, 2));

    writer_.beginFrameServing();
    const auto three = picture(64, 32, 4);
    publish(three);
    const auto reply = client.request();
    EXPECT_EQ(reply->header.frameCount, 3u);
    EXPECT_EQ(reply->payload, rawPayload(three));
}

TEST_F(FrameWriterTest, PortHeldElsewherePostsFailureOnceAndRetriesWithEachFrame) {
    // Another program listening on the port.
    const int blocker = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(port_);
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ASSERT_EQ(::bind(blocker, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    ASSERT_EQ(::listen(blocker, 1), 0);

    writer_.beginFrameServing();
    publish(picture(64, 32, 1));
    publish(picture(64, 32, 2));
    EXPECT_FALSE(writer_.isReady());
    EXPECT_EQ(statuses(), std::vector<bool>{false});
    EXPECT_EQ(linesStartingWith("listener bind failed: errno " + std::to_string(EADDRINUSE)), 2u);

    writer_.beginFrameServing(); // posts the next result again, even if unchanged
    publish(picture(64, 32, 3));
    EXPECT_EQ(statuses(), (std::vector<bool>{false, false}));

    ::close(blocker);
    expectNextFrameReopensTheListener({false, false, true});
}

TEST_F(FrameWriterTest, ClientGoneMidPayloadLeavesOthersServed) {
    auto leaving = startServing();
    auto staying = connectClient();
    publish(picture(1920, 1080, 1));

    // Reads part of the frame, then goes away with the rest unread (a reset, as when killed).
    ASSERT_TRUE(leaving.send(1));
    std::uint8_t part[1000];
    ASSERT_TRUE(leaving.readExactly(part, sizeof part));
    leaving.abort();
    EXPECT_TRUE(waitUntil([&] { return linesStartingWith("camera client disconnected (1 active)") == 1; }));
    EXPECT_EQ(writer_.activeClientCount(), 1);

    EXPECT_EQ(staying.request()->payload.size(), 8'294'400u);
    const auto next = picture(64, 32, 2);
    publish(next);
    EXPECT_EQ(staying.request()->payload, rawPayload(next));
}

TEST_F(StallingFrameWriterTest, StalledClientIsDroppedAndDoesNotHoldOthers) {
    writer_.beginFrameServing();
    writer_.ensureReady();
    auto stalled = connectClient(4096); // a small window, so the server's send blocks at once
    auto reader = connectClient();
    publish(picture(1920, 1080, 1));
    // Reads the header of the large frame, then nothing more: the server is stuck in its payload.
    ASSERT_TRUE(stalled.send(1));
    VirtualCameraWireBytes header;
    ASSERT_TRUE(stalled.readExactly(header.data(), header.size()));
    ASSERT_EQ(decodeWireHeader(header.data()).payloadSize, 8'294'400u);

    for (int i = 2; i < 5; ++i) {
        const auto frame = picture(320, 180, static_cast<std::uint8_t>(i));
        publish(frame);
        EXPECT_EQ(reader.request()->payload, rawPayload(frame));
    }
    // The send timeout ends the stalled connection.
    EXPECT_TRUE(waitUntil([&] { return writer_.activeClientCount() == 1; }));
}

TEST_F(FrameWriterTest, NinthConnectionIsRefused) {
    writer_.beginFrameServing();
    writer_.ensureReady();
    std::vector<LinkTestClient> clients;
    for (int i = 0; i < VirtualCameraFrameWriter::maxConnections; ++i) clients.push_back(connectClient());

    LinkTestClient ninth(port_);
    ASSERT_TRUE(ninth.connected()); // the kernel completes the handshake; the writer closes it
    EXPECT_TRUE(ninth.requestIsRefused());
    EXPECT_EQ(writer_.activeClientCount(), 8);
    EXPECT_EQ(linesStartingWith("camera client connected ("), 8u);
    EXPECT_EQ(linesStartingWith("camera client refused: 8 connections open"), 1u);
    for (auto& client : clients) EXPECT_TRUE(client.request());

    clients.pop_back();
    ASSERT_TRUE(waitUntil([&] { return writer_.activeClientCount() == 7; }));
    auto another = connectClient();
    EXPECT_TRUE(another.request());
}

TEST(CameraLinkConnections, AtTheLimitTheConnectionLongestWithoutAnExchangeGivesWay) {
    using namespace std::chrono_literals;
    struct Case {
        const char* what;
        std::vector<std::chrono::nanoseconds> sinceExchange;
        std::optional<std::size_t> replaced;
    };
    const Case cases[] = {
        {"none open", {}, std::nullopt},
        {"all exchanging lately", {100ms, 499ms}, std::nullopt},
        {"exactly the limit", {200ms, 500ms}, 1},
        {"the longest of several", {600ms, 2s, 1s}, 1},
        {"the first of equals", {1s, 1s}, 0},
    };
    for (const auto& c : cases)
        EXPECT_EQ(VirtualCameraFrameWriter::connectionToReplace(c.sinceExchange, 500ms), c.replaced) << c.what;
}

// A client that polls as the camera helper does, on a thread of its own: a request every 2 ms,
// connecting again 50 ms after the link fails.
class PollingClient {
public:
    explicit PollingClient(std::uint16_t port) : port_(port), thread_([this] { run(); }) {}
    ~PollingClient() {
        stopping_ = true;
        thread_.join();
    }
    int served() const { return served_; }
    int connections() const { return connections_; }

private:
    void run() {
        std::optional<LinkTestClient> client;
        while (!stopping_) {
            if (!client) {
                client.emplace(port_);
                ++connections_;
            }
            if (client->connected() && client->request()) {
                ++served_;
                std::this_thread::sleep_for(std::chrono::milliseconds(2));
            } else {
                client.reset();
                std::this_thread::sleep_for(std::chrono::milliseconds(50));
            }
        }
    }
    const std::uint16_t port_;
    std::atomic<bool> stopping_{false};
    std::atomic<int> served_{0}, connections_{0};
    std::thread thread_;
};

TEST(CameraLinkConnections, IdleAndStalledConnectionsNeverKeepAPollingClientOut) {
    using namespace std::chrono_literals;
    test::LogLines log;
    const auto port = test::unusedLoopbackPort();
    // The send limit is out of the way: a sanitized build on a busy machine may take seconds over
    // the polling client's first (full-size) frame. The stalled reader gives way instead.
    VirtualCameraFrameWriter writer(port, ConnectionLimits{1500ms, 300ms, 60s});
    writer.beginFrameServing();
    writer.ensureReady();
    std::vector<LinkTestClient> idle;
    idle.emplace_back(port);
    ASSERT_TRUE(waitUntil([&] { return writer.activeClientCount() == 1; }));
    writer.enqueuePublish(picture(1920, 1080, 1), 30);
    writer.waitUntilPublished();
    for (int i = 1; i < 16; ++i) idle.emplace_back(port);
    // Asks for the large frame and never reads it: the server's send blocks.
    LinkTestClient stalled(port, 4096);
    ASSERT_TRUE(stalled.send(1));
    // The crowd is answered (let in or refused) before the polling client comes: a crowd still
    // queued in the small listen backlog would have the kernel drop the client's connection
    // attempts, and its retries back off past any deadline.
    ASSERT_TRUE(waitUntil([&] {
        return log.countStartingWith("camera client connected") + log.countStartingWith("camera client refused") == 17;
    }));

    // Served at all, once a stalled or idle connection gave way; only a lockout outlasts the
    // deadline (how fast it is served is measured in bench/camera_link).
    PollingClient helper(port);
    ASSERT_TRUE(waitUntil([&] { return helper.served() > 0; })) << "the polling client is kept out";
    EXPECT_GE(log.countStartingWith("camera client closed for a new one: no exchange for "), 1u);

    // The idle limit closes what is left of the crowd; the polling client stays served on the
    // connection it made, whoever else comes and goes.
    const int connections = helper.connections();
    std::vector<LinkTestClient> more;
    for (int i = 0; i < 12; ++i) {
        more.emplace_back(port);
        std::this_thread::sleep_for(50ms);
    }
    EXPECT_TRUE(waitUntil([&] { return writer.activeClientCount() == 1; }));
    EXPECT_GE(log.countStartingWith("camera client closed: no request for "), 1u);
    const int served = helper.served();
    EXPECT_TRUE(waitUntil([&] { return helper.served() > served + 10; }));
    EXPECT_EQ(helper.connections(), connections);
}

TEST(CameraLinkConnections, BytesThatAreNoRequestDoNotKeepAConnectionOpen) {
    using namespace std::chrono_literals;
    const auto port = test::unusedLoopbackPort();
    VirtualCameraFrameWriter writer(port, ConnectionLimits{300ms, 60s});
    writer.beginFrameServing();
    writer.ensureReady();
    LinkTestClient chatty(port), asking(port);
    ASSERT_TRUE(waitUntil([&] { return writer.activeClientCount() == 2; }));
    // One sends a byte that is no request every 50 ms, the other a request: only the other stays.
    for (int i = 0; i < 12; ++i) {
        chatty.send(0);
        ASSERT_TRUE(asking.request());
        std::this_thread::sleep_for(50ms);
    }
    EXPECT_TRUE(waitUntil([&] { return writer.activeClientCount() == 1; }));
    EXPECT_TRUE(chatty.requestIsRefused());
    EXPECT_TRUE(asking.request());
}

TEST_F(FrameWriterTest, PeerOfAnotherUserIsRefusedBeforeItCounts) {
    const int foreignSocket = test::tcpSocketOwnedBy(65534);
    if (foreignSocket < 0) GTEST_SKIP() << "needs root to connect as another user (uid 65534)";
    installEncoder(false);
    auto client = startServing();
    publish(test::testPattern(64, 32, 1)); // spends the keyframe request of the start and the connection
    publish(test::testPattern(64, 32, 2)); // and the one of the new session
    EXPECT_EQ(client.request()->header.reserved, 2u);

    LinkTestClient foreign(foreignSocket, port_);
    ASSERT_TRUE(foreign.connected());
    EXPECT_TRUE(foreign.requestIsRefused());
    EXPECT_EQ(writer_.activeClientCount(), 1);
    EXPECT_EQ(linesStartingWith("camera client connected ("), 1u);
    EXPECT_EQ(linesStartingWith("camera client refused: not this user's connection"), 1u);
    publish(test::testPattern(64, 32, 3));
    EXPECT_EQ(client.request()->header.reserved, 0u); // no keyframe forced for it
}

TEST_F(FrameWriterTest, EncodedFrameAboveTheLimitIsDropped) {
    auto client = startServing();
    const std::uint8_t small[] = {0, 0, 0, 1, 0x26};
    writer_.storeEncodedFrame({pixelFormatHEVC, 64, 32, 30, false, {}, small});

    // One byte more than a payload may hold; the pages are never touched.
    const std::size_t size = virtualCameraMaxPayloadSize;
    void* huge = ::mmap(nullptr, size, PROT_READ, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
    ASSERT_NE(huge, MAP_FAILED);
    const std::uint8_t oneMore[] = {0};
    writer_.storeEncodedFrame(
        {pixelFormatHEVC, 64, 32, 30, true, oneMore, std::span(static_cast<const std::uint8_t*>(huge), size)});
    ::munmap(huge, size);

    const auto reply = client.request();
    ASSERT_TRUE(reply);
    EXPECT_EQ(reply->header.frameCount, 1u);
    EXPECT_EQ(reply->payload, std::vector<std::uint8_t>(std::begin(small), std::end(small)));
}

TEST_F(FrameWriterTest, PublishQueueKeepsOnlyTheNewestFrame) {
    auto& encoder = installRecordingEncoder();
    auto client = startServing();
    encoder.hold();
    writer_.enqueuePublish(picture(64, 32, 1), 1);
    ASSERT_TRUE(encoder.waitForCalls(1)); // the publish queue is now stuck in the encoder
    for (int rate = 2; rate <= 6; ++rate) writer_.enqueuePublish(picture(64, 32, 1), rate);
    EXPECT_EQ(writer_.droppedFrameCount(), 4u);
    encoder.release();
    writer_.waitUntilPublished();

    std::vector<int> rates;
    for (const auto& call : encoder.calls()) rates.push_back(call.frameRate);
    EXPECT_EQ(rates, (std::vector<int>{1, 6}));
}

TEST_F(FrameWriterTest, FailedAcceptClosesTheListenerAndTheNextFrameReopensIt) {
    writer_.beginFrameServing();
    publish(picture(64, 32, 1));
    const int listener = listeningSocketOnPort(port_);
    ASSERT_GE(listener, 0);
    ::shutdown(listener, SHUT_RDWR); // accept() now fails with EINVAL
    ASSERT_TRUE(waitUntil([&] { return statuses().size() == 2; }));
    EXPECT_FALSE(writer_.isReady());
    EXPECT_EQ(statuses(), (std::vector<bool>{true, false}));
    EXPECT_EQ(linesStartingWith("listener accept failed: errno " + std::to_string(EINVAL)), 1u);

    expectNextFrameReopensTheListener({true, false, true});
}

TEST(FrameWriterShutdown, EndsConnectionsMidPayloadWithoutABrokenPipeSignal) {
    const auto port = test::unusedLoopbackPort();
    auto writer = std::make_unique<VirtualCameraFrameWriter>(port, patientLimits);
    writer->beginFrameServing();
    writer->ensureReady();
    LinkTestClient client(port, 4096);
    ASSERT_TRUE(waitUntil([&] { return writer->activeClientCount() == 1; }));
    writer->enqueuePublish(picture(1920, 1080, 1), 30);
    writer->waitUntilPublished();
    ASSERT_TRUE(client.send(1));
    VirtualCameraWireBytes header;
    ASSERT_TRUE(client.readExactly(header.data(), header.size()));

    writer.reset(); // its connection thread is blocked in the payload; its next send finds the socket shut
    const auto rest = client.finishAndCountRemainingBytes();
    ASSERT_TRUE(rest);
    EXPECT_LT(*rest, 8'294'400u);
}

TEST_F(FrameWriterTest, ThreadsCarryTheirSystemNames) {
    auto client = startServing();
    publish(picture(64, 32, 1));
    ASSERT_TRUE(client.request()); // the connection's thread is serving
    std::set<std::string> names;
    for (const auto& task : std::filesystem::directory_iterator("/proc/self/task")) {
        std::ifstream comm(task.path() / "comm");
        std::string name;
        std::getline(comm, name);
        names.insert(name);
    }
    for (const char* name : {"orvessa.publish", "OrvessaVCListen", "OrvessaVCClient"})
        EXPECT_TRUE(names.count(name)) << name;
}

} // namespace

namespace {
// The camera helper's side of an encoded stream, reduced to what the tests need: parameter sets
// from keyframes, then decoding.
class StreamReceiver {
public:
    PixelBufferRef receive(const test::LinkReply& reply) {
        const auto codec = static_cast<VideoCodec>(reply.header.pixelFormat);
        std::size_t offset = 0;
        if (reply.header.reserved == 2) {
            std::vector<std::vector<std::uint8_t>> sets;
            nal::LengthPrefixedUnits walk(reply.payload);
            while (const auto unit = walk.next()) {
                if (!nal::isParameterSet(codec, nal::unitType(codec, unit->bytes))) break;
                sets.emplace_back(unit->bytes.begin(), unit->bytes.end());
                offset = unit->offset + 4 + unit->bytes.size();
            }
            leadingTypes.clear();
            for (const auto& set : sets) leadingTypes.push_back(nal::unitType(codec, set));
            int status = 0;
            session_ = DecompressionSession::create(codec, sets, status);
        }
        if (!session_) return nullptr;
        std::vector<std::uint8_t> data(reply.payload.begin() + std::ptrdiff_t(offset), reply.payload.end());
        const std::size_t length = data.size();
        data.resize(length + DecompressionSession::inputPadding);
        int status = 0;
        return session_->decode(data.data(), length, int(reply.header.width), int(reply.header.height), status);
    }
    std::vector<int> leadingTypes; // NAL types of the last keyframe's parameter sets

private:
    std::unique_ptr<DecompressionSession> session_;
};
} // namespace

TEST(CameraEncoderSettings, BitRateIsAQuarterBitPerPixelWithinLimits) {
    struct Case {
        int width, height;
        std::uint32_t fps;
        std::int64_t bitRate, limitBytes;
    };
    const Case cases[] = {{1920, 1080, 30, 15'552'000, 1'944'000},
                          {1920, 1080, 60, 31'104'000, 3'888'000},
                          {640, 360, 15, 2'000'000, 250'000},
                          {3840, 2160, 60, 60'000'000, 7'500'000}};
    for (const auto& c : cases) {
        const auto settings = cameraEncoderSettings(c.width, c.height, c.fps);
        EXPECT_EQ(settings.averageBitRate, c.bitRate) << c.width << "x" << c.height << "@" << c.fps;
        EXPECT_EQ(settings.dataRateLimitBytesPerSecond, c.limitBytes);
        EXPECT_EQ(settings.maxKeyframeInterval, 60);
    }
}

struct EncodedStreamCase {
    bool softwareHevc;
    std::uint32_t pixelFormat;
    std::vector<int> parameterSetTypes;
    int width, height;
};

class EncodedStreamTest : public FrameWriterTest, public testing::WithParamInterface<EncodedStreamCase> {};

TEST_P(EncodedStreamTest, FramesDecodeFromTheFirstKeyframeAndForANewClientFromItsOwn) {
    const auto& c = GetParam();
    installEncoder(c.softwareHevc);
    EXPECT_EQ(writer_.preferredPixelFormat(), PixelFormat::bgra);
    auto first = startServing();
    StreamReceiver firstReceiver, secondReceiver;
    std::optional<LinkTestClient> second;
    std::vector<std::uint32_t> kinds;
    for (int frame = 0; frame < 8; ++frame) {
        if (frame == 5) second.emplace(connectClient()); // forces the next frame to be a keyframe
        const auto source = test::testPattern(c.width, c.height, frame);
        publish(source, 30);
        const auto reply = first.request();
        ASSERT_TRUE(reply);
        EXPECT_EQ(reply->header.pixelFormat, c.pixelFormat);
        EXPECT_EQ(reply->header.width, std::uint32_t(c.width));
        EXPECT_EQ(reply->header.height, std::uint32_t(c.height));
        EXPECT_EQ(reply->header.bytesPerRow, 0u);
        kinds.push_back(reply->header.reserved);
        auto picture = firstReceiver.receive(*reply);
        if (frame == 0) {
            EXPECT_EQ(firstReceiver.leadingTypes, c.parameterSetTypes);
        }
        if (reply->header.reserved == 2 || frame > 0) {
            ASSERT_TRUE(picture) << frame;
            EXPECT_GT(test::psnr(*picture, *source, c.width, c.height), 40.0) << frame;
        }
        if (second) {
            const auto joined = second->request();
            ASSERT_TRUE(joined);
            auto late = secondReceiver.receive(*joined);
            ASSERT_TRUE(late) << "a client joining at frame 5 decodes frame " << frame;
            EXPECT_GT(test::psnr(*late, *source, c.width, c.height), 40.0);
        }
    }
    // The first frame after the start, and the one after the session was made, and the first one
    // after the new connection are keyframes; the rest are not.
    EXPECT_EQ(kinds, (std::vector<std::uint32_t>{2, 2, 0, 0, 0, 2, 0, 0}));
    EXPECT_EQ(writer_.preferredPixelFormat(), PixelFormat::yuv420p);
}

INSTANTIATE_TEST_SUITE_P(Codecs, EncodedStreamTest,
                         testing::Values(EncodedStreamCase{false, pixelFormatH264, {7, 8}, 320, 180},
                                         EncodedStreamCase{true, pixelFormatHEVC, {32, 33, 34}, 320, 180},
                                         EncodedStreamCase{false, pixelFormatH264, {7, 8}, 161, 91}));

TEST_F(FrameWriterTest, SizeChangeMakesANewSessionAndARateChangeKeepsIt) {
    installEncoder(false);
    auto client = startServing();
    publish(test::testPattern(320, 180, 0), 30);
    publish(test::testPattern(320, 180, 1), 60);
    auto reply = client.request();
    EXPECT_EQ(reply->header.frameRate, 60u);
    EXPECT_EQ(linesStartingWith("H.264 encoder ready (320x180 @30 fps, 2000000 bit/s)"), 1u);
    publish(test::testPattern(160, 90, 2), 60);
    reply = client.request();
    EXPECT_EQ(reply->header.width, 160u);
    EXPECT_EQ(reply->header.reserved, 2u);
    EXPECT_EQ(linesStartingWith("H.264 encoder ready (160x90 @60 fps, 2000000 bit/s)"), 1u);
}

TEST_F(FrameWriterTest, WithoutHevcTheStreamIsH264AndTheFallbackIsSaidOnceAsNoError) {
    installEncoder(false);
    auto client = startServing();
    for (int frame = 0; frame < 3; ++frame) publish(test::testPattern(64, 32, frame));
    EXPECT_EQ(client.request()->header.pixelFormat, pixelFormatH264);
    publish(test::testPattern(96, 48, 3)); // a new size tries HEVC again
    EXPECT_EQ(client.request()->header.width, 96u);
    EXPECT_EQ(linesStartingWith("HEVC encoder not available, using H.264"), 1u);
    EXPECT_EQ(linesStartingWith("VTCompressionSessionCreate failed"), 0u);
}

TEST_F(FrameWriterTest, YuvPictureOnTheRawPathIsConvertedNotLost) {
    auto client = startServing(); // no encoder: raw frames
    const auto source = test::testPattern(64, 32, 4);
    auto yuv = PixelBuffer::create(64, 32, PixelFormat::yuv420p);
    ColorConverter().convert(*source, *yuv);
    publish(yuv);
    const auto reply = client.request();
    ASSERT_TRUE(reply);
    EXPECT_EQ(reply->header.pixelFormat, pixelFormatBGRA);
    auto received = PixelBuffer::create(64, 32, PixelFormat::bgra);
    for (int y = 0; y < 32; ++y)
        std::memcpy(received->baseAddress() + y * received->bytesPerRow(), reply->payload.data() + y * reply->header.bytesPerRow, 64 * 4);
    EXPECT_GT(test::psnr(*received, *source, 64, 32), 35.0);
}
