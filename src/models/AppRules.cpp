#include "AppRules.h"

#include <QString>

namespace orvessa {

bool titleMatches(const std::string& title, const std::string& pattern, bool isCaseSensitive) {
    if (isCaseSensitive) return title.find(pattern) != std::string::npos;
    // Unicode default lower-casing, independent of the locale.
    const QString lowerTitle = QString::fromStdString(title).toLower();
    return lowerTitle.contains(QString::fromStdString(pattern).toLower());
}

} // namespace orvessa
