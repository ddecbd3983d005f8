#include "AppScanner.h"

#include "platform/windows/ApplicationScanner.h"

#include <QList>
#include <QString>

#include <algorithm>
#include <numeric>

namespace orvessa {
namespace {

AppInfo appInfo(const DesktopEntry& entry) {
    // A name is shown on one line: the line breaks and tabs its escapes may hold become spaces.
    std::string name = entry.name.empty() ? entry.id : entry.name;
    for (char& ch : name)
        if (static_cast<unsigned char>(ch) < 0x20) ch = ' ';
    return AppInfo{entry.id, entry.id, std::move(name), entry.iconName};
}

} // namespace

AppScanner& AppScanner::shared() {
    static AppScanner scanner(ApplicationScanner::shared());
    return scanner;
}

AppScanner::AppScanner(ApplicationScanner& scanner) : scanner_(scanner) {}

AvailableApps AppScanner::scanAvailableApps() const {
    const ApplicationScan scan = scanner_.scan();
    AvailableApps result;
    result.complete = scan.complete;
    result.apps.reserve(scan.listed.size());
    for (const auto& entry : scan.listed) result.apps.push_back(appInfo(entry));
    return result;
}

std::optional<AppInfo> AppScanner::getAppInfo(const std::string& bundleIdentifier, std::map<std::string, AppInfo>& cache,
                                              const std::vector<AppInfo>& availableApps) const {
    if (const auto cached = cache.find(bundleIdentifier); cached != cache.end()) return cached->second;
    const auto listed = std::find_if(availableApps.begin(), availableApps.end(),
                                     [&](const AppInfo& app) { return app.bundleIdentifier == bundleIdentifier; });
    std::optional<AppInfo> found = listed != availableApps.end() ? std::optional(*listed) : installedApp(bundleIdentifier);
    if (found) cache.insert_or_assign(bundleIdentifier, *found);
    return found;
}

std::optional<AppInfo> AppScanner::installedApp(const std::string& bundleIdentifier) const {
    const auto index = scanner_.latestIndex();
    const DesktopEntry* entry = index->find(bundleIdentifier);
    return entry ? std::optional(appInfo(*entry)) : std::nullopt;
}

void sortByDisplayName(std::vector<AppInfo>& apps) {
    // Scalar values, not UTF-16 units: those would put U+1D400 before U+FF21.
    std::vector<QList<uint>> keys;
    keys.reserve(apps.size());
    for (const auto& app : apps)
        keys.push_back(QString::fromStdString(app.displayName).normalized(QString::NormalizationForm_C).toUcs4());
    std::vector<std::size_t> order(apps.size());
    std::iota(order.begin(), order.end(), std::size_t(0));
    std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) {
        return std::lexicographical_compare(keys[a].begin(), keys[a].end(), keys[b].begin(), keys[b].end());
    });
    std::vector<AppInfo> sorted;
    sorted.reserve(apps.size());
    for (std::size_t i : order) sorted.push_back(std::move(apps[i]));
    apps = std::move(sorted);
}

} // namespace orvessa
