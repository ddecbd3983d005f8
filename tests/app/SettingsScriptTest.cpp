// The settings file from a script: a running orvessa exports and imports it when another start
// asks, and the asking start says how that went.
#include "state_services/settings/SettingsFileValidator.h"

#include "platform/display/XConnection.h"

#include "RunningOrvessa.h"

#include <gtest/gtest.h>

#include <csignal>
#include <filesystem>
#include <fstream>

using namespace orvessa::test;

namespace {

// The windows the window manager manages now (_NET_CLIENT_LIST): every dialog is one of them.
std::vector<std::uint32_t> managedWindows() {
    std::vector<std::uint32_t> windows;
    auto x = orvessa::XConnection::open(nullptr);
    if (!x) return windows;
    xcb_connection_t* c = x->get();
    auto* atom = xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, 16, "_NET_CLIENT_LIST"), nullptr);
    if (!atom) return windows;
    auto* list = xcb_get_property_reply(c, xcb_get_property(c, 0, x->root(), atom->atom, XCB_ATOM_WINDOW, 0, 4096), nullptr);
    if (list && list->format == 32) {
        const auto* ids = static_cast<const std::uint32_t*>(xcb_get_property_value(list));
        windows.assign(ids, ids + xcb_get_property_value_length(list) / 4);
    }
    std::free(list);
    std::free(atom);
    return windows;
}

} // namespace

TEST(SettingsScript, ExportAndImportThroughTheRunningInstance) {
    RunningOrvessa orvessa;
    TempDir files;

    // A relative path is the asker's: made absolute before it is sent.
    const auto exported = files / "exported.json";
    Result result = orvessa.ask({"--export-settings", std::filesystem::relative(exported).string()});
    ASSERT_EQ(result.status, 0) << result.err << orvessa.app->err();
    const std::string text = fileText(exported);
    EXPECT_EQ(validateSettingsFile(text), std::vector<std::string>{}) << text;
    const auto document = nlohmann::json::parse(text);
    EXPECT_EQ(document["previewWindowTitle"], "Seeded \"title\" ✓");
    EXPECT_EQ(document["captureFPS"], 24);

    std::ofstream(files / "import.json") << R"({"captureFPS": 60, "previewWindowTitle": "Imported", "showOverlay": true})";
    result = orvessa.ask({"--import-settings", (files / "import.json").string()});
    ASSERT_EQ(result.status, 0) << result.err;
    EXPECT_TRUE(waitUntil([&] { return fileText(orvessa.store()).find("\"Imported\"") != std::string::npos; }))
        << fileText(orvessa.store());
    const auto stored = nlohmann::json::parse(fileText(orvessa.store()));
    EXPECT_EQ(stored["values"]["captureFPS"], 60);
    EXPECT_EQ(stored["values"]["showOverlay"], true);

    // Failures come back to the asker as one line, and to no one else: no dialog opens on the
    // desktop. The next request is answered all the same.
    const auto windowsBefore = managedWindows();
    std::ofstream(files / "broken.json") << R"({"captureFPS": )";
    result = orvessa.ask({"--import-settings", (files / "broken.json").string()});
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.err, "Import Failed: The file \"" + (files / "broken.json").string() + "\" is not valid JSON.\n");
    result = orvessa.ask({"--import-settings", (files / "absent.json").string()});
    EXPECT_EQ(result.status, 1);
    EXPECT_NE(result.err.find("could not be read"), std::string::npos) << result.err;
    result = orvessa.ask({"--export-settings", (files / "missing" / "out.json").string()});
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.err.rfind("Export Failed: The file \"" + (files / "missing" / "out.json").string() + "\" could not be saved: ", 0), 0u)
        << result.err;
    EXPECT_FALSE(std::filesystem::exists(files / "missing"));
    // Once a later request is answered, a dialog queued by the failures would have been mapped.
    ASSERT_EQ(orvessa.ask({"--export-settings", (files / "after.json").string()}).status, 0);
    EXPECT_FALSE(waitUntil([&] { return managedWindows() != windowsBefore; }, std::chrono::seconds(1)))
        << "a window opened";

    EXPECT_TRUE(orvessa.app->running());
    orvessa.app->signal(SIGTERM);
    EXPECT_EQ(orvessa.app->wait(std::chrono::seconds(30)), 0) << orvessa.app->err();
    EXPECT_TRUE(orvessa.cameraSystem.calls().empty());
}

TEST(SettingsScript, WithoutARunningInstanceOrAPath) {
    TempDir config;
    const std::map<std::string, std::string> env{{"XDG_CONFIG_HOME", config.path().string()}};
    for (const char* option : {"--export-settings", "--import-settings"}) {
        Result result = orvessaOnce({option, (config / "settings.json").string()}, env);
        EXPECT_EQ(result.status, 2) << option;
        EXPECT_EQ(result.err, "orvessa: not running\n");
        result = orvessaOnce({option}, env);
        EXPECT_EQ(result.status, 64) << option;
    }
    EXPECT_FALSE(std::filesystem::exists(config / "settings.json"));
    EXPECT_FALSE(std::filesystem::exists(config / "orvessa")) << "no store is made";
}
