#include "ApplicationScanner.h"

#include "XProperties.h"

#include "platform/foundation/SmallFile.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdlib>

namespace orvessa {
namespace {

constexpr std::string_view kDesktopSuffix = ".desktop";

bool isValidUtf8(std::string_view text) { return validUtf8(std::string(text)) == text; }

std::string_view trim(std::string_view s) {
    const auto first = s.find_first_not_of(" \t\r");
    if (first == std::string_view::npos) return {};
    return s.substr(first, s.find_last_not_of(" \t\r") - first + 1);
}

std::string unescape(std::string_view value) {
    std::string out;
    out.reserve(value.size());
    for (std::size_t i = 0; i < value.size(); ++i) {
        if (value[i] != '\\' || i + 1 == value.size()) {
            out += value[i];
            continue;
        }
        switch (value[i + 1]) {
        case 's': out += ' '; break;
        case 'n': out += '\n'; break;
        case 't': out += '\t'; break;
        case 'r': out += '\r'; break;
        case '\\': out += '\\'; break;
        default: out.append(value.substr(i, 2)); break; // not ours to read (lists use "\;")
        }
        ++i;
    }
    return out;
}

std::string lower(std::string s) {
    std::transform(s.begin(), s.end(), s.begin(), [](unsigned char ch) { return static_cast<char>(std::tolower(ch)); });
    return s;
}

std::string lastDotPart(const std::string& id) {
    const auto dot = id.rfind('.');
    return dot == std::string::npos ? id : id.substr(dot + 1);
}

bool isExecutableFile(const std::string& path) {
    struct stat info {};
    return ::stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode) && ::access(path.c_str(), X_OK) == 0;
}

// TryExec names an executable by its absolute path or along the search path.
bool tryExecIsMet(const std::string& program, const std::vector<std::string>& searchPath) {
    if (program.empty()) return false;
    if (program.front() == '/') return isExecutableFile(program);
    if (program.find('/') != std::string::npos) return false;
    return std::any_of(searchPath.begin(), searchPath.end(),
                       [&](const std::string& folder) { return isExecutableFile(folder + "/" + program); });
}

std::vector<std::string> splitAbsolute(std::string_view list) {
    std::vector<std::string> out;
    while (!list.empty()) {
        const auto colon = list.find(':');
        const std::string_view item = list.substr(0, colon);
        if (!item.empty() && item.front() == '/') out.emplace_back(item);
        if (colon == std::string_view::npos) break;
        list.remove_prefix(colon + 1);
    }
    return out;
}

// One walk over the folders: the first regular file for an id decides it.
class Walk {
public:
    explicit Walk(const std::vector<std::string>& searchPath) : searchPath_(searchPath) {}

    void topFolder(const std::filesystem::path& folder) {
        char* resolved = ::realpath(folder.c_str(), nullptr);
        if (!resolved) {
            // Missing is no loss; a folder that is there but cannot be reached (a symlink loop,
            // no access) leaves the scan partial.
            if (errno != ENOENT && errno != ENOTDIR) complete = false;
            return;
        }
        const std::string canonical(resolved);
        std::free(resolved);
        if (!seenFolders_.insert(canonical).second) return;
        const int fd = ::open(canonical.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC | O_NONBLOCK);
        if (fd < 0) {
            if (errno != ENOENT && errno != ENOTDIR) complete = false;
            return;
        }
        walkFolder(fd, {}, 0);
    }

    std::map<std::string, DesktopEntry> entries;
    std::set<std::string> decided;
    std::vector<std::string> order; // installed ids in scan order
    bool complete = true;

private:
    // Takes `fd`. Names in byte order, so that a scan's order does not depend on the file system.
    void walkFolder(int fd, const std::string& idPrefix, int depth) {
        DIR* dir = ::fdopendir(fd);
        if (!dir) {
            ::close(fd);
            complete = false;
            return;
        }
        std::vector<std::pair<std::string, unsigned char>> names;
        while (true) {
            errno = 0;
            const dirent* item = ::readdir(dir);
            if (!item) {
                if (errno != 0) complete = false;
                break;
            }
            // Hidden names (and "." and "..") are skipped; names that are not UTF-8 cannot make
            // ids, which go into the settings.
            if (item->d_name[0] == '.' || !isValidUtf8(item->d_name)) continue;
            names.emplace_back(item->d_name, item->d_type);
        }
        std::sort(names.begin(), names.end());
        const int folder = ::dirfd(dir);
        for (auto& [name, type] : names) {
            if (type == DT_UNKNOWN) {
                struct stat info {};
                if (::fstatat(folder, name.c_str(), &info, AT_SYMLINK_NOFOLLOW) != 0) continue;
                type = S_ISDIR(info.st_mode) ? DT_DIR : S_ISREG(info.st_mode) ? DT_REG : S_ISLNK(info.st_mode) ? DT_LNK : DT_FIFO;
            }
            if (type == DT_DIR) {
                if (depth >= ApplicationScanner::kMaxDepth) continue;
                // Not through a symlink: a folder's links are not followed.
                const int sub = ::openat(folder, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK);
                if (sub < 0) {
                    if (errno != ENOENT) complete = false;
                    continue;
                }
                walkFolder(sub, idPrefix + name + "-", depth + 1);
            } else if ((type == DT_REG || type == DT_LNK) && name.size() > kDesktopSuffix.size() &&
                       name.ends_with(kDesktopSuffix)) {
                readFile(folder, name, idPrefix + name.substr(0, name.size() - kDesktopSuffix.size()));
            }
        }
        ::closedir(dir);
    }

    void readFile(int folder, const std::string& name, const std::string& id) {
        if (decided.contains(id)) return;
        // A link is followed to what it names; only a regular file decides its id.
        const SmallFile file = SmallFile::read(folder, name.c_str(), ApplicationScanner::kMaxFileSize);
        if (file.status == SmallFile::Status::cannotOpen || file.status == SmallFile::Status::notRegular) return;
        decided.insert(id);
        if (file.status != SmallFile::Status::read) return;
        const auto keys = parseDesktopFile(file.bytes);
        if (!keys || keys->type != "Application" || keys->hidden) return;
        if (keys->tryExec && !tryExecIsMet(*keys->tryExec, searchPath_)) return;
        entries.emplace(id, DesktopEntry{id, keys->name, keys->icon, keys->startupWMClass, keys->noDisplay});
        order.push_back(id);
    }

    const std::vector<std::string>& searchPath_;
    std::set<std::string> seenFolders_;
};

} // namespace

std::optional<DesktopFileKeys> parseDesktopFile(std::string_view text) {
    if (!isValidUtf8(text)) return std::nullopt;
    DesktopFileKeys keys;
    bool sawGroup = false, inGroup = false;
    std::set<std::string_view> seen; // a key's first value counts
    while (!text.empty()) {
        const auto end = text.find('\n');
        const std::string_view line = trim(text.substr(0, end));
        text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
        if (line.empty() || line.front() == '#') continue;
        if (line.front() == '[') {
            inGroup = line == "[Desktop Entry]";
            sawGroup = sawGroup || inGroup;
            continue;
        }
        const auto equals = line.find('=');
        if (!inGroup || equals == std::string_view::npos) continue;
        const std::string_view key = trim(line.substr(0, equals)), value = trim(line.substr(equals + 1));
        if (key.find('[') != std::string_view::npos || !seen.insert(key).second) continue;
        if (key == "Type") keys.type = unescape(value);
        else if (key == "Name") keys.name = unescape(value);
        else if (key == "Icon") keys.icon = unescape(value);
        else if (key == "TryExec") keys.tryExec = unescape(value);
        else if (key == "StartupWMClass") keys.startupWMClass = unescape(value);
        else if (key == "Hidden") keys.hidden = value == "true";
        else if (key == "NoDisplay") keys.noDisplay = value == "true";
    }
    if (!sawGroup) return std::nullopt;
    return keys;
}

DesktopIndex::DesktopIndex(std::map<std::string, DesktopEntry> entries, std::set<std::string> decided)
    : entries_(std::move(entries)), decided_(std::move(decided)) {
    buildLookups();
}

void DesktopIndex::buildLookups() {
    // In id order, the first id for each key stays.
    for (const auto& [id, entry] : entries_) {
        if (!entry.startupWMClass.empty()) byWMClass_.emplace(lower(entry.startupWMClass), id);
        byLowerID_.emplace(lower(id), id);
        byLastPart_.emplace(lower(lastDotPart(id)), id);
    }
}

const DesktopEntry* DesktopIndex::find(const std::string& id) const {
    const auto it = entries_.find(id);
    return it == entries_.end() ? nullptr : &it->second;
}

std::optional<std::string> DesktopIndex::idForWindowClass(const std::string& windowClass) const {
    if (windowClass.empty()) return std::nullopt;
    const std::string wanted = lower(windowClass);
    for (const auto* table : {&byWMClass_, &byLowerID_, &byLastPart_})
        if (const auto it = table->find(wanted); it != table->end()) return it->second;
    return std::nullopt;
}

std::shared_ptr<const DesktopIndex> DesktopIndex::keepingUndecidedFrom(const DesktopIndex& earlier) const {
    auto entries = entries_;
    auto decided = decided_;
    for (const auto& [id, entry] : earlier.entries_)
        if (!decided_.contains(id)) entries.emplace(id, entry);
    decided.insert(earlier.decided_.begin(), earlier.decided_.end());
    return std::make_shared<const DesktopIndex>(std::move(entries), std::move(decided));
}

ApplicationScanner& ApplicationScanner::shared() {
    static ApplicationScanner scanner(applicationFolders([](const char* name) { return std::getenv(name); }), [] {
        const char* path = std::getenv("PATH");
        return std::string(path && *path ? path : "/usr/local/bin:/usr/bin:/bin");
    }());
    return scanner;
}

ApplicationScanner::ApplicationScanner(std::vector<std::filesystem::path> folders, std::string searchPath)
    : folders_(std::move(folders)), searchPath_(splitAbsolute(searchPath)) {}

std::vector<std::filesystem::path> ApplicationScanner::applicationFolders(
    const std::function<const char*(const char*)>& env) {
    std::vector<std::filesystem::path> folders;
    const char* homeValue = env("HOME");
    const std::filesystem::path home = homeValue && homeValue[0] == '/' ? homeValue : "";
    const char* dataHome = env("XDG_DATA_HOME");
    if (dataHome && dataHome[0] == '/') folders.push_back(std::filesystem::path(dataHome) / "applications");
    else if (!home.empty()) folders.push_back(home / ".local/share/applications");
    const char* dataDirs = env("XDG_DATA_DIRS");
    for (const auto& dir : splitAbsolute(dataDirs && *dataDirs ? dataDirs : "/usr/local/share:/usr/share"))
        folders.push_back(std::filesystem::path(dir) / "applications");
    if (!home.empty()) folders.push_back(home / ".local/share/flatpak/exports/share/applications");
    folders.emplace_back("/var/lib/flatpak/exports/share/applications");
    folders.emplace_back("/var/lib/snapd/desktop/applications");
    return folders;
}

ApplicationScan ApplicationScanner::scan() {
    std::uint64_t ticket;
    {
        std::lock_guard lock(mutex_);
        ticket = ++nextTicket_;
    }
    Walk walk(searchPath_);
    for (const auto& folder : folders_) walk.topFolder(folder);
    ApplicationScan result;
    result.complete = walk.complete;
    for (const auto& id : walk.order) {
        const DesktopEntry& entry = walk.entries.at(id);
        if (!entry.noDisplay && !entry.name.empty()) result.listed.push_back(entry);
    }
    result.index = std::make_shared<const DesktopIndex>(std::move(walk.entries), std::move(walk.decided));
    publish(ticket, result.index, result.complete);
    return result;
}

void ApplicationScanner::publish(std::uint64_t ticket, const std::shared_ptr<const DesktopIndex>& index, bool complete) {
    std::lock_guard lock(mutex_);
    if (ticket < publishedTicket_) return;
    publishedTicket_ = ticket;
    latest_ = complete || !latest_ ? index : index->keepingUndecidedFrom(*latest_);
}

std::shared_ptr<const DesktopIndex> ApplicationScanner::latestIndex() {
    {
        std::lock_guard lock(mutex_);
        if (latest_) return latest_;
    }
    scan();
    std::lock_guard lock(mutex_);
    return latest_;
}

} // namespace orvessa
