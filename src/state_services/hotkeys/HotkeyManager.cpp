#include "HotkeyManager.h"

#include "models/HotkeyFunction.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/Scheduler.h"
#include "platform/system/PermissionProbe.h"
#include "state/AppState.h"

#include <QList>
#include <QString>

#include <array>
#include <set>
#include <vector>

namespace orvessa {
namespace {

constexpr std::array<int, 10> kDigitCodes{29, 18, 19, 20, 21, 23, 22, 26, 28, 25};
constexpr std::array<int, 10> kKeypadCodes{82, 83, 84, 85, 86, 87, 88, 89, 91, 92};
constexpr std::array<int, 26> kLetterCodes{0,  11, 8,  2,  14, 3,  5,  4, 34, 38, 40, 37, 46,
                                           45, 31, 35, 12, 15, 1,  17, 32, 9, 13, 7,  16, 6};

// The first character of a text, as one code point.
char32_t firstCharacter(const QString& text) { return text.isEmpty() ? 0 : text.toUcs4().front(); }

// The code of a "0" ... "9" in `codes`, -1 for every other number character.
int digitCode(char32_t character, const std::array<int, 10>& codes) {
    return character >= U'0' && character <= U'9' ? codes[character - U'0'] : -1;
}

} // namespace

HotkeyManager::HotkeyManager(AppState& appState, HotkeyManagerEnvironment environment)
    : appState_(appState), env_(std::move(environment)) {
    if (!env_.center) env_.center = &NotificationCenter::defaultCenter();
    if (!env_.hotkeys) {
        std::string error;
        env_.hotkeys = GlobalHotkeys::x11(&error);
        if (!env_.hotkeys) defaultLog().error("global hotkeys are not available: %s", error);
    }
    if (env_.hotkeys) {
        env_.hotkeys->setPressedHandler([this](GlobalHotkeys::HotkeyID id) { hotkeyPressed(id); });
        env_.hotkeys->setLostHandler([this](GlobalHotkeys::HotkeyID id) { hotkeyLost(id); });
    }
    updateHotkeysObserver_ =
        env_.center->addObserver("UpdateHotkeys", nullptr, [this](const Notification& n) { updateHotkeys(n); });
    updateHotkeyObserver_ = env_.center->addObserver("UpdateHotkey", nullptr, [this](const Notification& n) { updateHotkey(n); });
    registerAllHotkeys(appState_.hotkeyLetters.get());
}

HotkeyManager::~HotkeyManager() {
    *alive_ = false;
    unregisterAllHotkeys();
    updateHotkeysObserver_.remove();
    updateHotkeyObserver_.remove();
}

void HotkeyManager::updateHotkeys(const Notification& notification) {
    const auto* bindings = notification.value<std::map<std::string, std::string>>("object");
    if (!bindings) return;
    const auto copy = *bindings; // the map may belong to a notification that ends with this call
    unregisterAllHotkeys();
    registerAllHotkeys(copy);
}

void HotkeyManager::updateHotkey(const Notification& notification) {
    const auto* given = notification.value<std::string>("object");
    if (!given) return;
    const std::string id = *given;
    unregisterHotkey(id);
    const auto& letters = appState_.hotkeyLetters.get();
    if (auto it = letters.find(id); it != letters.end() && !it->second.empty()) registerHotkey(id, it->second);
}

void HotkeyManager::registerAllHotkeys(const std::map<std::string, std::string>& bindings) {
    unregisterAllHotkeys();
    std::set<std::string> done;
    for (const char* id : hotkeyFunctionIDs) {
        done.insert(id);
        if (auto it = bindings.find(id); it != bindings.end() && !it->second.empty()) registerHotkey(id, it->second);
    }
    for (const auto& [id, letter] : bindings)
        if (!done.contains(id) && !letter.empty()) registerHotkey(id, letter);
}

bool HotkeyManager::isKnownID(const std::string& id) const {
    if (fromRawValue<HotkeyFunction>(std::string_view(id))) return true;
    return id.starts_with(kRatioPrefix) && appState_.ratioWithID(id.substr(kRatioPrefix.size()));
}

void HotkeyManager::registerHotkey(const std::string& id, const std::string& letter) {
    if (letter.empty()) return;
    // A binding of an imported file may name what this version does not have; it stays in the
    // table but takes no key from the other programs.
    if (!isKnownID(id)) {
        unregisterHotkey(id);
        defaultLog().info("hotkey %s: no such function or ratio, its key is not grabbed", id);
        return;
    }
    const int keyCode = getKeyCode(letter);
    if (keyCode == -1) {
        printLine("Failed to register hotkey for " + id + ": Invalid key code for '" + letter + "'");
        return;
    }
    if (!sessionChecked_) {
        sessionChecked_ = true;
        if (isWaylandSession())
            defaultLog().notice("global hotkeys need an X11 session: under Wayland they reach Orvessa only while "
                                "one of its windows has the keyboard focus");
    }
    unregisterHotkey(id);
    std::string reason = "global hotkeys are not available";
    const auto hotkeyID = env_.hotkeys ? env_.hotkeys->registerHotkey(keyCode, appState_.modifierMask(), &reason)
                                       : std::nullopt;
    if (!hotkeyID) {
        printLine("Failed to register hotkey for " + id + ": " + letter);
        defaultLog().info("hotkey %s: %s", id, reason);
        return;
    }
    hotKeyRefs_[id] = {*hotkeyID, letter};
}

void HotkeyManager::unregisterHotkey(const std::string& id) {
    auto it = hotKeyRefs_.find(id);
    if (it == hotKeyRefs_.end()) return;
    if (env_.hotkeys) env_.hotkeys->unregisterHotkey(it->second.hotkeyID);
    hotKeyRefs_.erase(it);
}

void HotkeyManager::unregisterAllHotkeys() {
    if (env_.hotkeys)
        for (const auto& [id, registration] : hotKeyRefs_) env_.hotkeys->unregisterHotkey(registration.hotkeyID);
    hotKeyRefs_.clear();
}

void HotkeyManager::hotkeyLost(GlobalHotkeys::HotkeyID hotkeyID) {
    for (auto it = hotKeyRefs_.begin(); it != hotKeyRefs_.end(); ++it) {
        if (it->second.hotkeyID != hotkeyID) continue;
        printLine("Failed to register hotkey for " + it->first + ": " + it->second.letter);
        hotKeyRefs_.erase(it);
        return;
    }
}

void HotkeyManager::hotkeyPressed(GlobalHotkeys::HotkeyID hotkeyID) {
    const auto id = findFunctionForHotkeyID(hotkeyID);
    if (!id) {
        printLine("Unknown hotkey pressed with ID " + std::to_string(hotkeyID));
        return;
    }
    MainQueue::async([this, alive = std::weak_ptr<bool>(alive_), id = *id] {
        if (auto living = alive.lock(); living && *living) executeFunction(id);
    });
}

std::optional<std::string> HotkeyManager::findFunctionForHotkeyID(GlobalHotkeys::HotkeyID hotkeyID) const {
    for (const auto& [id, registration] : hotKeyRefs_)
        if (registration.hotkeyID == hotkeyID && appState_.hotkeyLetters.get().contains(id)) return id;
    return std::nullopt;
}

std::map<std::string, GlobalHotkeys::HotkeyID> HotkeyManager::registeredHotkeys() const {
    std::map<std::string, GlobalHotkeys::HotkeyID> registered;
    for (const auto& [id, registration] : hotKeyRefs_) registered.emplace(id, registration.hotkeyID);
    return registered;
}

int HotkeyManager::getKeyCode(const std::string& text) {
    const QString key = QString::fromStdString(text);
    if (key.isEmpty()) return -1;
    const char32_t first = firstCharacter(key);
    if (QChar::isNumber(first)) return digitCode(first, kDigitCodes);

    const QString lower = key.toLower();
    if (lower.startsWith(QLatin1String("numpad")) || lower.startsWith(QLatin1String("keypad"))) {
        QString rest = lower;
        rest.remove(QLatin1String("numpad")).remove(QLatin1String("keypad"));
        rest = rest.trimmed();
        if (!rest.isEmpty() && QChar::isNumber(firstCharacter(rest))) return digitCode(firstCharacter(rest), kKeypadCodes);
    }

    const char32_t letter = firstCharacter(QString::fromUcs4(&first, 1).toUpper());
    return letter >= U'A' && letter <= U'Z' ? kLetterCodes[letter - U'A'] : -1;
}

} // namespace orvessa
