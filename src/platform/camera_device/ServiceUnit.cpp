#include "ServiceUnit.h"

namespace orvessa {

std::string quoteExecArgument(const std::string& text) {
    std::string quoted = "\"";
    for (const char c : text) {
        if (c == '\\' || c == '"') quoted += '\\';
        else if (c == '%' || c == '$') quoted += c; // "%%" and "$$" stand for one character
        quoted += c;
    }
    return quoted + '"';
}

std::optional<std::string> cameraServiceUnit(const std::filesystem::path& program) {
    const std::string path = program.string();
    if (!program.is_absolute()) return std::nullopt;
    for (const unsigned char c : path)
        if (c < 0x20 || c == 0x7F) return std::nullopt;
    return "[Unit]\n"
           "Description=Orvessa Camera\n"
           "[Service]\n"
           "ExecStart=" + quoteExecArgument(path) + "\n"
           "Restart=on-failure\n"
           "RestartSec=2\n"
           "NoNewPrivileges=yes\n"
           "LockPersonality=yes\n"
           "RestrictRealtime=yes\n"
           "RestrictAddressFamilies=AF_INET AF_UNIX AF_NETLINK\n"
           "SystemCallArchitectures=native\n"
           "SystemCallFilter=@system-service\n"
           "MemoryMax=1G\n"
           "[Install]\n"
           "WantedBy=default.target\n";
}

} // namespace orvessa
