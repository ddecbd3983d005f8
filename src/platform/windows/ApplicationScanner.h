#pragma once
// The installed applications: the XDG desktop entries of the application folders, each under its
// desktop-file id (its path below an applications/ folder with '/' as '-', without ".desktop").
// Desktop files are outside input: they are read through a non-blocking open of regular files of
// at most 64 KiB, only a few keys are taken from them and nothing in them is ever run.
#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace orvessa {

struct DesktopEntry {
    std::string id;
    std::string name;           // Name, unlocalised
    std::string iconName;       // Icon, as written: a theme name or an absolute path
    std::string startupWMClass; // StartupWMClass
    bool noDisplay = false;     // installed but not offered in lists
};

// The keys of a desktop file's [Desktop Entry] group that we read.
struct DesktopFileKeys {
    std::string type, name, icon, startupWMClass;
    std::optional<std::string> tryExec;
    bool hidden = false;
    bool noDisplay = false;
};

// The keys of one file's text; nothing when it is not UTF-8 or has no [Desktop Entry] group.
// Localised keys ("Name[de]") and other groups are ignored; the escapes \s \n \t \r \\ are read.
std::optional<DesktopFileKeys> parseDesktopFile(std::string_view text);

// The installed entries one scan found, immutable once made: every id decided by a file that
// parses as an application, is not hidden and whose TryExec is met, NoDisplay ones included.
class DesktopIndex {
public:
    DesktopIndex() = default;
    // `decided`: every id a file decided, installed or not (hidden, no application, unreadable).
    DesktopIndex(std::map<std::string, DesktopEntry> entries, std::set<std::string> decided);

    const DesktopEntry* find(const std::string& id) const;
    // Every entry, ordered by id.
    const std::map<std::string, DesktopEntry>& entries() const { return entries_; }
    const std::set<std::string>& decided() const { return decided_; }

    // The id a window class names (compared in ASCII lower case): the first id in id order whose
    // StartupWMClass equals it, else an id equal to it, else an id whose last dot-separated part
    // equals it.
    std::optional<std::string> idForWindowClass(const std::string& windowClass) const;

    // This index with the entries of `earlier` whose ids it does not decide itself: what a partial
    // scan knows, without forgetting what it could not read.
    std::shared_ptr<const DesktopIndex> keepingUndecidedFrom(const DesktopIndex& earlier) const;

private:
    void buildLookups();

    std::map<std::string, DesktopEntry> entries_;
    std::set<std::string> decided_;
    std::map<std::string, std::string> byWMClass_, byLowerID_, byLastPart_;
};

struct ApplicationScan {
    std::vector<DesktopEntry> listed; // what lists offer: not NoDisplay, with a Name; in scan order
    std::shared_ptr<const DesktopIndex> index;
    bool complete = false;            // every existing folder (and sub-folder) could be read
};

class ApplicationScanner {
public:
    // Over the folders and search path of the environment as it is when first asked.
    static ApplicationScanner& shared();

    // `folders` most important first; `searchPath` the PATH that TryExec is looked up along.
    ApplicationScanner(std::vector<std::filesystem::path> folders, std::string searchPath);

    // The XDG application folders from the environment `env` gives: XDG_DATA_HOME's (else
    // ~/.local/share's), those of XDG_DATA_DIRS (else /usr/local/share and /usr/share), the
    // user's and the system's flatpak exports, and snap's.
    static std::vector<std::filesystem::path> applicationFolders(const std::function<const char*(const char*)>& env);

    const std::vector<std::filesystem::path>& folders() const { return folders_; }

    // Walks the folders and makes its index the latest (a partial scan keeps the latest's entries
    // of ids it did not decide). Any thread; scans may run at once.
    ApplicationScan scan();
    // The index of the latest scan; the first caller of a scanner that has none scans. Any thread.
    std::shared_ptr<const DesktopIndex> latestIndex();

    static constexpr std::size_t kMaxFileSize = 64 * 1024;
    static constexpr int kMaxDepth = 8;

private:
    void publish(std::uint64_t ticket, const std::shared_ptr<const DesktopIndex>& index, bool complete);

    std::vector<std::filesystem::path> folders_;
    std::vector<std::string> searchPath_;
    std::mutex mutex_;
    std::uint64_t nextTicket_ = 0;      // scans in the order they started
    std::uint64_t publishedTicket_ = 0; // the latest's scan: an older scan that ends later is not published
    std::shared_ptr<const DesktopIndex> latest_;
};

} // namespace orvessa
