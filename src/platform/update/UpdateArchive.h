#pragma once
// Unpacking a release archive (gzip-compressed tar) into a fresh folder, refusing whatever could
// reach outside it or carry more than files: only folders, regular files and symbolic links that
// stay inside the archive's top folder; no hard links, devices or FIFOs; no absolute names and no
// "..". Set-user-ID and similar bits are dropped: folders and programs get 0755, other files 0644.
#include <filesystem>
#include <string>

namespace orvessa::UpdateArchive {

// The one top folder every member must lie in.
inline constexpr const char* topFolder = "Orvessa";

// Unpacks what `fd` reads into `destination` (an existing, empty folder, given as a real path).
// Empty on success, else what was wrong; a failure may leave part of the archive in `destination`.
std::string extract(int fd, const std::filesystem::path& destination);

} // namespace orvessa::UpdateArchive
