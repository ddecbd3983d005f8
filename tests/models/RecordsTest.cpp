#include "models/AppRules.h"
#include "models/AspectRatio.h"
#include "models/RecordCoding.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <unordered_set>

using namespace orvessa;
using nlohmann::json;

TEST(AspectRatio, PresetsInOrder) {
    const auto& presets = AspectRatio::presets();
    ASSERT_EQ(presets.size(), 8u);
    const char* ids[] = {"Full Screen", "16:9", "4:3", "1:1", "21:9", "3:2", "9:16", "Custom"};
    for (std::size_t i = 0; i < 8; ++i) EXPECT_EQ(presets[i].id, ids[i]);
    EXPECT_EQ(presets[4].width, 21);
    EXPECT_EQ(presets[4].height, 9);
    EXPECT_TRUE(presets[0].isFullScreen);
    for (std::size_t i = 1; i < 8; ++i) EXPECT_FALSE(presets[i].isFullScreen);
    EXPECT_EQ(presets[7].width, 0);
    EXPECT_EQ(presets[0].name, "Full Screen");
}

TEST(SavedRatio, EmptyNameBecomesThePlaceholder) {
    const auto unnamed = SavedRatio{"A1", "", 16, 9}.toAspectRatio();
    EXPECT_EQ(unnamed, (AspectRatio{"A1", "Name\u2026", 16, 9, false}));
    EXPECT_EQ(SavedRatio({"A1", "Meeting", 4, 3}).toAspectRatio().name, "Meeting");
}

TEST(AppEntry, EqualByIdentifierAlone) {
    const BlurredApp on("org.gnome.Calculator", true), off("org.gnome.Calculator", false);
    EXPECT_EQ(on, off);
    EXPECT_EQ(on.id, "org.gnome.Calculator");
    std::unordered_set<BlurredApp> set{on, off};
    EXPECT_EQ(set.size(), 1u);
    EXPECT_EQ(coding::toJson(on), json::parse(R"({"identifier":"org.gnome.Calculator","enabled":true})"));
}

TEST(TitleRule, Matching) {
    struct Case {
        const char* pattern;
        bool caseSensitive;
        const char* title;
        bool matches;
    };
    const Case cases[] = {
        {"Inbox", false, "INBOX - Mail", true},  {"Inbox", false, "my inbox", true},
        {"Inbox", true, "INBOX - Mail", false},  {"Inbox", true, "my inbox", false},
        {"Inbox", true, "Inbox (3)", true},      {"ÉTÉ", false, "vacances d'été", true},
        {"", false, "anything", true},           {"", true, "", true},
        {"Inbox", false, "", false},
    };
    for (const auto& c : cases) {
        CustomExcludeRule rule{*Uuid::parse("00000000-0000-0000-0000-000000000001"), "app", c.pattern, c.caseSensitive, true};
        EXPECT_EQ(rule.matches(c.title), c.matches) << c.pattern << " / " << c.title;
    }
}

TEST(RecordCoding, RoundTripsAndWritesUpperCaseIds) {
    const auto rule = CustomBlurRule{*Uuid::parse("0a1b2c3d-4e5f-4a6b-8c7d-9e0f1a2b3c4d"), "firefox-esr", "Bank", true, false};
    const auto text = coding::encodeList(std::vector{rule});
    EXPECT_NE(text.find("0A1B2C3D-4E5F-4A6B-8C7D-9E0F1A2B3C4D"), std::string::npos);
    EXPECT_EQ(coding::decodeList<CustomBlurRule>(text), std::vector{rule});
    const std::vector<SavedRatio> ratios{{"X", "", 16, 9}, {"Y", "Talk", 4, 3}};
    EXPECT_EQ(coding::decodeList<SavedRatio>(coding::encodeList(ratios)), ratios);
    auto apps = coding::decodeList<ExcludedApp>(R"([{"identifier":"a","enabled":false,"extra":1}])");
    ASSERT_TRUE(apps);
    EXPECT_EQ(apps->front().id, "a");
    EXPECT_FALSE(apps->front().enabled);
}

TEST(RecordCoding, RejectsWrongOrMissingMembers) {
    const char* badRatios[] = {
        R"({"id":"X","name":"","width":16.5,"height":9})", R"({"id":"X","name":"","width":"16","height":9})",
        R"({"id":"X","name":null,"width":16,"height":9})", R"({"id":"X","width":16,"height":9})", R"([1])"};
    for (const char* bad : badRatios) EXPECT_FALSE(coding::fromJson<SavedRatio>(json::parse(bad))) << bad;
    EXPECT_EQ(coding::fromJson<SavedRatio>(json::parse(R"({"id":"X","name":"","width":16.0,"height":9})"))->width, 16);

    const char* badRules[] = {
        R"({"id":"0A1B2C3D-4E5F-4A6B-8C7D-9E0F1A2B3C4D","appBundleIdentifier":"a","titlePattern":"p","enabled":true})",
        R"({"id":"not-a-uuid","appBundleIdentifier":"a","titlePattern":"p","isCaseSensitive":false,"enabled":true})",
        R"({"id":"0A1B2C3D4E5F4A6B8C7D9E0F1A2B3C4D","appBundleIdentifier":"a","titlePattern":"p","isCaseSensitive":false,"enabled":true})"};
    for (const char* bad : badRules) EXPECT_FALSE(coding::fromJson<CustomExcludeRule>(json::parse(bad))) << bad;
    EXPECT_FALSE(coding::fromJson<BlurredApp>(json::parse(R"({"identifier":"a","enabled":1})")));
}

TEST(RecordCoding, OneBadElementFailsTheListOrDropsOnlyItself) {
    const std::string list = R"([{"identifier":"a","enabled":true},{"identifier":"b"},{"identifier":"c","enabled":false}])";
    EXPECT_FALSE(coding::decodeList<BlurredApp>(list));
    auto kept = coding::decodeListDroppingBad<BlurredApp>(list);
    ASSERT_TRUE(kept);
    ASSERT_EQ(kept->size(), 2u);
    EXPECT_EQ((*kept)[1].identifier, "c");
    EXPECT_FALSE(coding::decodeListDroppingBad<BlurredApp>("{}"));
    EXPECT_FALSE(coding::decodeListDroppingBad<BlurredApp>("not json"));
}
