#pragma once
// Desktop entries written by tests: a file with its folders, and the text of an application entry.
#include <filesystem>
#include <fstream>
#include <string>

namespace orvessa::test {

inline void writeFile(const std::filesystem::path& path, const std::string& text) {
    std::filesystem::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << text;
}

// "[Desktop Entry]" of an application named `name`, with `extra` lines after its keys.
inline std::string desktopEntry(const std::string& name, const std::string& extra = "") {
    return "[Desktop Entry]\nType=Application\nName=" + name + "\nExec=true\n" + extra;
}

} // namespace orvessa::test
