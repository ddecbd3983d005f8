#include "LoginItem.h"

#include "InstallLayout.h"
#include "platform/foundation/AtomicFile.h"
#include "platform/foundation/UserFolders.h"

#include <cerrno>
#include <cstring>
#include <string_view>
#include <system_error>
#include <unistd.h>

namespace orvessa {
namespace {
constexpr const char* entryName = "com.tevandel.Orvessa.desktop";
constexpr unsigned entryMode = 0644;
// Characters that make the desktop's command-line parser need quotes.
constexpr std::string_view reservedCharacters = " \t\n\"'\\<>~|&;$*?#()`";
} // namespace

LoginItem LoginItem::mainApp() { return LoginItem(entryFile(), programToStart(runningProgramPath())); }

std::filesystem::path LoginItem::entryFile() { return userConfigHome() / "autostart" / entryName; }

std::filesystem::path LoginItem::programToStart(const std::filesystem::path& program) {
    // An update replaces the version folder the program runs from; the link stays.
    if (auto layout = InstallLayout::of(program)) return layout->launcher();
    return program;
}

LoginItem::LoginItem(std::filesystem::path file, std::filesystem::path program)
    : file_(std::move(file)), program_(std::move(program)) {}

std::optional<std::string> LoginItem::execValue(const std::string& program) {
    if (program.find_first_of("\n\r") != std::string::npos) return std::nullopt;
    const bool quoted = program.find_first_of(reservedCharacters) != std::string::npos;
    // First the command line: inside double quotes, " ` $ \ take a backslash.
    std::string command;
    for (const char c : program) {
        if (quoted && (c == '"' || c == '`' || c == '$' || c == '\\')) command += '\\';
        command += c;
    }
    if (quoted) command = '"' + command + '"';
    // Then the desktop-entry string, where a backslash starts an escape; "%" starts a field code.
    std::string value;
    for (const char c : command) {
        if (c == '\\' || c == '%') value += c;
        value += c;
    }
    return value;
}

std::optional<std::string> LoginItem::desktopEntry(const std::filesystem::path& program) {
    auto exec = execValue(program.string());
    if (!exec) return std::nullopt;
    return "[Desktop Entry]\n"
           "Type=Application\n"
           "Name=Orvessa\n"
           "Exec=" + *exec + "\n"
           "X-GNOME-Autostart-enabled=true\n";
}

std::string LoginItem::registerItem() const {
    if (program_.empty() || !program_.is_absolute()) return "the program's own path is unknown";
    auto entry = desktopEntry(program_);
    if (!entry) return std::strerror(EINVAL) + std::string(" (the program's path holds a line break)");
    std::error_code ec;
    std::filesystem::create_directories(file_.parent_path(), ec);
    if (ec) return ec.message();
    return AtomicFile::write(file_, *entry, entryMode);
}

std::string LoginItem::unregisterItem() const {
    if (::unlink(file_.c_str()) == 0 || errno == ENOENT) return {};
    return std::strerror(errno);
}

bool LoginItem::isRegistered() const {
    std::error_code ec;
    return std::filesystem::exists(file_, ec);
}

} // namespace orvessa
