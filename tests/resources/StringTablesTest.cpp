// Checks the translation tables in resources/i18n against the English one: same keys, same format
// markers per key, no empty texts, and the keys with two English defaults only in the translations.

#include <nlohmann/json.hpp>

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace {

const std::filesystem::path kTableDir = std::filesystem::path(ORVESSA_SOURCE_DIR) / "resources" / "i18n";

// One table per interface language, in the order the language settings list them.
const std::vector<std::string> kLanguageCodes = {"en", "de", "es", "fr", "it", "pt",
                                                 "nl", "ru", "ja", "ko", "zh", "ar"};

// The markers that plain substitution fills: "%@", "%d", "%u", "%ld", "%lld", ... and their positional
// forms "%1$@", "%2$d". Plain markers are filled in order, so their sequence must match exactly;
// positional markers may move around in a translation.
struct FormatMarkers {
    std::vector<std::string> sequential;
    std::multiset<std::string> positional;

    bool operator==(const FormatMarkers&) const = default;
};

FormatMarkers formatMarkersOf(const std::string& text) {
    static const std::regex markerPattern(R"(%([1-9][0-9]*\$)?(@|lld|llu|ld|lu|d|i|u|s|f))");
    FormatMarkers markers;
    for (auto it = std::sregex_iterator(text.begin(), text.end(), markerPattern); it != std::sregex_iterator();
         ++it) {
        if ((*it)[1].matched) {
            markers.positional.insert(it->str());
        } else {
            markers.sequential.push_back(it->str());
        }
    }
    return markers;
}

std::string describe(const FormatMarkers& markers) {
    std::string out;
    for (const auto& m : markers.sequential) out += (out.empty() ? "" : " ") + m;
    for (const auto& m : markers.positional) out += (out.empty() ? "" : " ") + m;
    return out.empty() ? "(none)" : out;
}

std::string joined(const std::vector<std::string>& names) {
    std::string out;
    for (const auto& name : names) out += (out.empty() ? "\"" : ", \"") + name + "\"";
    return out;
}

struct Table {
    std::map<std::string, std::string> entries;
    std::vector<std::string> problems;  // structural faults: not an object, non-string values, duplicate keys
};

// Reads a table file; no value when the file does not exist.
std::optional<Table> loadTable(const std::filesystem::path& path) {
    if (!std::filesystem::exists(path)) return std::nullopt;
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();

    Table table;
    std::set<std::string> seen;
    auto noteKeys = [&](int depth, nlohmann::json::parse_event_t event, nlohmann::json& parsed) {
        if (depth == 1 && event == nlohmann::json::parse_event_t::key) {
            const auto key = parsed.get<std::string>();
            if (!seen.insert(key).second) table.problems.push_back("duplicate key \"" + key + "\"");
        }
        return true;
    };
    const auto document = nlohmann::json::parse(text.str(), noteKeys, /*allow_exceptions=*/false);
    if (document.is_discarded()) {
        table.problems.push_back("not valid JSON");
        return table;
    }
    if (!document.is_object()) {
        table.problems.push_back("the top level is not a JSON object");
        return table;
    }
    for (const auto& [key, value] : document.items()) {
        if (!value.is_string()) {
            table.problems.push_back("the value of \"" + key + "\" is not a string");
            continue;
        }
        table.entries[key] = value.get<std::string>();
    }
    return table;
}

const std::optional<Table>& englishTable() {
    static const std::optional<Table> table = loadTable(kTableDir / "en.json");
    return table;
}

std::set<std::string> noTableKeys() {
    std::set<std::string> keys;
    std::ifstream in(kTableDir / "no-table-keys.txt");
    for (std::string line; std::getline(in, line);) {
        if (!line.empty()) keys.insert(line);
    }
    return keys;
}

TEST(FormatMarkersTest, ComparesLikePlainSubstitutionFillsThem) {
    struct Case {
        const char* english;
        const char* translation;
        bool equal;
    };
    const Case cases[] = {
        {"Display %u", "Bildschirm %u", true},
        {"Display %u", "Bildschirm %d", false},
        {"Display %u", "Bildschirm", false},
        {"Delete \"%@\"?", "«%@» löschen?", true},
        {"Delete \"%@\"?", "%@ %@", false},
        {"%@ of %lld", "%lld / %@", false},  // plain markers are filled in order
        {"%1$@ of %2$lld", "%2$lld / %1$@", true},
        {"%1$@ of %2$lld", "%1$@ / %1$@", false},
        {"50% done", "50 % fertig", true},  // a lone percent sign is no marker
        {"%ld items", "%ld Elemente", true},
        {"%ld items", "%lld Elemente", false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(formatMarkersOf(c.english) == formatMarkersOf(c.translation), c.equal)
            << "\"" << c.english << "\" vs \"" << c.translation << "\"";
    }
}

class StringTableTest : public ::testing::TestWithParam<std::string> {};

TEST_P(StringTableTest, MatchesTheEnglishTable) {
    const auto path = kTableDir / (GetParam() + ".json");
    const auto& english = englishTable();
    ASSERT_TRUE(english.has_value()) << "the English string table " << (kTableDir / "en.json") << " is missing";
    const auto table = loadTable(path);
    ASSERT_TRUE(table.has_value()) << "the string table " << path << " is missing";

    for (const auto& problem : table->problems) ADD_FAILURE() << path.filename() << ": " << problem;
    if (table->entries.empty() && !table->problems.empty()) return;  // nothing readable to compare

    std::vector<std::string> missing;
    std::vector<std::string> extra;
    for (const auto& [key, text] : english->entries) {
        if (!table->entries.contains(key)) missing.push_back(key);
    }
    const auto twoDefaults = noTableKeys();
    for (const auto& [key, text] : table->entries) {
        if (!english->entries.contains(key) && !twoDefaults.contains(key)) extra.push_back(key);
    }
    EXPECT_TRUE(missing.empty()) << path.filename() << " lacks " << missing.size() << " keys: " << joined(missing);
    EXPECT_TRUE(extra.empty()) << path.filename() << " has " << extra.size() << " keys the English table lacks: "
                               << joined(extra);

    for (const auto& [key, text] : table->entries) {
        EXPECT_FALSE(text.empty()) << path.filename() << ": the text of \"" << key << "\" is empty";
        const auto englishText = english->entries.find(key);
        if (englishText == english->entries.end()) continue;
        const auto expected = formatMarkersOf(englishText->second);
        const auto actual = formatMarkersOf(text);
        EXPECT_TRUE(actual == expected) << path.filename() << ": \"" << key << "\" has the markers "
                                        << describe(actual) << " where the English text has " << describe(expected);
    }

    // A key with two English defaults: each English call site keeps its own, every other language
    // has one translation, so that no row of a translated interface stays English.
    for (const auto& key : twoDefaults) {
        if (GetParam() == "en")
            EXPECT_FALSE(table->entries.contains(key))
                << path.filename() << " holds \"" << key << "\", a key with two English defaults";
        else
            EXPECT_TRUE(table->entries.contains(key)) << path.filename() << " lacks \"" << key << "\"";
    }
}

INSTANTIATE_TEST_SUITE_P(Languages, StringTableTest, ::testing::ValuesIn(kLanguageCodes),
                         [](const ::testing::TestParamInfo<std::string>& info) { return info.param; });

TEST(StringTablesTest, NoTableKeyListIsPresent) {
    EXPECT_TRUE(std::filesystem::exists(kTableDir / "no-table-keys.txt"));
}

}  // namespace
