#include "UpdateArchive.h"

#include <archive.h>
#include <archive_entry.h>

#include <fcntl.h>
#include <sched.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <cstdint>
#include <memory>
#include <optional>
#include <system_error>
#include <thread>
#include <vector>

namespace orvessa::UpdateArchive {
namespace {

constexpr std::int64_t maxTotalBytes = std::int64_t(4) << 30;
constexpr int maxEntries = 100000;

// The components of a relative member name ("./" and empty components left out); nothing when it
// is absolute or holds "..".
std::optional<std::vector<std::string>> memberComponents(const std::string& name) {
    if (name.empty() || name.front() == '/') return std::nullopt;
    std::vector<std::string> parts;
    std::size_t start = 0;
    while (start <= name.size()) {
        std::size_t slash = name.find('/', start);
        if (slash == std::string::npos) slash = name.size();
        const std::string part = name.substr(start, slash - start);
        if (part == "..") return std::nullopt;
        if (!part.empty() && part != ".") parts.push_back(part);
        start = slash + 1;
    }
    if (parts.empty() || parts.front() != topFolder) return std::nullopt;
    return parts;
}

// Whether a link at `member` (its components) with `target` stays inside the top folder, read as
// names only. The top folder itself must be a folder, never a link. Links that lead through other
// links are checked on disk once everything is unpacked.
bool targetStaysInside(const std::vector<std::string>& member, const std::string& target) {
    if (member.size() < 2 || target.empty() || target.front() == '/') return false;
    std::vector<std::string> at(member.begin(), member.end() - 1);
    std::size_t start = 0;
    while (start <= target.size()) {
        std::size_t slash = target.find('/', start);
        if (slash == std::string::npos) slash = target.size();
        const std::string part = target.substr(start, slash - start);
        if (part == "..") {
            // Up from the top folder is outside.
            if (at.size() <= 1) return false;
            at.pop_back();
        } else if (!part.empty() && part != ".") {
            at.push_back(part);
        }
        start = slash + 1;
    }
    return true;
}

// After unpacking: every link, followed on disk, ends inside the top folder.
std::string checkLinksOnDisk(const std::filesystem::path& top) {
    std::error_code ec;
    const std::filesystem::path base = std::filesystem::canonical(top, ec);
    if (ec) return "the archive holds no " + std::string(topFolder) + " folder";
    for (auto it = std::filesystem::recursive_directory_iterator(top, ec); !ec && it != std::filesystem::recursive_directory_iterator();
         it.increment(ec)) {
        if (!it->is_symlink(ec)) continue;
        const std::filesystem::path resolved = std::filesystem::weakly_canonical(it->path(), ec);
        if (ec) return it->path().string() + ": " + ec.message();
        const auto [end, unused] = std::mismatch(base.begin(), base.end(), resolved.begin(), resolved.end());
        (void)unused;
        if (end != base.end()) return "the link " + it->path().lexically_relative(top.parent_path()).string() + " leads outside";
    }
    if (ec) return ec.message();
    return {};
}

std::unique_ptr<archive, decltype(&archive_read_free)> openReader() {
    std::unique_ptr<archive, decltype(&archive_read_free)> in(archive_read_new(), &archive_read_free);
    if (in) {
        archive_read_support_filter_gzip(in.get());
        archive_read_support_format_tar(in.get());
    }
    return in;
}

// Unpacks with member names relative to the working folder, which the caller has made
// `destination`, or with absolute names under `destination` when `relative` is false.
Extraction unpack(int fd, const std::filesystem::path& destination, bool relative, std::uint64_t room) {
    std::unique_ptr<archive, decltype(&archive_read_free)> in = openReader();
    std::unique_ptr<archive, decltype(&archive_write_free)> out(archive_write_disk_new(), &archive_write_free);
    if (!in || !out) return {"out of memory"};
    archive_write_disk_set_options(out.get(), ARCHIVE_EXTRACT_PERM | ARCHIVE_EXTRACT_SECURE_NODOTDOT |
                                                  ARCHIVE_EXTRACT_SECURE_SYMLINKS | ARCHIVE_EXTRACT_UNLINK |
                                                  (relative ? ARCHIVE_EXTRACT_SECURE_NOABSOLUTEPATHS : 0));
    if (archive_read_open_fd(in.get(), fd, 1 << 16) != ARCHIVE_OK)
        return {std::string("not a release archive: ") + archive_error_string(in.get())};
    // What the disk did not take: a full disk (or quota) is told apart, as it says nothing against
    // the archive.
    auto notWritten = [&out](const std::string& what, int error) {
        Extraction failed;
        failed.diskFull = error == ENOSPC || error == EDQUOT;
        const char* why = failed.diskFull ? std::strerror(error) : archive_error_string(out.get());
        failed.problem = what + ": " + (why ? why : "write failed");
        return failed;
    };

    std::int64_t total = 0;
    std::uint64_t written = 0;
    int entries = 0;
    std::vector<char> buffer(1 << 16);
    for (;;) {
        archive_entry* entry = nullptr;
        const int status = archive_read_next_header(in.get(), &entry);
        if (status == ARCHIVE_EOF) break;
        if (status != ARCHIVE_OK) {
            const char* why = archive_error_string(in.get());
            return {std::string("damaged archive: ") + (why ? why : "unreadable header")};
        }
        if (++entries > maxEntries) return {"the archive holds too many members"};
        const char* rawName = archive_entry_pathname(entry);
        const std::string name = rawName ? rawName : "";
        const auto components = memberComponents(name);
        if (!components) return {"the member \"" + name + "\" lies outside " + topFolder + "/"};
        if (archive_entry_hardlink(entry)) return {"the member \"" + name + "\" is a hard link"};
        const mode_t type = archive_entry_filetype(entry);
        if (type == AE_IFLNK) {
            const char* target = archive_entry_symlink(entry);
            if (!target || !targetStaysInside(*components, target))
                return {"the link \"" + name + "\" leads outside " + topFolder + "/"};
        } else if (components->size() == 1 && type != AE_IFDIR) {
            return {"the member \"" + name + "\" is not a folder"};
        } else if (type == AE_IFREG) {
            total += std::max<std::int64_t>(0, archive_entry_size(entry));
            if (total > maxTotalBytes) return {"the archive unpacks to more than 4 GiB"};
            archive_entry_set_perm(entry, (archive_entry_perm(entry) & 0111) ? 0755 : 0644);
        } else if (type == AE_IFDIR) {
            archive_entry_set_perm(entry, 0755);
        } else {
            return {"the member \"" + name + "\" is not a file, folder or link"};
        }
        std::filesystem::path target = relative ? std::filesystem::path() : destination;
        for (const std::string& part : *components) target /= part;
        archive_entry_set_pathname(entry, target.c_str());
        if (archive_write_header(out.get(), entry) != ARCHIVE_OK)
            return notWritten("cannot unpack \"" + name + "\"", archive_errno(out.get()));
        if (type == AE_IFREG) {
            for (;;) {
                const la_ssize_t count = archive_read_data(in.get(), buffer.data(), buffer.size());
                if (count == 0) break;
                if (count < 0) return {std::string("damaged archive: ") + archive_error_string(in.get())};
                if (std::uint64_t(count) > room - written) return notWritten("cannot write \"" + name + "\"", ENOSPC);
                if (archive_write_data(out.get(), buffer.data(), std::size_t(count)) != count)
                    return notWritten("cannot write \"" + name + "\"", archive_errno(out.get()));
                written += std::uint64_t(count);
            }
        }
        if (archive_write_finish_entry(out.get()) != ARCHIVE_OK)
            return notWritten("cannot unpack \"" + name + "\"", archive_errno(out.get()));
    }
    if (archive_write_close(out.get()) != ARCHIVE_OK) return notWritten("cannot unpack", archive_errno(out.get()));
    return {};
}

} // namespace

Extraction extract(int fd, const std::filesystem::path& destination, std::uint64_t room) {
    // The archive library refuses absolute member names only when they are relative to the working
    // folder. That folder belongs to the whole process, so the unpacking runs on a thread of its
    // own that stops sharing it first; where the system forbids that, the names are absolute and
    // our own check of each name is the only guard against absolute names.
    Extraction result;
    std::thread worker([&] {
        const int folder = ::open(destination.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (folder < 0) {
            result.problem = destination.string() + ": " + std::strerror(errno);
            return;
        }
        const bool relative = ::unshare(CLONE_FS) == 0 && ::fchdir(folder) == 0;
        ::close(folder);
        result = unpack(fd, destination, relative, room);
    });
    worker.join();
    if (!result.problem.empty()) return result;
    return {checkLinksOnDisk(destination / topFolder)};
}

std::optional<std::uint64_t> roomNeeded(int fd, const std::filesystem::path& destination) {
    struct statvfs disk {};
    const std::uint64_t block = ::statvfs(destination.c_str(), &disk) == 0 && disk.f_frsize > 0 ? disk.f_frsize : 4096;
    std::unique_ptr<archive, decltype(&archive_read_free)> in = openReader();
    if (!in || ::lseek(fd, 0, SEEK_SET) != 0 || archive_read_open_fd(in.get(), fd, 1 << 16) != ARCHIVE_OK) return std::nullopt;
    std::uint64_t room = 0;
    for (;;) {
        archive_entry* entry = nullptr;
        const int status = archive_read_next_header(in.get(), &entry);
        if (status == ARCHIVE_EOF) return room;
        if (status != ARCHIVE_OK) return std::nullopt;
        const bool file = archive_entry_filetype(entry) == AE_IFREG;
        const std::uint64_t size = file ? std::uint64_t(std::max<la_int64_t>(0, archive_entry_size(entry))) : 0;
        room += std::max<std::uint64_t>(1, (size + block - 1) / block) * block;
    }
}

} // namespace orvessa::UpdateArchive
