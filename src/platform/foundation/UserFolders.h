#pragma once
// The folders of this user that the XDG base-directory rules name.
#include <filesystem>

namespace orvessa {

// ${XDG_CONFIG_HOME}, else ~/.config. A relative XDG_CONFIG_HOME is ignored, as the rules say; a
// missing or relative HOME falls back to the password database's home, then to /tmp.
std::filesystem::path userConfigHome();
// ${XDG_CACHE_HOME}, else ~/.cache, by the same rules.
std::filesystem::path userCacheHome();

} // namespace orvessa
