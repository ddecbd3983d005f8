#pragma once
// Standard base64 (RFC 4648, padded).
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace orvessa::base64 {

std::string encode(const std::vector<std::uint8_t>& bytes);
// Nothing when the text is not padded base64.
std::optional<std::vector<std::uint8_t>> decode(std::string_view text);

} // namespace orvessa::base64
