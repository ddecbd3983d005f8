#pragma once
// The checks a downloaded release passes before anything of it is unpacked: its SHA-256 and the
// Ed25519 signature of the release's publisher over its version and that digest.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace orvessa::UpdateCrypto {

// The SHA-256 of everything `fd` reads from its current offset on, as 64 lower-case hexadecimal
// digits; nothing when reading fails.
std::optional<std::string> sha256Hex(int fd);

// The text a release's signature covers: "orvessa-update\n" + version + "\n" + sha256 + "\n".
std::string signedMessage(std::string_view version, std::string_view sha256Hex);

// Whether `signature` (64 bytes) is the signature of `message` under `publicKey` (32 raw bytes).
bool verifyEd25519(const std::vector<std::uint8_t>& publicKey, std::string_view message,
                   const std::vector<std::uint8_t>& signature);

// Whether `text` is 64 hexadecimal digits.
bool isSha256Hex(std::string_view text);

} // namespace orvessa::UpdateCrypto
