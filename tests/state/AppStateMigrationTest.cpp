// The one-time moves of older hotkey tables to the function ids, from fixture stores.
#include "AppStateHarness.h"

#include <gtest/gtest.h>

using namespace orvessa;
using orvessa::test::AppStateHarness;

namespace {
using Table = std::map<std::string, std::string>;

// The stored table, or nothing when the key holds no dictionary.
std::optional<DefaultsDictionary> storedTable(const DefaultsStore& store) {
    if (!store.hasPersistentValue("hotkeyLetter")) return std::nullopt;
    return store.dictionaryForKey("hotkeyLetter");
}

DefaultsDictionary dictionary(const Table& table) {
    DefaultsDictionary result;
    for (const auto& [key, text] : table) result.emplace(key, text);
    return result;
}
} // namespace

TEST(AppStateMigrations, HotkeyTablesMoveToTheFunctionIds) {
    struct Case {
        const char* fixture;
        std::optional<Table> stored; // the table in the store afterwards; nothing: never written
        Table inState;               // entries of hotkeyLetters besides the empty function ids
    } cases[] = {
        {"migrations/old-start-stop-title.json", Table{{"mirroring_shortcut", "M"}}, {{"mirroring_shortcut", "M"}}},
        // The older title's key text wins; the other is lost.
        {"migrations/both-start-stop-titles.json", Table{{"mirroring_shortcut", "M"}}, {{"mirroring_shortcut", "M"}}},
        {"migrations/titles-ids-and-ratios.json",
         Table{{"focus_overlay", "F"}, {"blur_content", "B"}, {"toggle_timer", "T"}, {"ratio_16:9", "9"}},
         {{"focus_overlay", "F"}, {"blur_content", "B"}, {"toggle_timer", "T"}, {"ratio_16:9", "9"}}},
        // With the first migration done, "Mirroring Shortcut" is no known title and stays.
        {"migrations/first-done.json", Table{{"Mirroring Shortcut", "M"}}, {{"Mirroring Shortcut", "M"}}},
        // One entry that is not a text drops only itself; the rest is migrated.
        {"migrations/one-number.json", Table{{"capture_cursor", "C"}}, {{"capture_cursor", "C"}}},
        {"migrations/no-table.json", std::nullopt, {}},
        // Both done: the table is read as it is, old titles and all.
        {"migrations/both-done.json", Table{{"Focus Overlay", "F"}}, {{"Focus Overlay", "F"}}},
        // The entry under the id was written by a newer build and wins.
        {"migrations/title-and-id.json", Table{{"focus_overlay", "O"}}, {{"focus_overlay", "O"}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.fixture);
        AppStateHarness h;
        const AppState& s = h.launch(c.fixture);
        EXPECT_EQ(storedTable(*h.store), c.stored ? std::optional(dictionary(*c.stored)) : std::nullopt);
        EXPECT_TRUE(h.store->boolForKey("migration-1.13.2"));
        EXPECT_TRUE(h.store->boolForKey("migration-hotkey-localization"));
        Table expected = c.inState;
        for (const char* id : AppState::hotkeyFunction) expected.emplace(id, "");
        EXPECT_EQ(s.hotkeyLetters.get(), expected);
    }
}

TEST(AppStateMigrations, RunOncePerStore) {
    AppStateHarness h;
    h.launch("migrations/old-start-stop-title.json");
    // A table written later under an old title is not migrated again.
    h.store->set("hotkeyLetter", DefaultsDictionary{{"Focus Overlay", "F"}});
    const AppState& s = h.relaunch();
    EXPECT_EQ(s.getHotkeyLetter("Focus Overlay"), "F");
    EXPECT_EQ(s.getHotkeyLetter("focus_overlay"), "");
}
