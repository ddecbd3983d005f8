#pragma once
// What the application lists of the settings do to the state: the applications chosen for
// blurring or for exclusion (ticked in the picker, switched, removed, pruned once uninstalled) and
// their window-title rules. One implementation for both lists; every change ends with the state's
// debounced save, and on the excluded side also with the exclusion refresh. Main thread.
#include "models/Uuid.h"

#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace orvessa {

class AppState;
class SessionActions;
struct AvailableApps;

enum class AppListKind { blurred, excluded };

class AppSelection {
public:
    struct Rule {
        Uuid id;
        std::string titlePattern;
        bool enabled = true;
    };

    AppSelection(AppState& appState, SessionActions& session, AppListKind kind);

    AppListKind kind() const { return kind_; }

    // The identifiers of the list's records, in list order (disabled ones included).
    std::vector<std::string> identifiers() const;
    // Whether the first record for `identifier` is enabled; nothing when there is none.
    std::optional<bool> isEnabled(const std::string& identifier) const;
    // The picker's tick: whether a record stands for `identifier`.
    bool isSelected(const std::string& identifier) const;

    // A tick in the picker: removes the first record for `identifier`, or appends an enabled one.
    void toggleSelection(const std::string& identifier);
    // The entry's remove button: every record and rule of `identifier`.
    void removeApp(const std::string& identifier);
    // Drops the records whose application is gone: missing from `available`, which must be a
    // complete, non-empty scan, and unknown to `isInstalled` too. Their rules stay. Saves (and
    // nothing more) when it dropped something; says whether it did.
    bool removeDeinstalledApps(const AvailableApps& available, const std::function<bool(const std::string&)>& isInstalled);

    // The entry's switch: flips the first record for `identifier` and sets all its rules to match.
    void toggleEnabled(const std::string& identifier);

    // The rules of `identifier`, in stored order.
    std::vector<Rule> rules(const std::string& identifier) const;
    // Adds an enabled, case-insensitive rule of `text` without the white space around it; an
    // empty result adds nothing and says so.
    bool addRule(const std::string& identifier, const std::string& text);
    void removeRule(const Uuid& id);

    // `text` without white space and line breaks at either end.
    static std::string trimmed(const std::string& text);

private:
    template <class Body>
    decltype(auto) withLists(Body&& body) const;
    // The state's debounced save and, for the excluded list, the exclusion refresh.
    void changed();

    AppState& appState_;
    SessionActions& session_;
    AppListKind kind_;
};

} // namespace orvessa
