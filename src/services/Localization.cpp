#include "Localization.h"

namespace orvessa {

// The language tables are not wired in yet: every lookup shows its English default.
std::string localizedString(const std::string&, const std::string& defaultValue) { return defaultValue; }

} // namespace orvessa
