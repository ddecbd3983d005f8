#pragma once
// Replaces a file as a whole or not at all: a private temporary file in the same folder, written,
// flushed to disk and renamed over the old one; then the folder itself is flushed.
#include <filesystem>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace orvessa {

struct AtomicFile {
    // Returns an empty text on success, else what failed (the old file is then untouched and no
    // temporary file is left). `failBeforeRename` is a test seam: returning true fails the write
    // after the data is on disk and before the rename.
    static std::string write(const std::filesystem::path& path, std::string_view bytes, unsigned mode = 0600,
                             const std::function<bool()>& failBeforeRename = nullptr);

    struct Removal {
        std::vector<std::filesystem::path> removed;
        std::vector<std::string> failures; // "<path>: <reason>"
    };
    // Removes the temporary files that writes of `path` cut short (by a kill or a power loss) left
    // beside it: regular files named as write() names them, ".<name>." and six letters or digits.
    // Links, folders and other names stay. Only while no write of `path` can be under way.
    static Removal removeLeftovers(const std::filesystem::path& path);
};

} // namespace orvessa
