// What a save cut short by a kill leaves beside the settings and the autostart entry: the next
// start that holds the single-instance lock removes it, and only it; a start that hands its work to
// the running instance removes nothing.
#include "RunningOrvessa.h"

#include "platform/foundation/DefaultsStore.h"

#include <gtest/gtest.h>

#include <csignal>
#include <filesystem>
#include <fstream>
#include <set>
#include <sys/wait.h>
#include <unistd.h>

using namespace orvessa::test;

namespace {

constexpr const char* kEntry = "autostart/com.tevandel.Orvessa.desktop";

// The names in the settings folder and in the autostart folder, relative to the configuration folder.
std::set<std::string> namesIn(const std::filesystem::path& configHome) {
    std::set<std::string> names;
    for (const char* folder : {"orvessa", "autostart"}) {
        std::error_code ec;
        for (std::filesystem::directory_iterator it(configHome / folder, ec), end; !ec && it != end; it.increment(ec))
            names.insert(std::string(folder) + "/" + it->path().filename().string());
    }
    return names;
}

void writeText(const std::filesystem::path& path, const std::string& text) {
    std::filesystem::create_directories(path.parent_path());
    std::ofstream(path) << text;
}

} // namespace

TEST(SaveLeftovers, AStartRemovesThoseOfTheSettingsAndOfTheAutostartEntryAndNothingElse) {
    const std::set<std::string> leftovers{"orvessa/.defaults.json.aB3xY9", "orvessa/.defaults.json.Q1w2E3",
                                          "autostart/.com.tevandel.Orvessa.desktop.k9LmN0"};
    const std::set<std::string> kept{"orvessa/defaults.json", "orvessa/.defaults.json.1234567", kEntry};
    RunningOrvessa orvessa([&](const std::filesystem::path& configHome) {
        writeText(configHome / kEntry, "[Desktop Entry]\nType=Application\nName=Orvessa\nExec=orvessa\n");
        writeText(configHome / "orvessa/.defaults.json.1234567", "someone else's");
        for (const auto& name : leftovers) writeText(configHome / name, "{\"$format\": 1, \"val");
    });
    TempDir files;
    ASSERT_EQ(orvessa.ask({"--export-settings", (files / "settings.json").string()}).status, 0) << orvessa.app->err();
    orvessa.app->signal(SIGTERM);
    ASSERT_EQ(orvessa.app->wait(std::chrono::seconds(30)), 0) << orvessa.app->err();

    EXPECT_EQ(namesIn(orvessa.config.path()), kept);
    const std::string err = orvessa.app->err();
    for (const auto& name : leftovers)
        EXPECT_NE(err.find("removed " + (orvessa.config / name).string() + ", left by a save that did not finish\n"),
                  std::string::npos)
            << err;
}

TEST(SaveLeftovers, ASaveKilledBeforeItsRenameLeavesNothingOnceStartedAgain) {
    RunningOrvessa orvessa([](const std::filesystem::path& configHome) {
        const auto store = configHome / "orvessa" / "defaults.json";
        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            orvessa::DefaultsStore killed(store);
            killed.setFailBeforeRename([] {
                ::raise(SIGKILL);
                return false;
            });
            killed.setInteger("captureFPS", 60);
            ::_exit(3); // never killed
        }
        int status = 0;
        ASSERT_EQ(::waitpid(child, &status, 0), child);
        ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << "status " << status;
        const auto names = namesIn(configHome);
        ASSERT_EQ(names.size(), 2u) << "the settings and what the killed save left";
        const std::string leftover = *names.begin();
        ASSERT_EQ(leftover.rfind("orvessa/.defaults.json.", 0), 0u) << leftover;
        EXPECT_NE(fileText(configHome / leftover).find("\"captureFPS\": 60"), std::string::npos);
    });
    TempDir files;
    ASSERT_EQ(orvessa.ask({"--export-settings", (files / "settings.json").string()}).status, 0) << orvessa.app->err();
    const auto exported = nlohmann::json::parse(fileText(files / "settings.json"));
    EXPECT_EQ(exported["captureFPS"], 24) << "the settings as the last finished save left them";
    EXPECT_EQ(exported["previewWindowTitle"], "Seeded \"title\" ✓");
    orvessa.app->signal(SIGTERM);
    ASSERT_EQ(orvessa.app->wait(std::chrono::seconds(30)), 0) << orvessa.app->err();

    EXPECT_EQ(namesIn(orvessa.config.path()), std::set<std::string>{"orvessa/defaults.json"});
    const auto stored = orvessa::DefaultsStore::decode(fileText(orvessa.store()));
    ASSERT_TRUE(stored.has_value()) << fileText(orvessa.store());
    EXPECT_EQ(stored->at("captureFPS"), orvessa::DefaultsValue(24));
}

TEST(SaveLeftovers, AStartThatHandsItsWorkToTheRunningInstanceRemovesNothing) {
    RunningOrvessa orvessa;
    TempDir files;
    ASSERT_EQ(orvessa.ask({"--export-settings", (files / "settings.json").string()}).status, 0) << orvessa.app->err();
    // As the running instance's own saves, under way.
    const std::set<std::string> underWay{"orvessa/.defaults.json.aB3xY9", "autostart/.com.tevandel.Orvessa.desktop.k9LmN0"};
    for (const auto& name : underWay) writeText(orvessa.config / name, "being written");

    for (const auto& arguments : std::vector<std::vector<std::string>>{{"--import-settings", (files / "settings.json").string()},
                                                                        {"--export-settings", (files / "again.json").string()},
                                                                        {}}) {
        const Result second = orvessaOnce(arguments, orvessa.env);
        EXPECT_EQ(second.status, 0) << (arguments.empty() ? "a plain start" : arguments[0]) << ": " << second.err;
        for (const auto& name : underWay) EXPECT_TRUE(std::filesystem::exists(orvessa.config / name)) << name;
    }
    EXPECT_TRUE(orvessa.app->running());
    EXPECT_EQ(orvessa.app->err().find("left by a save that did not finish"), std::string::npos) << orvessa.app->err();
}
