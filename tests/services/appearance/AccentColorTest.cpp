#include "platform/foundation/DefaultsStore.h"
#include "services/appearance/AccentColorManager.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <set>

using namespace orvessa;

namespace {

class AccentColorTest : public ::testing::Test {
protected:
    std::unique_ptr<AccentColorManager> makeManager() {
        return std::make_unique<AccentColorManager>(store, center, [this] { return appearance; });
    }

    test::TempDir dir;
    DefaultsStore store{dir / "defaults.json"};
    NotificationCenter center;
    SystemAppearance appearance{Color::fromHex("#3D8A5F"), false};
};

} // namespace

TEST(AccentColorOption, RawValuesInOrder) {
    const char* raws[] = {"system", "blue",  "purple",   "pink", "red",   "orange",   "yellow", "green", "teal",
                          "indigo", "gray",  "charcoal", "navy", "slate", "burgundy", "forest", "custom"};
    const auto cases = allCases<AccentColorOption>();
    ASSERT_EQ(cases.size(), 17u);
    for (std::size_t i = 0; i < cases.size(); ++i) {
        EXPECT_EQ(rawValue(cases[i]), raws[i]);
        EXPECT_EQ(fromRawValue<AccentColorOption>(std::string(raws[i])), cases[i]);
    }
    EXPECT_EQ(cases.front(), AccentColorOption::systemAccent);
    for (const char* bad : {"systemAccent", "Burgundy", "", "blue "}) EXPECT_FALSE(fromRawValue<AccentColorOption>(std::string(bad))) << bad;
}

TEST_F(AccentColorTest, ColoursOfTheOptions) {
    auto manager = makeManager();
    struct Case {
        AccentColorOption option;
        const char* light;
        const char* dark;
    };
    const Case cases[] = {
        {AccentColorOption::blue, "#007AFF", "#0A84FF"},     {AccentColorOption::purple, "#AF52DE", "#BF5AF2"},
        {AccentColorOption::pink, "#FF2D55", "#FF375F"},     {AccentColorOption::red, "#FF3B30", "#FF453A"},
        {AccentColorOption::orange, "#FF9500", "#FF9F0A"},   {AccentColorOption::teal, "#30B0C7", "#40C8E0"},
        {AccentColorOption::indigo, "#5856D6", "#5E5CE6"},   {AccentColorOption::gray, "#8E8E93", "#98989D"},
        {AccentColorOption::yellow, "#C4C412", "#C4C412"},   {AccentColorOption::green, "#59BA82", "#59BA82"},
        {AccentColorOption::charcoal, "#37474F", "#37474F"}, {AccentColorOption::navy, "#001F3F", "#001F3F"},
        {AccentColorOption::slate, "#708090", "#708090"},    {AccentColorOption::burgundy, "#800020", "#800020"},
        {AccentColorOption::forest, "#228B22", "#228B22"},
    };
    for (bool dark : {false, true}) {
        appearance.dark = dark;
        for (const auto& c : cases) {
            EXPECT_EQ(manager->color(c.option), Color::fromHex(dark ? c.dark : c.light)) << rawValue(c.option);
            if (c.option != AccentColorOption::gray) {
                EXPECT_EQ(manager->nsColor(c.option), manager->color(c.option));
            }
        }
        EXPECT_EQ(manager->nsColor(AccentColorOption::gray), (Color{0.5, 0.5, 0.5, 1}));
    }
    EXPECT_EQ(Color::fromHex("#800020"), Color::fromRGB255(128, 0, 32));
}

TEST_F(AccentColorTest, FirstUseWithNothingStoredIsBlue) {
    auto manager = makeManager();
    EXPECT_EQ(manager->selectedAccentColor.get(), AccentColorOption::blue);
    EXPECT_EQ(manager->currentNSAccentColor(), Color::fromHex("#007AFF"));
    EXPECT_EQ(manager->customColor.get(), AccentColorManager::standardBlue());
    EXPECT_TRUE(store.persistentKeys().empty());
}

TEST_F(AccentColorTest, StoredChoiceIsLoadedOnlyWhenExact) {
    struct Case {
        DefaultsValue stored;
        AccentColorOption expected;
    };
    const Case cases[] = {
        {"burgundy", AccentColorOption::burgundy}, {"system", AccentColorOption::systemAccent},
        {"Burgundy", AccentColorOption::blue},     {"systemAccent", AccentColorOption::blue},
        {3, AccentColorOption::blue},              {DefaultsData{1, 2}, AccentColorOption::blue},
    };
    for (const auto& c : cases) {
        store.set("selectedAccentColor", c.stored);
        EXPECT_EQ(makeManager()->selectedAccentColor.get(), c.expected);
    }
    store.set("selectedAccentColor", "burgundy");
    EXPECT_EQ(makeManager()->currentAccentColor(), Color::fromRGB255(128, 0, 32));
}

TEST_F(AccentColorTest, CustomColourIsStoredAtOnceAndUsedOnlyWhenChosen) {
    auto manager = makeManager();
    const Color green = Color::fromRGB255(20, 200, 40);
    manager->setCustomColor(green);
    EXPECT_EQ(manager->currentAccentColor(), Color::fromHex("#007AFF"));
    EXPECT_EQ(store.colorForKey("customAccentColor"), green.archived());
    EXPECT_FALSE(store.hasPersistentValue("selectedAccentColor"));
    manager->setAccentColor(AccentColorOption::custom);
    EXPECT_EQ(manager->currentAccentColor(), green);
    EXPECT_EQ(manager->customNSColor(), green);

    // Both survive a restart.
    DefaultsStore reread(store.path());
    AccentColorManager restarted(reread, center, [this] { return appearance; });
    EXPECT_EQ(restarted.selectedAccentColor.get(), AccentColorOption::custom);
    EXPECT_EQ(restarted.currentNSAccentColor(), green);
}

TEST_F(AccentColorTest, DirectAssignmentIsNotStored) {
    auto manager = makeManager();
    manager->selectedAccentColor = AccentColorOption::red;
    manager->customColor = Color::fromHex("#123456");
    EXPECT_EQ(manager->currentAccentColor(), Color::fromHex("#FF3B30"));
    EXPECT_TRUE(store.persistentKeys().empty());
}

TEST_F(AccentColorTest, AnUnreadableCustomColourIsIgnored) {
    for (DefaultsValue bad : {DefaultsValue("#00FF00"), DefaultsValue(DefaultsData{0x62, 0x70}), DefaultsValue(ArchivedRect{1, 2, 3, 4})}) {
        store.set("customAccentColor", bad);
        EXPECT_EQ(makeManager()->customColor.get(), AccentColorManager::standardBlue());
    }
}

TEST_F(AccentColorTest, ResetAccentColorRewritesBothKeys) {
    auto manager = makeManager();
    manager->setAccentColor(AccentColorOption::forest);
    manager->setCustomColor(Color::fromHex("#FF0000"));
    center.post("ResetAccentColor", &store);
    EXPECT_EQ(manager->selectedAccentColor.get(), AccentColorOption::blue);
    EXPECT_EQ(manager->customColor.get(), AccentColorManager::standardBlue());
    EXPECT_EQ(store.stringForKey("selectedAccentColor"), "blue");
    EXPECT_EQ(store.colorForKey("customAccentColor"), AccentColorManager::standardBlue().archived());
}

TEST_F(AccentColorTest, SystemAccentFollowsTheDesktopOnEveryCall) {
    auto manager = makeManager();
    manager->setAccentColor(AccentColorOption::systemAccent);
    EXPECT_EQ(store.stringForKey("selectedAccentColor"), "system");
    EXPECT_EQ(manager->currentAccentColor(), Color::fromHex("#3D8A5F"));
    appearance.accent = Color::fromHex("#E95420");
    EXPECT_EQ(manager->currentAccentColor(), Color::fromHex("#E95420"));
    EXPECT_EQ(manager->currentNSAccentColor(), Color::fromHex("#E95420"));
}

// Text on an accent fill: white while it reaches 4.5:1, black otherwise, in both appearances and for
// the colours a user can pick as custom (white, yellow, near white, black, the grey at the border).
TEST_F(AccentColorTest, TextOnEveryAccentReadsAtFourAndAHalfToOne) {
    constexpr Color white{1, 1, 1, 1}, black{0, 0, 0, 1};
    const struct {
        const char* fill;
        Color ink;
    } custom[] = {
        {"#FFFFFF", black}, {"#FFFF00", black}, {"#F4F1FA", black}, {"#000000", white},
        {"#767676", white}, {"#777777", black}, {"#4C7BF0", black},
    };
    for (const auto& c : custom) {
        EXPECT_EQ(readableColorOn(Color::fromHex(c.fill)), c.ink) << c.fill;
        EXPECT_GE(contrastRatio(readableColorOn(Color::fromHex(c.fill)), Color::fromHex(c.fill)), 4.5) << c.fill;
    }
    EXPECT_NEAR(contrastRatio(white, black), 21.0, 1e-9);
    EXPECT_NEAR(contrastRatio(Color::fromHex("#777777"), white), 4.48, 0.005);

    // The palette: white only on the dark ones.
    auto manager = makeManager();
    const std::set<AccentColorOption> whiteInk{AccentColorOption::indigo, AccentColorOption::charcoal, AccentColorOption::navy,
                                            AccentColorOption::burgundy};
    for (bool dark : {false, true}) {
        appearance.dark = dark;
        int swatches = 0;
        for (AccentColorOption option : allCases<AccentColorOption>()) {
            if (option == AccentColorOption::systemAccent || option == AccentColorOption::custom) continue;
            ++swatches;
            const Color fill = manager->color(option);
            EXPECT_EQ(readableColorOn(fill), whiteInk.contains(option) ? white : black) << rawValue(option) << (dark ? " dark" : "");
            EXPECT_GE(contrastRatio(readableColorOn(fill), fill), 4.5) << rawValue(option) << (dark ? " dark" : "");
        }
        EXPECT_EQ(swatches, 15);
    }
}
