#pragma once
// Every text the user sees is fetched by key, with the English text as default, in the interface
// language chosen in the application.
#include <string>

namespace orvessa {

std::string localizedString(const std::string& key, const std::string& defaultValue);

} // namespace orvessa
