#pragma once
// The installed applications' desktop entries by desktop-file id (the path below an applications/
// folder with '/' as '-', without ".desktop"), read from XDG_DATA_HOME and XDG_DATA_DIRS; the first
// folder holding an id wins. It stands in for the application scanner's index until that exists.
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace orvessa {

struct DesktopEntry {
    std::string id;
    std::string name;            // Name, unlocalised
    std::string startupWMClass;  // StartupWMClass
};

class DesktopFileIndex {
public:
    DesktopFileIndex() = default;
    // Reads the applications/ folders of `dataDirs`, most important first.
    static DesktopFileIndex scan(const std::vector<std::filesystem::path>& dataDirs);
    // XDG_DATA_HOME (default ~/.local/share), then XDG_DATA_DIRS (default /usr/local/share:/usr/share).
    static std::vector<std::filesystem::path> xdgDataDirs();

    const DesktopEntry* find(const std::string& id) const;
    // Every entry, ordered by id.
    const std::map<std::string, DesktopEntry>& entries() const { return entries_; }
    void add(DesktopEntry entry);

private:
    std::map<std::string, DesktopEntry> entries_;
};

// The [Desktop Entry] group of one file's text; nothing for a file that is hidden or no application.
std::optional<DesktopEntry> parseDesktopEntry(const std::string& id, const std::string& text);

} // namespace orvessa
