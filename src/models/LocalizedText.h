#pragma once
// The string tables' texts as Qt strings, for the widgets that show them.
#include "Localization.h"

#include <QString>

namespace orvessa {

// The text of `key` in the interface language, `english` when the table has none.
inline QString localizedText(const char* key, const char* english) { return QString::fromStdString(localizedString(key, english)); }

} // namespace orvessa
