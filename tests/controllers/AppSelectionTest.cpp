// What the application lists do to a real state on the manual clock: ticks, removal, pruning,
// the switch and the rules, each stored by one save half a second later; the excluded list also
// asks for the exclusion refresh (recorded), the blurred list never does.
#include "state/AppStateHarness.h"
#include "RecordingActions.h"

#include "controllers/AppSelection.h"
#include "services/apps/AppScanner.h"

#include <gtest/gtest.h>

namespace orvessa::test {
namespace {

using Log = std::vector<std::string>;

std::vector<std::string> patterns(const std::vector<AppSelection::Rule>& rules) {
    std::vector<std::string> out;
    for (const auto& rule : rules) out.push_back(rule.titlePattern + (rule.enabled ? "" : " (off)"));
    return out;
}

struct Lists {
    explicit Lists(AppListKind kind) : selection(s, actions, kind) {}

    // The refreshes asked for since the last look, and whether exactly one write followed 0.5 s
    // after the change (none before).
    Log refreshes() { return actions.take(); }
    int writesAfterHalfASecond() {
        WriteCounter counter(*h.store);
        h.scheduler.advance(0.499);
        const int early = counter.writes;
        h.scheduler.advance(0.001);
        return early == 0 ? counter.writes : -1;
    }

    AppStateHarness h;
    AppState& s = h.launch();
    RecordingActions actions;
    AppSelection selection;
};

class BothLists : public testing::TestWithParam<AppListKind> {
protected:
    // The refreshes `changes` changes of the list ask for.
    Log refreshed(std::size_t changes = 1) const {
        return GetParam() == AppListKind::excluded ? Log(changes, "updateExcludedAppsFilter") : Log{};
    }
};

TEST_P(BothLists, TicksAppendAndRemoveTheFirstRecord) {
    Lists l(GetParam());
    l.selection.toggleSelection("notes");
    l.selection.toggleSelection("mail");
    EXPECT_EQ(l.selection.identifiers(), (std::vector<std::string>{"notes", "mail"}));
    EXPECT_EQ(l.selection.isEnabled("mail"), true);
    EXPECT_EQ(l.writesAfterHalfASecond(), 1);
    EXPECT_EQ(l.refreshes(), refreshed(2));

    l.selection.toggleSelection("notes");
    EXPECT_EQ(l.selection.identifiers(), (std::vector<std::string>{"mail"}));
    EXPECT_FALSE(l.selection.isSelected("notes"));
    EXPECT_FALSE(l.selection.isSelected("Mail")) << "case counts";
    EXPECT_EQ(l.writesAfterHalfASecond(), 1);
    EXPECT_EQ(l.refreshes(), refreshed());

    // Two records of one application: a tick removes the first only.
    if (GetParam() == AppListKind::blurred) l.s.blurredApps = {BlurredApp("mail", false), BlurredApp("mail", true)};
    else l.s.excludedApps = {ExcludedApp("mail", false), ExcludedApp("mail", true)};
    l.selection.toggleSelection("mail");
    EXPECT_EQ(l.selection.isEnabled("mail"), true);
}

TEST_P(BothLists, RemovingAnApplicationTakesItsRulesAlong) {
    Lists l(GetParam());
    l.selection.toggleSelection("notes");
    l.selection.toggleSelection("mail");
    l.selection.addRule("notes", "Private");
    l.selection.addRule("mail", "Inbox");
    l.h.scheduler.advance(1.0);
    l.refreshes();
    l.selection.removeApp("notes");
    EXPECT_EQ(l.selection.identifiers(), (std::vector<std::string>{"mail"}));
    EXPECT_TRUE(l.selection.rules("notes").empty());
    EXPECT_EQ(patterns(l.selection.rules("mail")), (std::vector<std::string>{"Inbox"}));
    EXPECT_EQ(l.writesAfterHalfASecond(), 1);
    EXPECT_EQ(l.refreshes(), refreshed());
}

TEST_P(BothLists, PruningDropsOnlyWhatACompleteScanAndTheIndexBothMiss) {
    const auto available = [](bool complete, std::vector<std::string> ids) {
        AvailableApps apps;
        apps.complete = complete;
        for (const auto& id : ids) apps.apps.push_back(AppInfo{id, id, id, {}});
        return apps;
    };
    const auto installed = [](const std::string& id) { return id == "confirmed"; };
    struct Case {
        const char* what;
        AvailableApps scan;
        std::vector<std::string> left;
    };
    const Case cases[] = {
        {"an empty scan", available(true, {}), {"listed", "confirmed", "gone"}},
        {"a partial scan", available(false, {"listed"}), {"listed", "confirmed", "gone"}},
        {"confirmed by the index, dropped otherwise", available(true, {"listed", "other"}), {"listed", "confirmed"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Lists l(GetParam());
        for (const char* id : {"listed", "confirmed", "gone"}) l.selection.toggleSelection(id);
        l.selection.addRule("gone", "Kept");
        l.h.scheduler.advance(1.0);
        l.refreshes();
        const bool dropped = l.selection.removeDeinstalledApps(c.scan, installed);
        EXPECT_EQ(l.selection.identifiers(), c.left);
        EXPECT_EQ(dropped, c.left.size() < 3);
        EXPECT_EQ(l.writesAfterHalfASecond(), dropped ? 1 : 0);
        EXPECT_EQ(l.refreshes(), Log{}) << "pruning refreshes nothing";
        EXPECT_EQ(patterns(l.selection.rules("gone")), (std::vector<std::string>{"Kept"})) << "the rules stay";
    }
}

TEST_P(BothLists, TheSwitchSetsTheApplicationAndAllItsRules) {
    Lists l(GetParam());
    l.selection.toggleSelection("notes");
    l.selection.toggleSelection("mail");
    l.selection.addRule("notes", "One");
    l.selection.addRule("mail", "Other");
    l.selection.addRule("notes", "Two");
    l.h.scheduler.advance(1.0);
    l.refreshes();

    l.selection.toggleEnabled("notes");
    EXPECT_EQ(l.selection.isEnabled("notes"), false);
    EXPECT_EQ(patterns(l.selection.rules("notes")), (std::vector<std::string>{"One (off)", "Two (off)"}));
    EXPECT_EQ(patterns(l.selection.rules("mail")), (std::vector<std::string>{"Other"}));
    EXPECT_EQ(l.writesAfterHalfASecond(), 1);
    EXPECT_EQ(l.refreshes(), refreshed());

    // A rule added while the application is off is stored enabled; the next switch aligns it.
    EXPECT_TRUE(l.selection.addRule("notes", "Three"));
    EXPECT_EQ(patterns(l.selection.rules("notes")), (std::vector<std::string>{"One (off)", "Two (off)", "Three"}));
    l.selection.toggleEnabled("notes");
    l.selection.toggleEnabled("notes");
    EXPECT_EQ(patterns(l.selection.rules("notes")), (std::vector<std::string>{"One (off)", "Two (off)", "Three (off)"}));

    // Without rules, only the record; without a record, nothing at all.
    l.selection.toggleSelection("plain");
    l.selection.toggleEnabled("plain");
    EXPECT_EQ(l.selection.isEnabled("plain"), false);
    EXPECT_EQ(patterns(l.selection.rules("mail")), (std::vector<std::string>{"Other"}));
    l.h.scheduler.advance(1.0);
    l.refreshes();
    l.selection.toggleEnabled("absent");
    EXPECT_EQ(l.writesAfterHalfASecond(), 0);
    EXPECT_EQ(l.refreshes(), Log{});
}

TEST_P(BothLists, RulesAreTrimmedKeptInOrderAndDeletedById) {
    Lists l(GetParam());
    l.selection.toggleSelection("notes");
    l.h.scheduler.advance(1.0);
    l.refreshes();
    EXPECT_TRUE(l.selection.addRule("notes", " \t Secret Plan \n"));
    EXPECT_TRUE(l.selection.addRule("notes", "Secret Plan"));
    EXPECT_FALSE(l.selection.addRule("notes", " \n\u3000 ")) << "white space only";
    const auto rules = l.selection.rules("notes");
    EXPECT_EQ(patterns(rules), (std::vector<std::string>{"Secret Plan", "Secret Plan"}));
    EXPECT_NE(rules[0].id, rules[1].id);
    EXPECT_EQ(l.writesAfterHalfASecond(), 1);
    EXPECT_EQ(l.refreshes(), refreshed(2)) << "the blank one asks nothing";
    const auto stored = GetParam() == AppListKind::blurred ? l.s.customBlurRules.get().front().isCaseSensitive
                                                           : l.s.customExcludeRules.get().front().isCaseSensitive;
    EXPECT_FALSE(stored);

    l.selection.removeRule(rules[0].id);
    ASSERT_EQ(l.selection.rules("notes").size(), 1u);
    EXPECT_EQ(l.selection.rules("notes")[0].id, rules[1].id);
    EXPECT_EQ(l.writesAfterHalfASecond(), 1);
    EXPECT_EQ(l.refreshes(), refreshed());
}

INSTANTIATE_TEST_SUITE_P(AppSelection, BothLists, testing::Values(AppListKind::blurred, AppListKind::excluded),
                         [](const auto& info) { return info.param == AppListKind::blurred ? "Blurred" : "Excluded"; });

} // namespace
} // namespace orvessa::test
