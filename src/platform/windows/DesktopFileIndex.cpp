#include "DesktopFileIndex.h"

#include <cstdlib>
#include <fstream>
#include <set>
#include <sstream>

namespace orvessa {
namespace {
constexpr std::uintmax_t maxFileSize = 64 * 1024;

std::string trim(const std::string& s) {
    const auto first = s.find_first_not_of(" \t\r");
    if (first == std::string::npos) return {};
    return s.substr(first, s.find_last_not_of(" \t\r") - first + 1);
}

std::vector<std::filesystem::path> splitPaths(const char* value, const char* fallback) {
    std::vector<std::filesystem::path> out;
    std::stringstream list(value && *value ? value : fallback);
    for (std::string item; std::getline(list, item, ':');)
        if (!item.empty() && item.front() == '/') out.emplace_back(item); // relative entries are ignored
    return out;
}
} // namespace

std::optional<DesktopEntry> parseDesktopEntry(const std::string& id, const std::string& text) {
    std::istringstream lines(text);
    DesktopEntry entry{id, {}, {}};
    bool inGroup = false, isApplication = false, hidden = false;
    for (std::string line; std::getline(lines, line);) {
        line = trim(line);
        if (line.empty() || line.front() == '#') continue;
        if (line.front() == '[') {
            inGroup = line == "[Desktop Entry]";
            continue;
        }
        if (!inGroup) continue;
        const auto equals = line.find('=');
        if (equals == std::string::npos) continue;
        const std::string key = trim(line.substr(0, equals)), value = trim(line.substr(equals + 1));
        if (key == "Name") entry.name = value;
        else if (key == "StartupWMClass") entry.startupWMClass = value;
        else if (key == "Type") isApplication = value == "Application";
        else if (key == "Hidden") hidden = value == "true";
    }
    if (!isApplication || hidden) return std::nullopt;
    return entry;
}

std::vector<std::filesystem::path> DesktopFileIndex::xdgDataDirs() {
    std::vector<std::filesystem::path> dirs;
    const char* dataHome = std::getenv("XDG_DATA_HOME");
    if (dataHome && dataHome[0] == '/') dirs.emplace_back(dataHome);
    else if (const char* home = std::getenv("HOME"); home && home[0] == '/')
        dirs.push_back(std::filesystem::path(home) / ".local/share");
    for (auto& dir : splitPaths(std::getenv("XDG_DATA_DIRS"), "/usr/local/share:/usr/share")) dirs.push_back(std::move(dir));
    return dirs;
}

DesktopFileIndex DesktopFileIndex::scan(const std::vector<std::filesystem::path>& dataDirs) {
    DesktopFileIndex index;
    std::set<std::string> seen; // ids already decided by a more important folder, hidden ones included
    for (const auto& dataDir : dataDirs) {
        const auto applications = dataDir / "applications";
        std::error_code ec;
        if (!std::filesystem::is_directory(applications, ec)) continue;
        std::filesystem::recursive_directory_iterator it(applications, ec), end;
        for (; !ec && it != end; it.increment(ec)) {
            if (it.depth() > 4) it.disable_recursion_pending();
            const auto& path = it->path();
            if (path.extension() != ".desktop" || !it->is_regular_file(ec)) continue;
            std::string id = path.lexically_relative(applications).replace_extension().string();
            for (auto& ch : id)
                if (ch == '/') ch = '-';
            if (!seen.insert(id).second) continue;
            if (it->file_size(ec) > maxFileSize) continue;
            std::ifstream file(path);
            std::stringstream text;
            text << file.rdbuf();
            if (auto entry = parseDesktopEntry(id, text.str())) index.add(std::move(*entry));
        }
    }
    return index;
}

const DesktopEntry* DesktopFileIndex::find(const std::string& id) const {
    auto it = entries_.find(id);
    return it == entries_.end() ? nullptr : &it->second;
}

void DesktopFileIndex::add(DesktopEntry entry) {
    auto id = entry.id;
    entries_.insert_or_assign(std::move(id), std::move(entry));
}

} // namespace orvessa
