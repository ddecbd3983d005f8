#include "support/StreamDecoder.h"

#include "platform/video/NalUnits.h"

namespace orvessa::test {

PixelBufferRef StreamDecoder::decode(VideoCodec codec, bool keyframe, const std::vector<std::uint8_t>& payload, int width,
                                     int height) {
    std::size_t offset = 0;
    if (keyframe) {
        std::vector<std::vector<std::uint8_t>> sets;
        nal::LengthPrefixedUnits walk(payload);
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
    std::vector<std::uint8_t> data(payload.begin() + std::ptrdiff_t(offset), payload.end());
    const std::size_t length = data.size();
    data.resize(length + DecompressionSession::inputPadding);
    int status = 0;
    return session_->decode(data.data(), length, width, height, status);
}

} // namespace orvessa::test
