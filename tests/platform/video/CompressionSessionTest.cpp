#include "platform/video/ColorConversion.h"
#include "platform/video/CompressionSession.h"
#include "platform/video/DecompressionSession.h"
#include "platform/video/NalUnits.h"

#include "support/VideoCheck.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <set>

using namespace orvessa;

namespace {
EncoderEnvironment softwareOnly(bool hevcAllowed) { return {hevcAllowed, [] { return false; }}; }

CompressionSettings settingsFor(int width, int height) {
    const std::int64_t bitRate = std::clamp<std::int64_t>(std::int64_t(width) * height * 30 / 4, 2'000'000, 60'000'000);
    return {width, height, 30, bitRate, bitRate / 8, 60};
}

std::vector<int> unitTypes(VideoCodec codec, const std::vector<std::uint8_t>& data) {
    std::vector<int> types;
    const auto units = nal::splitLengthPrefixed(data);
    for (const auto& unit : units.value()) types.push_back(nal::unitType(codec, unit));
    return types;
}

// A receiver of encoded frames: it starts at a keyframe, from that keyframe's format description.
class Receiver {
public:
    PixelBufferRef receive(const EncodedSample& sample, int width, int height) {
        if (sample.keyframe && !session_) {
            std::vector<std::vector<std::uint8_t>> sets;
            for (std::size_t i = 0; const auto* set = sample.formatDescription->parameterSetAtIndex(i); ++i) sets.push_back(*set);
            int status = 0;
            session_ = DecompressionSession::create(sample.formatDescription->codec(), sets, status);
        }
        if (!session_) return nullptr;
        std::vector<std::uint8_t> data(sample.data);
        data.resize(data.size() + DecompressionSession::inputPadding);
        int status = 0;
        return session_->decode(data.data(), sample.data.size(), width, height, status);
    }

private:
    std::unique_ptr<DecompressionSession> session_;
};
} // namespace

struct CodecCase {
    VideoCodec codec;
    int width, height;
    std::vector<int> parameterSetTypes;
    std::set<int> idrTypes;
};

class CompressionSessionRoundTrip : public testing::TestWithParam<CodecCase> {};

TEST_P(CompressionSessionRoundTrip, OnePacketPerFrameIdrKeyframesAndFaithfulPictures) {
    const auto& c = GetParam();
    int status = 1;
    auto session = CompressionSession::create(c.codec, settingsFor(c.width, c.height), softwareOnly(true), status);
    ASSERT_TRUE(session) << status;
    EXPECT_EQ(status, 0);
    const auto& format = *session->formatDescription();
    std::vector<int> setTypes;
    for (std::size_t i = 0; const auto* set = format.parameterSetAtIndex(i); ++i)
        setTypes.push_back(nal::unitType(c.codec, *set));
    EXPECT_EQ(setTypes, c.parameterSetTypes); // no SEI among them

    Receiver decoder, lateJoiner;
    bool joined = false;
    for (int frame = 0; frame < 12; ++frame) {
        const bool force = frame == 7;
        auto source = test::testPattern(c.width, c.height, frame);
        int outputs = 0;
        ASSERT_EQ(session->encodeFrame(*source, 0, force, [&](const EncodedSample& sample) {
            ++outputs;
            const auto types = unitTypes(c.codec, sample.data);
            for (int type : types) {
                EXPECT_FALSE(nal::isAccessUnitDelimiter(c.codec, type));
                EXPECT_FALSE(nal::isParameterSet(c.codec, type)); // the sets come from the format description
            }
            EXPECT_EQ(sample.keyframe, frame == 0 || force) << frame;
            if (sample.keyframe) {
                bool idr = false;
                for (int type : types) idr |= c.idrTypes.count(type) > 0;
                EXPECT_TRUE(idr) << "keyframe " << frame << " is not IDR";
            }
            auto picture = decoder.receive(sample, c.width, c.height);
            ASSERT_TRUE(picture) << frame;
            EXPECT_GT(test::psnr(*picture, *source, c.width, c.height), 40.0) << frame;
            // A decoder that joins at the forced keyframe decodes it and everything after.
            if (force) joined = true;
            if (joined) {
                EXPECT_TRUE(lateJoiner.receive(sample, c.width, c.height)) << frame;
            }
        }), 0);
        EXPECT_EQ(outputs, 1) << "frame " << frame;
    }
}

INSTANTIATE_TEST_SUITE_P(Codecs, CompressionSessionRoundTrip,
                         testing::Values(CodecCase{VideoCodec::h264, 320, 180, {7, 8}, {5}},
                                         CodecCase{VideoCodec::h264, 161, 91, {7, 8}, {5}},
                                         CodecCase{VideoCodec::hevc, 320, 180, {32, 33, 34}, {19, 20}},
                                         CodecCase{VideoCodec::hevc, 161, 91, {32, 33, 34}, {19, 20}}));

TEST(CompressionSession, YuvInputOfTheSessionSizeIsTakenAsIs) {
    int status = 0;
    auto session = CompressionSession::create(VideoCodec::h264, settingsFor(320, 180), softwareOnly(false), status);
    ASSERT_TRUE(session);
    auto bgra = test::testPattern(320, 180, 3);
    auto yuv = PixelBuffer::create(320, 180, PixelFormat::yuv420p);
    ColorConverter().convert(*bgra, *yuv);
    Receiver decoder;
    int outputs = 0;
    EXPECT_EQ(session->encodeFrame(*yuv, 0, false, [&](const EncodedSample& sample) {
        ++outputs;
        auto picture = decoder.receive(sample, 320, 180);
        ASSERT_TRUE(picture);
        EXPECT_GT(test::psnr(*picture, *bgra, 320, 180), 40.0);
    }), 0);
    EXPECT_EQ(outputs, 1);
    // Another size is refused, not scaled.
    EXPECT_LT(session->encodeFrame(*test::testPattern(32, 32, 0), 0, false, [](const EncodedSample&) {}), 0);
}

TEST(CompressionSession, HevcNeedsHardwareUnlessSoftwareIsAllowed) {
    int status = 0;
    EXPECT_FALSE(CompressionSession::create(VideoCodec::hevc, settingsFor(64, 48), softwareOnly(false), status));
    EXPECT_EQ(status, -ENODEV);
    auto h264 = CompressionSession::create(VideoCodec::h264, settingsFor(64, 48), softwareOnly(false), status);
    ASSERT_TRUE(h264);
    EXPECT_EQ(h264->encoderName(), "libx264");
    auto hevc = CompressionSession::create(VideoCodec::hevc, settingsFor(64, 48), softwareOnly(true), status);
    ASSERT_TRUE(hevc);
    EXPECT_EQ(hevc->encoderName(), "libx265");
}

TEST(DecompressionSession, DamagedInputGivesNoPictureAndDecodingGoesOn) {
    int status = 0;
    auto encoder = CompressionSession::create(VideoCodec::h264, settingsFor(160, 90), softwareOnly(false), status);
    ASSERT_TRUE(encoder);
    std::vector<EncodedSample> samples;
    for (int frame = 0; frame < 3; ++frame)
        encoder->encodeFrame(*test::testPattern(160, 90, frame), 0, false, [&](const EncodedSample& s) { samples.push_back(s); });
    ASSERT_EQ(samples.size(), 3u);
    std::vector<std::vector<std::uint8_t>> sets;
    for (std::size_t i = 0; const auto* set = samples[0].formatDescription->parameterSetAtIndex(i); ++i) sets.push_back(*set);
    auto decoder = DecompressionSession::create(VideoCodec::h264, sets, status);
    ASSERT_TRUE(decoder) << status;
    auto decode = [&](std::vector<std::uint8_t> data, std::size_t length) {
        data.resize(length + DecompressionSession::inputPadding);
        return decoder->decode(data.data(), length, 160, 90, status);
    };
    EXPECT_TRUE(decode(samples[0].data, samples[0].data.size()));
    // Lengths that run past the end, garbage, and a cut frame: nothing, no crash.
    EXPECT_FALSE(decode({0xFF, 0xFF, 0xFF, 0xFF, 0x41}, 5));
    EXPECT_FALSE(decode(std::vector<std::uint8_t>(300, 0xAB), 300));
    decode(samples[1].data, samples[1].data.size() / 2);
    // The stream recovers at the next keyframe at the latest; here the next frame still decodes.
    EXPECT_TRUE(decode(samples[2].data, samples[2].data.size()));
}

// The encoders' banners and their statistics at the end stay out of the log.
TEST(CompressionSession, EncodersWriteOnlyTheirErrorsToStandardError) {
    for (VideoCodec codec : {VideoCodec::h264, VideoCodec::hevc}) {
        testing::internal::CaptureStderr();
        {
            int status = 0;
            auto session = CompressionSession::create(codec, settingsFor(320, 180), softwareOnly(true), status);
            ASSERT_TRUE(session) << status;
            for (int frame = 0; frame < 3; ++frame)
                EXPECT_EQ(session->encodeFrame(*test::testPattern(320, 180, frame), frame, frame == 0, [](const EncodedSample&) {}), 0);
        } // closed: where the statistics would come
        EXPECT_EQ(testing::internal::GetCapturedStderr(), "") << (codec == VideoCodec::h264 ? "H.264" : "HEVC");
    }
}
