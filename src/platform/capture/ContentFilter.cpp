#include "ContentFilter.h"

#include <algorithm>

namespace orvessa {

ContentFilter::ContentFilter(DisplayID display, std::vector<RunningApplication> excludingApplications,
                             std::vector<WindowID> exceptingWindows)
    : displayID_(display), excludedApplications_(std::move(excludingApplications)),
      exceptedWindows_(std::move(exceptingWindows)) {
    for (const auto& app : excludedApplications_) {
        if (app.isOwn) excludesOwn_ = true;
        else if (!app.bundleIdentifier.empty()) excludedIDs_.insert(app.bundleIdentifier);
    }
}

bool ContentFilter::needsTitles(const std::string& applicationID) const {
    return std::any_of(liveTitleRules_.begin(), liveTitleRules_.end(),
                       [&](const LiveTitleRule& rule) { return rule.applicationID == applicationID; });
}

bool ContentFilter::leavesOut(const FilteredWindow& window) const {
    const bool applicationExcluded =
        window.isOwn ? excludesOwn_ : (!window.applicationID.empty() && excludedIDs_.contains(window.applicationID));
    const bool excepted =
        std::find(exceptedWindows_.begin(), exceptedWindows_.end(), window.windowID) != exceptedWindows_.end();
    if (applicationExcluded != excepted) return true;
    if (window.isOwn) return false;
    return std::any_of(liveTitleRules_.begin(), liveTitleRules_.end(), [&](const LiveTitleRule& rule) {
        return rule.applicationID == window.applicationID && rule.matches(window.title);
    });
}

} // namespace orvessa
