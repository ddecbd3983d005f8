#include "SetupTrust.h"

#include <sys/stat.h>

namespace orvessa {

std::vector<PathRecord> pathChain(const std::filesystem::path& program, const std::filesystem::path& root) {
    const auto normalRoot = root.lexically_normal();
    const auto relative = program.lexically_normal().lexically_relative(normalRoot);
    const bool belowRoot = !relative.empty() && *relative.begin() != "..";
    std::vector<PathRecord> chain;
    for (auto path = program.lexically_normal();; path = path.parent_path()) {
        PathRecord record{path};
        struct stat status {};
        if (::lstat(path.c_str(), &status) == 0) {
            record.exists = true;
            record.isSymlink = S_ISLNK(status.st_mode);
            record.owner = status.st_uid;
            record.mode = status.st_mode & 07777;
        }
        chain.push_back(record);
        if ((belowRoot && path == normalRoot) || path == path.parent_path()) break;
    }
    return chain;
}

std::optional<TrustProblem> trustProblem(const std::vector<PathRecord>& chain, unsigned owner) {
    for (const auto& record : chain) {
        if (!record.exists) return TrustProblem{record.path, missingReason};
        if (record.isSymlink) return TrustProblem{record.path, "a symbolic link"};
        if (record.owner != owner) return TrustProblem{record.path, owner == 0 ? "not owned by root" : "not owned by this user"};
        if (record.mode & (S_IWGRP | S_IWOTH)) return TrustProblem{record.path, "writable by group or others"};
    }
    return std::nullopt;
}

} // namespace orvessa
