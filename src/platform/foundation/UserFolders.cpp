#include "UserFolders.h"

#include <cstdlib>
#include <pwd.h>
#include <unistd.h>

namespace orvessa {

namespace {

std::filesystem::path baseFolder(const char* variable, const char* fallbackInHome) {
    const char* value = std::getenv(variable);
    if (value && value[0] == '/') return value;
    const char* home = std::getenv("HOME");
    if (!home || home[0] != '/') {
        const passwd* entry = getpwuid(getuid());
        home = entry && entry->pw_dir ? entry->pw_dir : "/tmp";
    }
    return std::filesystem::path(home) / fallbackInHome;
}

} // namespace

std::filesystem::path userConfigHome() { return baseFolder("XDG_CONFIG_HOME", ".config"); }

std::filesystem::path userCacheHome() { return baseFolder("XDG_CACHE_HOME", ".cache"); }

} // namespace orvessa
