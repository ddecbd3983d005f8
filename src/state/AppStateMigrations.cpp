// One-time rewrites of older stores: hotkey tables keyed by English titles move to the function ids.
#include "AppState.h"

#include "platform/foundation/DefaultsStore.h"

#include <algorithm>
#include <iterator>

namespace orvessa {
namespace {
constexpr const char* kTitleMigrationDoneKey = "migration-1.13.2";
constexpr const char* kIdMigrationDoneKey = "migration-hotkey-localization";

constexpr std::pair<const char*, const char*> kTitleToId[] = {
    {"Start/Stop Mirroring", "mirroring_shortcut"}, {"Always Show Frame", "always_show_frame"},
    {"Focus Overlay", "focus_overlay"},             {"Capture Cursor", "capture_cursor"},
    {"Show Mouse Clicks", "show_mouse_clicks"},     {"Blur Content", "blur_content"},
};

using HotkeyTable = std::map<std::string, std::string>;

// The stored table: its text entries (any other entry drops only itself); nothing when the stored
// value is no dictionary.
std::optional<HotkeyTable> storedTable(const DefaultsStore& store) {
    auto dictionary = store.dictionaryForKey(AppState::kHotkeyLetterKey);
    if (!dictionary) return std::nullopt;
    HotkeyTable table;
    for (const auto& [key, value] : *dictionary)
        if (const auto* text = value.get<std::string>()) table.emplace(key, *text);
    return table;
}

void storeTable(DefaultsStore& store, const HotkeyTable& table) {
    DefaultsDictionary dictionary;
    for (const auto& [key, text] : table) dictionary.emplace(key, text);
    store.set(AppState::kHotkeyLetterKey, std::move(dictionary));
}
} // namespace

void AppState::runMigrations() {
    if (!store_.boolForKey(kTitleMigrationDoneKey)) {
        // An older build named the start/stop function "Mirroring Shortcut".
        auto table = storedTable(store_);
        if (table && !table->empty()) {
            if (auto old = table->find("Mirroring Shortcut"); old != table->end()) {
                std::string letter = std::move(old->second);
                table->erase(old);
                (*table)["Start/Stop Mirroring"] = std::move(letter);
                storeTable(store_, *table);
            }
        }
        store_.setBool(kTitleMigrationDoneKey, true);
    }

    if (!store_.boolForKey(kIdMigrationDoneKey)) {
        if (auto table = storedTable(store_)) {
            // An entry already under the id was written by a newer build and wins over its old title.
            HotkeyTable migrated;
            for (const auto& [key, letter] : *table) {
                auto title = std::find_if(std::begin(kTitleToId), std::end(kTitleToId),
                                          [&](const auto& pair) { return key == pair.first; });
                if (title == std::end(kTitleToId)) migrated.insert_or_assign(key, letter);
                else migrated.emplace(title->second, letter);
            }
            hotkeyLetters = migrated;
            storeTable(store_, migrated);
        }
        store_.setBool(kIdMigrationDoneKey, true);
    }
}

} // namespace orvessa
