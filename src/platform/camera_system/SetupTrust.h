#pragma once
// Whether a program may be run for the administrator: it and every folder above it must be owned by
// the trusted owner (root) and writable by nobody else, so no other user can swap what runs.
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace orvessa {

// What lstat says of one path.
struct PathRecord {
    std::filesystem::path path;
    bool exists = false;
    bool isSymlink = false;
    unsigned owner = 0;
    unsigned mode = 0; // permission bits
};

inline constexpr const char* missingReason = "missing";

struct TrustProblem {
    std::filesystem::path path;
    std::string reason; // "missing", "a symbolic link", "not owned by root", "writable by group or others"
};

// `program` first, then each folder above it up to and including `root` (or "/" when `program` is
// not below `root`).
std::vector<PathRecord> pathChain(const std::filesystem::path& program, const std::filesystem::path& root);

// The first record that cannot be trusted, else nothing. `owner` 0 is root; another owner is named
// "this user" (the test camera system).
std::optional<TrustProblem> trustProblem(const std::vector<PathRecord>& chain, unsigned owner);

} // namespace orvessa
