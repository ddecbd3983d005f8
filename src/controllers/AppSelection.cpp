#include "AppSelection.h"

#include "SessionActions.h"

#include "services/apps/AppScanner.h"
#include "state/AppState.h"

#include <QString>

#include <algorithm>
#include <set>

namespace orvessa {

AppSelection::AppSelection(AppState& appState, SessionActions& session, AppListKind kind)
    : appState_(appState), session_(session), kind_(kind) {}

// Runs `body` with the application list and the rule list of this selection's kind.
template <class Body>
decltype(auto) AppSelection::withLists(Body&& body) const {
    if (kind_ == AppListKind::blurred) return body(appState_.blurredApps, appState_.customBlurRules);
    return body(appState_.excludedApps, appState_.customExcludeRules);
}

void AppSelection::changed() {
    appState_.saveSettings();
    if (kind_ == AppListKind::excluded) session_.updateExcludedAppsFilter();
}

std::vector<std::string> AppSelection::identifiers() const {
    return withLists([](auto& apps, auto&) {
        std::vector<std::string> out;
        for (const auto& app : apps.get()) out.push_back(app.identifier);
        return out;
    });
}

std::optional<bool> AppSelection::isEnabled(const std::string& identifier) const {
    return withLists([&](auto& apps, auto&) -> std::optional<bool> {
        for (const auto& app : apps.get())
            if (app.identifier == identifier) return app.enabled;
        return std::nullopt;
    });
}

bool AppSelection::isSelected(const std::string& identifier) const { return isEnabled(identifier).has_value(); }

void AppSelection::toggleSelection(const std::string& identifier) {
    withLists([&](auto& apps, auto&) {
        auto list = apps.get();
        using Record = typename decltype(list)::value_type;
        const auto first = std::find_if(list.begin(), list.end(), [&](const auto& app) { return app.identifier == identifier; });
        if (first == list.end()) list.push_back(Record(identifier, true));
        else list.erase(first);
        apps = std::move(list);
    });
    changed();
}

void AppSelection::removeApp(const std::string& identifier) {
    withLists([&](auto& apps, auto& rules) {
        auto list = apps.get();
        std::erase_if(list, [&](const auto& app) { return app.identifier == identifier; });
        apps = std::move(list);
        auto ruleList = rules.get();
        std::erase_if(ruleList, [&](const auto& rule) { return rule.appBundleIdentifier == identifier; });
        rules = std::move(ruleList);
    });
    changed();
}

bool AppSelection::removeDeinstalledApps(const AvailableApps& available,
                                         const std::function<bool(const std::string&)>& isInstalled) {
    // An empty or partial scan cannot tell that an application is gone.
    if (!available.complete || available.apps.empty()) return false;
    std::set<std::string> listed;
    for (const auto& app : available.apps) listed.insert(app.bundleIdentifier);
    const bool dropped = withLists([&](auto& apps, auto&) {
        std::set<std::string> gone;
        for (const auto& app : apps.get())
            if (!listed.contains(app.identifier) && !gone.contains(app.identifier) && !isInstalled(app.identifier))
                gone.insert(app.identifier);
        if (gone.empty()) return false;
        auto list = apps.get();
        std::erase_if(list, [&](const auto& app) { return gone.contains(app.identifier); });
        apps = std::move(list);
        return true;
    });
    // The rules of a dropped application stay; no exclusion refresh follows a pruning.
    if (dropped) appState_.saveSettings();
    return dropped;
}

void AppSelection::toggleEnabled(const std::string& identifier) {
    const bool found = withLists([&](auto& apps, auto& rules) {
        auto list = apps.get();
        const auto first = std::find_if(list.begin(), list.end(), [&](const auto& app) { return app.identifier == identifier; });
        if (first == list.end()) return false;
        first->enabled = !first->enabled;
        const bool enabled = first->enabled;
        apps = std::move(list);
        auto ruleList = rules.get();
        for (auto& rule : ruleList)
            if (rule.appBundleIdentifier == identifier) rule.enabled = enabled;
        rules = std::move(ruleList);
        return true;
    });
    if (found) changed();
}

std::vector<AppSelection::Rule> AppSelection::rules(const std::string& identifier) const {
    return withLists([&](auto&, auto& rules) {
        std::vector<Rule> out;
        for (const auto& rule : rules.get())
            if (rule.appBundleIdentifier == identifier) out.push_back(Rule{rule.id, rule.titlePattern, rule.enabled});
        return out;
    });
}

bool AppSelection::addRule(const std::string& identifier, const std::string& text) {
    const std::string pattern = trimmed(text);
    if (pattern.empty()) return false;
    withLists([&](auto&, auto& rules) {
        auto list = rules.get();
        using RuleRecord = typename decltype(list)::value_type;
        // Enabled even while the application is switched off; its switch brings it in line.
        list.push_back(RuleRecord{Uuid::random(), identifier, pattern, false, true});
        rules = std::move(list);
    });
    changed();
    return true;
}

void AppSelection::removeRule(const Uuid& id) {
    withLists([&](auto&, auto& rules) {
        auto list = rules.get();
        std::erase_if(list, [&](const auto& rule) { return rule.id == id; });
        rules = std::move(list);
    });
    changed();
}

std::string AppSelection::trimmed(const std::string& text) {
    return QString::fromStdString(text).trimmed().toStdString();
}

} // namespace orvessa
