#include "platform/foundation/DefaultsStore.h"
#include "support/FilePermissions.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <sys/stat.h>

using namespace orvessa;
using orvessa::test::TempDir;

namespace {
std::string readFile(const std::filesystem::path& path) {
    std::ifstream in(path);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

void writeFile(const std::filesystem::path& path, const std::string& text) {
    std::filesystem::create_directories(path.parent_path());
    std::ofstream(path) << text;
}

unsigned modeOf(const std::filesystem::path& path) {
    struct stat st {};
    stat(path.c_str(), &st);
    return st.st_mode & 0777;
}
} // namespace

TEST(DefaultsStore, EveryValueTypeSurvivesAReload) {
    TempDir dir;
    const auto file = dir / "orvessa" / "defaults.json";
    const DefaultsDictionary values{
        {"flag", true},
        {"integer", 60},
        {"double", 0.7},
        {"text", "500"},
        {"data", DefaultsData{0, 1, 2, 250, 255}},
        {"array", DefaultsArray{1, "two", 3.5}},
        {"dict", DefaultsDictionary{{"mirroring_shortcut", "M"}, {"n", 3}}},
        {"color", ArchivedColor{1, 0, 0.5, 0.25}},
        {"rect", ArchivedRect{10, 20.5, 300, 200}},
        {"rects", ArchivedRectMap{{"16:9", {0.1, 0.2, 0.5, 0.5}}, {"4:3", {0, 0, 1, 1}}}},
    };
    {
        DefaultsStore store(file);
        DefaultsStore::Batch batch(store);
        for (const auto& [key, value] : values) store.set(key, value);
    }
    DefaultsStore reloaded(file);
    for (const auto& [key, value] : values) {
        auto read = reloaded.object(key);
        ASSERT_TRUE(read) << key;
        EXPECT_EQ(*read, value) << key;
    }
    EXPECT_EQ(modeOf(file), 0600u);
    EXPECT_EQ(modeOf(file.parent_path()), 0700u);
    const auto text = readFile(file);
    EXPECT_NE(text.find("\"$format\": 1"), std::string::npos);
    EXPECT_NE(text.find("\"integer\": 60"), std::string::npos);
    EXPECT_NE(text.find("\"$rect\""), std::string::npos);
}

TEST(DefaultsStore, RegisteredDefaultsAnswerButAreNeverWritten) {
    TempDir dir;
    const auto file = dir / "defaults.json";
    DefaultsStore store(file);
    store.registerDefaults({{"captureCursor", true}, {"selectedAspectRatioName", "21:9"}});
    EXPECT_TRUE(store.boolForKey("captureCursor"));
    EXPECT_EQ(store.stringForKey("selectedAspectRatioName"), "21:9");
    EXPECT_FALSE(store.hasPersistentValue("captureCursor"));
    store.setBool("captureCursor", false);
    EXPECT_FALSE(store.boolForKey("captureCursor"));
    store.removeObject("captureCursor");
    EXPECT_TRUE(store.boolForKey("captureCursor")); // the registered value answers again
    EXPECT_EQ(readFile(file).find("selectedAspectRatioName"), std::string::npos);
}

TEST(DefaultsStore, GetterConversions) {
    struct Case {
        DefaultsValue stored;
        bool flag;
        std::optional<std::int64_t> integer;
        std::optional<double> real;
        std::optional<std::string> text;
    };
    const Case cases[] = {
        {true, true, 1, 1.0, std::nullopt},
        {0, false, 0, 0.0, "0"},
        {60, true, 60, 60.0, "60"},
        {2.75, true, 2, 2.75, "2.75"},
        {"60", true, 60, 60.0, "60"},
        {"YES", true, std::nullopt, std::nullopt, "YES"},
        {"true", true, std::nullopt, std::nullopt, "true"},
        {"1", true, 1, 1.0, "1"},
        {"no", false, std::nullopt, std::nullopt, "no"},
        {1e300, true, std::nullopt, 1e300, "1e+300"},
        {DefaultsDictionary{{"a", 1}}, false, std::nullopt, std::nullopt, std::nullopt},
        {DefaultsData{1}, false, std::nullopt, std::nullopt, std::nullopt},
    };
    TempDir dir;
    DefaultsStore store(dir / "defaults.json");
    for (const auto& c : cases) {
        store.set("k", c.stored);
        SCOPED_TRACE(store.stringForKey("k").value_or("<not text>"));
        EXPECT_EQ(store.boolForKey("k"), c.flag);
        EXPECT_EQ(store.integerValue("k"), c.integer);
        EXPECT_EQ(store.doubleValue("k"), c.real);
        EXPECT_EQ(store.stringForKey("k"), c.text);
    }
    EXPECT_FALSE(store.dictionaryForKey("k"));
    EXPECT_EQ(store.integerForKey("missing"), 0);
    EXPECT_FALSE(store.object("missing"));
}

TEST(DefaultsStore, ExactIntegerChecksRangeAndIntegrality) {
    EXPECT_EQ(exactInteger<std::uint32_t>(DefaultsValue(4294967295.0)), 4294967295u);
    EXPECT_FALSE(exactInteger<std::uint32_t>(DefaultsValue(4294967296.0)));
    EXPECT_FALSE(exactInteger<std::uint32_t>(DefaultsValue(-1)));
    EXPECT_FALSE(exactInteger<int>(DefaultsValue(16.5)));
    EXPECT_EQ(exactInteger<int>(DefaultsValue(16.0)), 16);
    EXPECT_FALSE(exactInteger<int>(DefaultsValue(std::nan(""))));
    EXPECT_FALSE(exactInteger<int>(DefaultsValue("16")));
}

TEST(DefaultsStore, MalformedValuesDropOnlyTheirOwnKey) {
    TempDir dir;
    const auto file = dir / "defaults.json";
    writeFile(file, R"({"$format": 1, "values": {
        "good": 5,
        "unknownTag": {"$nope": 1},
        "twoTags": {"$data": "AA==", "$dict": {}},
        "badBase64": {"$data": "A*=="},
        "badRect": {"$rect": [1, 2, 3]},
        "badColor": {"$color": {"space": "sRGB", "r": 1, "g": 0, "b": 0}},
        "badNested": {"$dict": {"a": {"$rect": "x"}}},
        "alsoGood": {"$dict": {"a": "b"}}
    }})");
    DefaultsStore store(file);
    EXPECT_EQ(store.persistentKeys(), (std::vector<std::string>{"alsoGood", "good"}));
}

TEST(DefaultsStore, CorruptFileIsMovedAsideAndTheRunStartsFromDefaults) {
    for (const std::string text : {"not json", "[1,2]", R"({"values": {}})", R"({"$format": 2, "values": {}})",
                                   R"({"$format": 1, "values": []})"}) {
        TempDir dir;
        const auto file = dir / "defaults.json";
        writeFile(file, text);
        testing::internal::CaptureStderr();
        DefaultsStore store(file);
        const auto err = testing::internal::GetCapturedStderr();
        EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1) << text;
        EXPECT_TRUE(store.persistentKeys().empty());
        EXPECT_EQ(readFile(dir / "defaults.json.bad"), text);
        store.setInteger("captureFPS", 60);
        EXPECT_EQ(DefaultsStore(file).integerForKey("captureFPS"), 60);
    }
}

TEST(DefaultsStore, FailedSaveLeavesTheOldFileAndNoTemporaryFile) {
    TempDir dir;
    const auto file = dir / "defaults.json";
    DefaultsStore store(file);
    store.setInteger("a", 1);
    const auto before = readFile(file);
    store.setFailBeforeRename([] { return true; });
    testing::internal::CaptureStderr();
    store.setInteger("a", 2);
    store.setInteger("a", 3);
    const auto err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1); // one line, not one per attempt
    EXPECT_FALSE(store.lastSaveSucceeded());
    EXPECT_EQ(readFile(file), before);
    EXPECT_EQ(store.integerForKey("a"), 3); // kept in memory
    store.setFailBeforeRename(nullptr);
    store.setInteger("a", 4);
    EXPECT_TRUE(store.lastSaveSucceeded());
    EXPECT_EQ(DefaultsStore(file).integerForKey("a"), 4);
    int entries = 0;
    for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator(dir.path())) ++entries;
    EXPECT_EQ(entries, 1);
}

TEST(DefaultsStore, BatchWritesOnceAndClearAllWritesAtOnce) {
    TempDir dir;
    const auto file = dir / "defaults.json";
    DefaultsStore store(file);
    int writes = 0;
    store.setFailBeforeRename([&] {
        ++writes;
        return false;
    });
    {
        DefaultsStore::Batch outer(store);
        store.setBool("a", true);
        {
            DefaultsStore::Batch inner(store);
            store.setBool("b", true);
        }
        store.removeObject("a");
        EXPECT_EQ(writes, 0);
    }
    EXPECT_EQ(writes, 1);
    store.clearAll();
    EXPECT_EQ(writes, 2);
    EXPECT_TRUE(DefaultsStore(file).persistentKeys().empty());
}

TEST(DefaultsStore, NonFiniteNumbersAreNeverWritten) {
    TempDir dir;
    const auto file = dir / "defaults.json";
    DefaultsStore store(file);
    store.set("nan", std::nan(""));
    store.set("rect", ArchivedRect{0, 0, INFINITY, 1});
    store.setDouble("ok", 1.5);
    EXPECT_EQ(DefaultsStore(file).persistentKeys(), (std::vector<std::string>{"ok"}));
}

TEST(DefaultsStore, UnwritableFolderKeepsValuesAndSaysSoOnce) {
    TempDir dir;
    std::filesystem::permissions(dir.path(), std::filesystem::perms::owner_read | std::filesystem::perms::owner_exec);
    test::FilePermissionsApply asAUser;
    DefaultsStore store(dir / "orvessa" / "defaults.json");
    testing::internal::CaptureStderr();
    store.setBool("a", true);
    store.setBool("b", true);
    const auto err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1);
    EXPECT_TRUE(store.boolForKey("b"));
}

TEST(DefaultsStore, PathFollowsXdgConfigHomeOnlyWhenAbsolute) {
    const char* savedConfig = std::getenv("XDG_CONFIG_HOME");
    const std::string saved = savedConfig ? savedConfig : "";
    setenv("HOME", "/home/someone", 1);
    setenv("XDG_CONFIG_HOME", "/cfg", 1);
    EXPECT_EQ(DefaultsStore::defaultPath(), "/cfg/orvessa/defaults.json");
    for (const char* ignored : {"relative/dir", ""}) {
        setenv("XDG_CONFIG_HOME", ignored, 1);
        EXPECT_EQ(DefaultsStore::defaultPath(), "/home/someone/.config/orvessa/defaults.json");
    }
    if (savedConfig) setenv("XDG_CONFIG_HOME", saved.c_str(), 1);
    else unsetenv("XDG_CONFIG_HOME");
}
