#pragma once
// Unpacking a release archive (gzip-compressed tar) into a fresh folder, refusing whatever could
// reach outside it or carry more than files: only folders, regular files and symbolic links that
// stay inside the archive's top folder; no hard links, devices or FIFOs; no absolute names and no
// "..". Set-user-ID and similar bits are dropped: folders and programs get 0755, other files 0644.
#include <cstdint>
#include <filesystem>
#include <limits>
#include <optional>
#include <string>

namespace orvessa::UpdateArchive {

// The one top folder every member must lie in.
inline constexpr const char* topFolder = "Orvessa";

struct Extraction {
    std::string problem; // empty on success, else what was wrong
    // The destination's file system ran out of room (or the user's quota did): nothing against the
    // archive itself.
    bool diskFull = false;
};

// Unpacks what `fd` reads into `destination` (an existing, empty folder, given as a real path). A
// failure may leave part of the archive in `destination`. `room`: the bytes of file contents the
// unpacking may write, beyond which a write fails as on a full disk (tests stand in for one so).
Extraction extract(int fd, const std::filesystem::path& destination,
                   std::uint64_t room = std::numeric_limits<std::uint64_t>::max());

// The room the archive `fd` reads (from its start) takes once unpacked into `destination`'s file
// system: every file's contents in whole blocks of that file system, and a block for each folder
// and link. Nothing when the archive cannot be read to its end.
std::optional<std::uint64_t> roomNeeded(int fd, const std::filesystem::path& destination);

} // namespace orvessa::UpdateArchive
