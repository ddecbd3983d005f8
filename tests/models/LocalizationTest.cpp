#include "models/Localization.h"
#include "platform/foundation/DefaultsStore.h"
#include "support/TempDir.h"

#include <QFile>
#include <gtest/gtest.h>

#include <map>

using namespace orvessa;

namespace {

// Stand-in tables, so the tests do not depend on the wording of the real ones.
struct Tables {
    std::map<SupportedLanguage, StringTable> tables{
        {SupportedLanguage::english, {{"greeting", "Hello"}, {"only_english", "English table text"}}},
        {SupportedLanguage::german, {{"greeting", "Hallo"}}},
        {SupportedLanguage::japanese, {{"greeting", "こんにちは"}}},
    };
    std::map<SupportedLanguage, int> requests;

    LocalizationManager::TableProvider provider() {
        return [this](SupportedLanguage language) -> std::optional<StringTable> {
            ++requests[language];
            auto it = tables.find(language);
            if (it == tables.end()) return std::nullopt;
            return it->second;
        };
    }
};

class LocalizationTest : public ::testing::Test {
protected:
    std::unique_ptr<LocalizationManager> makeManager(std::vector<std::string> systemLanguages = {}) {
        return std::make_unique<LocalizationManager>(store, center, tables.provider(), std::move(systemLanguages));
    }
    void store_(const DefaultsValue& value) { store.set("selectedLanguage", value); }

    test::TempDir dir;
    DefaultsStore store{dir / "defaults.json"};
    NotificationCenter center;
    Tables tables;
    int posts = 0;
    ObserverToken counter = center.addObserver("languageChanged", nullptr, [this](const Notification& n) {
        EXPECT_EQ(n.object, nullptr);
        ++posts;
    });
};

} // namespace

TEST(SupportedLanguage, CasesCodesNamesAndFlags) {
    const char* codes[] = {"en", "de", "es", "fr", "it", "pt", "nl", "ru", "ja", "ko", "zh", "ar"};
    const char* names[] = {"English",    "Deutsch", "Español", "Français", "Italiano", "Português",
                           "Nederlands", "Русский", "日本語",  "한국어",   "中文",     "العربية"};
    const auto cases = allCases<SupportedLanguage>();
    ASSERT_EQ(cases.size(), 12u);
    for (std::size_t i = 0; i < cases.size(); ++i) {
        EXPECT_EQ(rawValue(cases[i]), codes[i]);
        EXPECT_EQ(displayName(cases[i]), names[i]);
        EXPECT_EQ(fromRawValue<SupportedLanguage>(std::string(codes[i])), cases[i]);
    }
    EXPECT_EQ(flag(SupportedLanguage::english), "\U0001F1FA\U0001F1F8");
    EXPECT_EQ(flag(SupportedLanguage::japanese), "\U0001F1EF\U0001F1F5");
    EXPECT_EQ(flag(SupportedLanguage::arabic), "\U0001F1F8\U0001F1E6");
    for (const char* bad : {"EN", "xx", "", "en-US", "../..", "en/../de", "de.lproj"})
        EXPECT_FALSE(fromRawValue<SupportedLanguage>(std::string(bad))) << bad;
}

TEST_F(LocalizationTest, StartsInTheStoredLanguageWithoutStoringOrPosting) {
    struct Case {
        std::optional<DefaultsValue> stored;
        SupportedLanguage expected;
    };
    const Case cases[] = {
        {std::nullopt, SupportedLanguage::english},       {DefaultsValue("xx"), SupportedLanguage::english},
        {DefaultsValue("EN"), SupportedLanguage::english}, {DefaultsValue("../../etc"), SupportedLanguage::english},
        {DefaultsValue(7), SupportedLanguage::english},    {DefaultsValue("de"), SupportedLanguage::german},
        {DefaultsValue("ar"), SupportedLanguage::arabic},
    };
    for (const auto& c : cases) {
        if (c.stored) store_(*c.stored);
        else store.removeObject("selectedLanguage");
        const auto manager = makeManager();
        EXPECT_EQ(manager->currentLanguage(), c.expected);
        EXPECT_EQ(store.object("selectedLanguage"), c.stored);
    }
    EXPECT_EQ(posts, 0);
}

TEST_F(LocalizationTest, LooksUpTheChosenTableElseTheCallersDefault) {
    store_("de");
    auto manager = makeManager();
    EXPECT_EQ(manager->localizedString("greeting", "Hi"), "Hallo");
    // Missing from German: the caller's default, never the English table's text.
    EXPECT_EQ(manager->localizedString("only_english", "Caller default"), "Caller default");
    manager->setCurrentLanguage(SupportedLanguage::japanese);
    EXPECT_EQ(manager->localizedString("greeting", "Hi"), "こんにちは");
    EXPECT_EQ(manager->localizedString("only_english", "Caller default"), "Caller default");
    manager->setCurrentLanguage(SupportedLanguage::english);
    EXPECT_EQ(manager->localizedString("only_english", "Caller default"), "English table text");
    EXPECT_EQ(manager->localizedString("unknown", "Caller default"), "Caller default");
    // Each table is read once, however often it is used.
    for (int i = 0; i < 3; ++i) manager->localizedString("greeting", "Hi");
    EXPECT_EQ(tables.requests[SupportedLanguage::german], 1);
    EXPECT_EQ(tables.requests[SupportedLanguage::english], 1);
}

TEST_F(LocalizationTest, ALanguageWithoutATableFallsBackToTheSystemLanguages) {
    struct Case {
        std::vector<std::string> system;
        const char* expected;
    };
    const Case cases[] = {
        {{"nl-NL", "ja_JP", "de"}, "こんにちは"}, // Dutch has no table either: the next one that has
        {{"DE-at"}, "Hallo"},
        {{"xx", "fr"}, "Hello"}, // nothing matches: English
        {{}, "Hello"},
    };
    store_("fr");
    for (const auto& c : cases) EXPECT_EQ(makeManager(c.system)->localizedString("greeting", "Hi"), c.expected);
    tables.tables.clear();
    EXPECT_EQ(makeManager({"de"})->localizedString("greeting", "Hi"), "Hi");
}

TEST_F(LocalizationTest, EveryAssignmentStoresAndPosts) {
    auto manager = makeManager();
    std::vector<SupportedLanguage> published;
    auto subscription = manager->currentLanguagePublisher().sink([&](const SupportedLanguage& l) { published.push_back(l); });
    manager->setCurrentLanguage(SupportedLanguage::german);
    EXPECT_EQ(store.stringForKey("selectedLanguage"), "de");
    EXPECT_EQ(posts, 1);
    manager->setCurrentLanguage(SupportedLanguage::german);
    EXPECT_EQ(posts, 2);
    EXPECT_EQ(published, (std::vector{SupportedLanguage::english, SupportedLanguage::german, SupportedLanguage::german}));
    // The store's file holds it, for the next start.
    DefaultsStore reread(store.path());
    EXPECT_EQ(reread.stringForKey("selectedLanguage"), "de");
}

TEST_F(LocalizationTest, ResetLanguageChoosesEnglish) {
    store_("ko");
    auto manager = makeManager();
    center.post("ResetLanguage", &store); // from any sender
    EXPECT_EQ(manager->currentLanguage(), SupportedLanguage::english);
    EXPECT_EQ(store.stringForKey("selectedLanguage"), "en");
    EXPECT_EQ(posts, 1);
    manager.reset();
    center.post("ResetLanguage");
    EXPECT_EQ(posts, 1);
}

TEST(LocalizationPlaceholders, PlainReplacement) {
    struct Case {
        const char* text;
        std::vector<std::string> arguments;
        const char* expected;
    };
    const Case cases[] = {
        {"Version %@ is available", {"3.1"}, "Version 3.1 is available"},
        {"%d of %u", {"2", "7"}, "2 of 7"},
        {"%lld frames, %lu drops", {"10", "1"}, "10 frames, 1 drops"},
        {"%2$@ before %1$@", {"one", "two"}, "two before one"},
        {"100%% sure, %@", {"%d %@ %n"}, "100% sure, %d %@ %n"}, // arguments are never read as markers
        {"%@ and %@", {"only"}, "only and %@"},
        {"50% off, %s %x", {"a"}, "50% off, %s %x"},
        {"%0$@ %9$@", {"a"}, "%0$@ %9$@"},
        {"trailing %", {}, "trailing %"},
    };
    for (const auto& c : cases) EXPECT_EQ(fillPlaceholders(c.text, c.arguments), c.expected) << c.text;
}

TEST(LocalizationBundle, TheCompiledInTablesLoad) {
    int present = 0;
    for (SupportedLanguage language : allCases<SupportedLanguage>()) {
        const QString path = QStringLiteral(":/i18n/%1.json").arg(QString::fromUtf8(rawValue(language).data(), qsizetype(rawValue(language).size())));
        if (!QFile::exists(path)) {
            EXPECT_FALSE(LocalizationManager::bundledTable(language));
            continue;
        }
        ++present;
        const auto table = LocalizationManager::bundledTable(language);
        ASSERT_TRUE(table) << path.toStdString();
        EXPECT_FALSE(table->empty()) << path.toStdString();
    }
    if (present == 0) GTEST_SKIP() << "no string tables compiled in";
    EXPECT_TRUE(QFile::exists(QStringLiteral(":/i18n/en.json")));
}
