#pragma once
// Starting the application when the user logs in: an XDG autostart entry,
// ${XDG_CONFIG_HOME:-~/.config}/autostart/com.tevandel.Orvessa.desktop, that runs this program.
#include <filesystem>
#include <optional>
#include <string>

namespace orvessa {

class LoginItem {
public:
    // The entry of the running program in this user's folder: the real path of /proc/self/exe, or in
    // a per-user installation the link to its current version.
    static LoginItem mainApp();
    // Where that entry lives.
    static std::filesystem::path entryFile();
    // What the entry starts for the program at `program` (a real path).
    static std::filesystem::path programToStart(const std::filesystem::path& program);

    LoginItem(std::filesystem::path file, std::filesystem::path program);

    // Writes the entry (atomically, mode 0644). Empty on success, else what failed.
    std::string registerItem() const;
    // Deletes the entry; an entry that is not there is no failure. Empty on success, else what failed.
    std::string unregisterItem() const;
    // Whether the entry is on disk.
    bool isRegistered() const;

    const std::filesystem::path& file() const { return file_; }

    // The entry's text; nothing when the program's path cannot be written into it (a line break).
    static std::optional<std::string> desktopEntry(const std::filesystem::path& program);
    // The program's path as the value of Exec: quoted when it holds a reserved character, escaped
    // for the command line and again as a desktop-entry string, "%" written "%%".
    static std::optional<std::string> execValue(const std::string& program);

private:
    std::filesystem::path file_;
    std::filesystem::path program_;
};

} // namespace orvessa
