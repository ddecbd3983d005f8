#include "AppSessionParts.h"

#include "state/AppState.h"

namespace orvessa {

AppSessionParts::AppSessionParts(DesktopWindows& desktop, DisplayList& displays,
                                 WindowIntersectionTracker::Permission permission)
    : FrameOverlayParts(displays), tracker_(desktop, displays, NotificationCenter::defaultCenter(), std::move(permission)), observer_(desktop) {
    observer_.setCurrentRules([this] { return excludeRules_; });
}

void AppSessionParts::bindWindowTracker(AppState& state) {
    tracker_.bind(state);
    // A copy kept current, so that nothing here reads a state that has gone.
    excludeRulesCancellable_ = state.customExcludeRules.subscribe([this](const std::vector<CustomExcludeRule>& rules) {
        excludeRules_.clear();
        for (const auto& rule : rules)
            if (rule.enabled) excludeRules_.push_back(rule);
    });
}

} // namespace orvessa
