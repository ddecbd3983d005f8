#include "platform/video/NalUnits.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>

using namespace orvessa;

TEST(NalUnits, WalksLengthPrefixedUnitsAndStopsWhereTheySayTo) {
    using Bytes = std::vector<std::uint8_t>;
    const struct {
        const char* name;
        Bytes payload;
        std::vector<Bytes> units;
        std::size_t stop;
    } cases[] = {
        {"two units", {0, 0, 0, 2, 0x40, 1, 0, 0, 0, 1, 0x26}, {{0x40, 1}, {0x26}}, 11},
        {"zero length ends the walk", {0, 0, 0, 1, 0x67, 0, 0, 0, 0, 0, 0, 0, 1, 0x65}, {{0x67}}, 5},
        {"unit past the end", {0, 0, 0, 1, 0x67, 0, 0, 0, 9, 0x65}, {{0x67}}, 5},
        {"short prefix at the end", {0, 0, 0, 1, 0x67, 0, 0}, {{0x67}}, 5},
        {"empty", {}, {}, 0},
        {"large length does not wrap", {0xFF, 0xFF, 0xFF, 0xFF, 1, 2}, {}, 0},
    };
    for (const auto& c : cases) {
        nal::LengthPrefixedUnits walk(c.payload);
        std::vector<Bytes> units;
        while (const auto unit = walk.next()) units.emplace_back(unit->bytes.begin(), unit->bytes.end());
        EXPECT_EQ(units, c.units) << c.name;
        EXPECT_EQ(walk.offset(), c.stop) << c.name;
        EXPECT_FALSE(walk.next()) << c.name;
    }
}

TEST(NalUnits, SplitNeedsTheWholeStream) {
    const std::vector<std::uint8_t> two{0, 0, 0, 2, 0x67, 0x42, 0, 0, 0, 1, 0x68};
    auto units = nal::splitLengthPrefixed(two);
    ASSERT_TRUE(units);
    ASSERT_EQ(units->size(), 2u);
    EXPECT_EQ(nal::unitType(VideoCodec::h264, (*units)[0]), 7);
    EXPECT_EQ(nal::unitType(VideoCodec::h264, (*units)[1]), 8);
    for (std::size_t cut = 1; cut < two.size(); ++cut) {
        if (cut == 6) continue; // a clean boundary after the first unit
        EXPECT_FALSE(nal::splitLengthPrefixed({two.data(), cut})) << cut;
    }
    const std::vector<std::uint8_t> big(std::size_t(0x0102), 0xAB);
    std::vector<std::uint8_t> out{9};
    nal::appendLengthPrefixed(out, big);
    EXPECT_EQ(std::vector<std::uint8_t>(out.begin(), out.begin() + 5), (std::vector<std::uint8_t>{9, 0, 0, 1, 2}));
    EXPECT_TRUE(nal::splitLengthPrefixed({two.data(), std::size_t(0)})->empty());
}

TEST(NalUnits, HevcTypes) {
    const std::uint8_t vps[] = {0x40, 0x01}, idr[] = {0x26, 0x01}, cra[] = {0x2A, 0x01}, sei[] = {0x4E, 0x01};
    EXPECT_EQ(nal::unitType(VideoCodec::hevc, vps), 32);
    EXPECT_EQ(nal::unitType(VideoCodec::hevc, idr), 19);
    EXPECT_EQ(nal::unitType(VideoCodec::hevc, cra), 21);
    EXPECT_EQ(nal::unitType(VideoCodec::hevc, sei), 39);
    EXPECT_TRUE(nal::isParameterSet(VideoCodec::hevc, 34));
    EXPECT_FALSE(nal::isParameterSet(VideoCodec::hevc, 39));
    EXPECT_FALSE(nal::isParameterSet(VideoCodec::hevc, 19));
    EXPECT_TRUE(nal::isParameterSet(VideoCodec::h264, 7));
    EXPECT_FALSE(nal::isParameterSet(VideoCodec::h264, 6));
    EXPECT_EQ(nal::unitType(VideoCodec::h264, {}), -1);
}

// A packet recorded from an H.264 encoder writing start codes (as hardware encoders do): AUD and
// SPS and PPS behind 4-byte codes, SEI and the IDR slice behind 3-byte codes.
TEST(NalUnits, RecordedAnnexBPacketBecomesLengthPrefixed) {
    std::ifstream in(ORVESSA_VIDEO_FIXTURES "/h264_annexb_idr.bin", std::ios::binary);
    const std::vector<std::uint8_t> packet(std::istreambuf_iterator<char>(in), {});
    ASSERT_EQ(packet.size(), 703u);
    const auto converted = nal::annexBToLengthPrefixed(packet);
    auto units = nal::splitLengthPrefixed(converted);
    ASSERT_TRUE(units);
    std::vector<int> types;
    std::size_t payload = 0;
    for (const auto& unit : *units) {
        types.push_back(nal::unitType(VideoCodec::h264, unit));
        payload += unit.size();
        EXPECT_NE(unit.back(), 0); // no zero of the next start code left behind
    }
    EXPECT_EQ(types, (std::vector<int>{9, 7, 8, 6, 5}));
    // Start codes: three of 4 bytes and two of 3 bytes were replaced by five 4-byte lengths.
    EXPECT_EQ(payload, packet.size() - 3 * 4 - 2 * 3);
    EXPECT_EQ(converted.size(), payload + 5 * 4);
}
