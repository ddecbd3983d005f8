// The hotkey manager over a recording stand-in for the key grabs (the grabs themselves run on the
// test X server in hotkeys_x11_test): what it registers in which order, its notifications, a press
// turned into its action on the main queue, and each function's action on a state with recording
// doubles around its session, alone and with the settings' reactions attached as in the program.
#include "state/SessionHarness.h"

#include "app/AppSessionActions.h"
#include "app/ShellParts.h"
#include "camera_link/LinkTestClient.h"
#include "controllers/SettingsReactions.h"
#include "platform/foundation/Log.h"
#include "state_services/hotkeys/HotkeyManager.h"
#include "support/ScopedEnv.h"
#include "ui/windows/DisplayIDIndicator.h"

#include <gtest/gtest.h>

#include <cstdlib>

using namespace orvessa;
using namespace orvessa::test;

namespace {
// The frame writer reads its port once, on first use: a free one, never the real camera link's.
class CameraLinkPort : public testing::Environment {
public:
    void SetUp() override { setenv("ORVESSA_CAMERA_LINK_PORT", std::to_string(unusedLoopbackPort()).c_str(), 1); }
};
[[maybe_unused]] testing::Environment* const cameraLinkPort = testing::AddGlobalTestEnvironment(new CameraLinkPort);

// Records registrations as the X11 grabs would take them: a chord held elsewhere or twice is refused.
class RecordingHotkeys final : public GlobalHotkeys {
public:
    struct Chord {
        int keyCode;
        std::uint32_t modifiers;
        bool operator==(const Chord&) const = default;
    };

    std::optional<HotkeyID> registerHotkey(int keyCode, std::uint32_t modifiers, std::string* error) override {
        const Chord chord{keyCode, modifiers};
        for (const auto& [id, other] : live)
            if (other == chord) return *error = "twice", std::nullopt;
        for (const auto& held : heldElsewhere)
            if (held == chord) return *error = "held", std::nullopt;
        attempts.push_back(chord);
        live.emplace(++lastID, chord);
        return lastID;
    }
    void unregisterHotkey(HotkeyID id) override { live.erase(id); }

    void press(HotkeyID id) { pressed_(id); }
    void lose(HotkeyID id) {
        live.erase(id);
        lost_(id);
    }
    std::optional<HotkeyID> idOf(Chord chord) const {
        for (const auto& [id, other] : live)
            if (other == chord) return id;
        return std::nullopt;
    }

    std::map<HotkeyID, Chord> live;
    std::vector<Chord> attempts; // successful registrations, in order
    std::vector<Chord> heldElsewhere;
    HotkeyID lastID = 100;
};

struct HotkeyHarness : SessionHarness {
    HotkeyManager& manager(std::map<std::string, std::string> letters = {}) {
        AppState& s = state ? *state : launch();
        auto bound = s.hotkeyLetters.get();
        for (const auto& [id, letter] : letters) bound[id] = letter;
        s.hotkeyLetters = bound;
        auto fake = std::make_unique<RecordingHotkeys>();
        hotkeys = fake.get();
        HotkeyManagerEnvironment environment{&center, std::move(fake), [this] { log.push_back("delegate.toggleMenuWindow"); }};
        made = std::make_unique<HotkeyManager>(s, std::move(environment));
        return *made;
    }
    // The settings' reactions, made as the delegate makes them after start-up, over the
    // application's own session actions (they reach the doubles of the session harness).
    void attachReactions() {
        actions = std::make_unique<AppSessionActions>(
            AppSessionActions::Environment{*state, *permissions, parts, shellParts, badge, {}, {}, {}, {}});
        reactions = std::make_unique<SettingsReactions>(*state, *actions, *store);
        scheduler.runPending();
    }

    ~HotkeyHarness() {
        made.reset();
        reactions.reset();
    }

    RecordingHotkeys* hotkeys = nullptr;
    std::unique_ptr<HotkeyManager> made;
    ShellParts shellParts;
    DisplayIDIndicator badge; // never shown here
    std::unique_ptr<AppSessionActions> actions;
    std::unique_ptr<SettingsReactions> reactions;
};

// What a call printed to standard output.
template <class Call>
std::string printed(Call call) {
    testing::internal::CaptureStdout();
    call();
    return testing::internal::GetCapturedStdout();
}

using Chord = RecordingHotkeys::Chord;
} // namespace

TEST(HotkeyManager, RegistersFunctionsInTheirOrderThenRatiosSoTheLaterOfTwoChordsFails) {
    HotkeyHarness h;
    h.launch().savedRatios = {SavedRatio{"b", "B", 3, 2}};
    std::string out = printed([&] {
        h.manager({{"pip_window", "P"}, {"mirroring_shortcut", "M"}, {"open_menu", "m"}, {"ratio_b", "P"},
                   {"ratio_16:9", "numpad5"}, {"lock_frame", "½"}, {"capture_cursor", ""}});
    });
    EXPECT_EQ(out, "Failed to register hotkey for open_menu: m\n"
                   "Failed to register hotkey for lock_frame: Invalid key code for '½'\n"
                   "Failed to register hotkey for ratio_b: P\n");
    EXPECT_EQ(h.hotkeys->attempts, (std::vector<Chord>{{46, 0x300}, {35, 0x300}, {87, 0x300}}));
    const auto registered = h.made->registeredHotkeys();
    EXPECT_EQ(registered.size(), 3u);
    EXPECT_TRUE(registered.contains("mirroring_shortcut") && registered.contains("pip_window") && registered.contains("ratio_16:9"));
}

// Only functions and the ratios that exist take a key; every binding stays in the table.
TEST(HotkeyManager, OnlyFunctionsAndExistingRatiosAreRegistered) {
    const struct {
        const char* id;
        bool registered;
    } cases[] = {
        {"lock_frame", true},           {"ratio_16:9", true},         {"ratio_Custom", true},
        {"ratio_c0ffee", true},         {"some_later_function", false}, {"ratio_gone", false},
        {"Ratio_16:9", false},          {"ratio_", false},             {"lock_frame ", false},
    };
    HotkeyHarness h;
    h.launch().savedRatios = {SavedRatio{"c0ffee", "Wide", 32, 9}};
    std::map<std::string, std::string> letters;
    char key = 'A';
    for (const auto& c : cases) letters[c.id] = std::string(1, key++);
    HotkeyManager& manager = h.manager(letters);
    for (const auto& c : cases) EXPECT_EQ(manager.registeredHotkeys().contains(c.id), c.registered) << c.id;
    EXPECT_EQ(h.hotkeys->live.size(), 4u);

    // One binding changed alone: the same.
    h.state->updateHotkeyLetter("ratio_gone", "Z");
    h.state->updateHotkeyLetter("ratio_c0ffee", "Y");
    EXPECT_FALSE(manager.registeredHotkeys().contains("ratio_gone"));
    EXPECT_TRUE(manager.registeredHotkeys().contains("ratio_c0ffee"));
    EXPECT_EQ(h.hotkeys->live.size(), 4u);
    for (const auto& c : cases) EXPECT_TRUE(h.state->hotkeyLetters.get().contains(c.id)) << c.id;
}

TEST(HotkeyManager, AChordHeldByAnotherProgramIsReportedAndTheOthersWork) {
    HotkeyHarness h;
    AppState& s = h.launch();
    (void)s;
    auto fake = std::make_unique<RecordingHotkeys>();
    fake->heldElsewhere = {{46, 0x300}};
    RecordingHotkeys& hotkeys = *fake;
    h.state->hotkeyLetters = {{"mirroring_shortcut", "M"}, {"lock_frame", "L"}};
    std::unique_ptr<HotkeyManager> manager;
    EXPECT_EQ(printed([&] { manager = std::make_unique<HotkeyManager>(*h.state, HotkeyManagerEnvironment{&h.center, std::move(fake), {}}); }),
              "Failed to register hotkey for mirroring_shortcut: M\n");
    hotkeys.press(*hotkeys.idOf({37, 0x300}));
    h.scheduler.runPending();
    EXPECT_TRUE(h.state->lockFrame.get());
    manager->unregisterAllHotkeys();
    EXPECT_TRUE(hotkeys.live.empty());
}

TEST(HotkeyManager, FollowsItsNotifications) {
    HotkeyHarness h;
    HotkeyManager& manager = h.manager({{"mirroring_shortcut", "M"}, {"lock_frame", "L"}});
    AppState& s = *h.state;
    h.hotkeys->attempts.clear();

    // New modifiers: everything again from the posted map, with the new mask.
    s.useOptionKey = true;
    h.center.post("UpdateHotkeys", nullptr, {{"object", std::map<std::string, std::string>{{"lock_frame", "K"}, {"pip_window", ""}}}});
    EXPECT_EQ(h.hotkeys->attempts, (std::vector<Chord>{{40, 0xB00}}));
    EXPECT_EQ(h.hotkeys->live.size(), 1u);
    // Any other object changes nothing.
    h.center.post("UpdateHotkeys", nullptr, {{"object", std::string("lock_frame")}});
    h.center.post("UpdateHotkeys");
    EXPECT_EQ(h.hotkeys->live.size(), 1u);

    // One binding: from the state's table; cleared, it stays unregistered and the others stay.
    h.center.post("UpdateHotkeys", nullptr, {{"object", s.hotkeyLetters.get()}});
    ASSERT_EQ(h.hotkeys->live.size(), 2u);
    s.updateHotkeyLetter("mirroring_shortcut", "");
    EXPECT_EQ(manager.registeredHotkeys().size(), 1u);
    EXPECT_TRUE(manager.registeredHotkeys().contains("lock_frame"));
    h.hotkeys->attempts.clear();
    s.updateHotkeyLetter("ratio_16:9", "9");
    EXPECT_EQ(h.hotkeys->attempts, (std::vector<Chord>{{25, 0xB00}}));
    h.center.post("UpdateHotkey", nullptr, {{"object", 7}});
    EXPECT_EQ(manager.registeredHotkeys().size(), 2u);
}

TEST(HotkeyManager, APressRunsItsFunctionLaterOnTheMainQueue) {
    HotkeyHarness h;
    HotkeyManager& manager = h.manager({{"lock_frame", "L"}, {"ratio_16:9", "9"}});
    AppState& s = *h.state;
    const auto lock = manager.registeredHotkeys().at("lock_frame");
    h.hotkeys->press(lock);
    EXPECT_FALSE(s.lockFrame.get()) << "not inside the key event";
    h.scheduler.runPending();
    EXPECT_TRUE(s.lockFrame.get());

    h.hotkeys->press(manager.registeredHotkeys().at("ratio_16:9"));
    h.scheduler.runPending();
    EXPECT_EQ(s.selectedAspectRatio.get().id, "16:9");

    EXPECT_EQ(printed([&] { h.hotkeys->press(4242); }), "Unknown hotkey pressed with ID 4242\n");
    // A binding the state no longer knows is not found either.
    auto letters = s.hotkeyLetters.get();
    letters.erase("lock_frame");
    s.hotkeyLetters = letters;
    EXPECT_EQ(printed([&] { h.hotkeys->press(lock); }), "Unknown hotkey pressed with ID " + std::to_string(lock) + "\n");
    h.scheduler.runPending();
    EXPECT_TRUE(s.lockFrame.get());

    // A press queued before the manager ends runs nothing.
    h.hotkeys->press(manager.registeredHotkeys().at("ratio_16:9"));
    h.made.reset();
    s.selectedAspectRatio = *AspectRatio::preset("4:3");
    h.scheduler.runPending();
    EXPECT_EQ(s.selectedAspectRatio.get().id, "4:3");
}

TEST(HotkeyManager, AHotkeyLostToAKeyboardChangeIsReported) {
    HotkeyHarness h;
    HotkeyManager& manager = h.manager({{"lock_frame", "L"}});
    const auto id = manager.registeredHotkeys().at("lock_frame");
    EXPECT_EQ(printed([&] { h.hotkeys->lose(id); }), "Failed to register hotkey for lock_frame: L\n");
    EXPECT_TRUE(manager.registeredHotkeys().empty());
}

TEST(HotkeyManager, SaysOnceThatAWaylandSessionNeedsX11AndGoesOn) {
    ScopedEnv wayland("WAYLAND_DISPLAY", "wayland-0");
    std::vector<std::string> lines;
    Log::Capture capture([&](LogLevel, const std::string&, const std::string& message) {
        if (message.find("X11 session") != std::string::npos) lines.push_back(message);
    });
    HotkeyHarness h;
    HotkeyManager& manager = h.manager({{"lock_frame", "L"}, {"pip_window", "P"}});
    h.center.post("UpdateHotkeys", nullptr, {{"object", h.state->hotkeyLetters.get()}});
    EXPECT_EQ(lines.size(), 1u);
    EXPECT_EQ(manager.registeredHotkeys().size(), 2u);
}

// The setting switches only change their setting: applying and saving it is the settings' reactions'
// work, the same for a hotkey as for the popup's switch.
TEST(HotkeyActions, SettingSwitchesFlipTheirSettingOnly) {
    const struct {
        const char* id;
        Published<bool> AppState::*flag;
        CallLog calls = {}; // the state's own subscribers
    } cases[] = {
        {"always_show_frame", &AppState::showFrame},     {"focus_overlay", &AppState::showOverlay},
        {"capture_cursor", &AppState::captureCursor},    {"show_mouse_clicks", &AppState::captureMouseClicks},
        {"blur_content", &AppState::blurContent},        {"blur_specific_apps", &AppState::blurSpecificApps},
        {"hide_preview_window", &AppState::hidePreviewWindow},
        {"toggle_toolbar_visibility", &AppState::showToolbar, {"toolbarWindow(0)"}},
        {"lock_frame", &AppState::lockFrame},            {"pip_window", &AppState::showPipWindow},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.id);
        HotkeyHarness h;
        HotkeyManager& manager = h.manager();
        AppState& s = *h.state;
        const bool before = (s.*c.flag).get();
        h.take();
        s.hasPendingSave = false;
        int changes = 0;
        Cancellable watch = (s.*c.flag).publisher().sink([&](const bool&) { ++changes; });
        changes = 0;
        manager.executeFunction(c.id);
        EXPECT_EQ((s.*c.flag).get(), !before);
        EXPECT_EQ(changes, 1) << "subscribers see one change";
        EXPECT_EQ(h.take(), c.calls);
        EXPECT_FALSE(s.hasPendingSave);
        manager.executeFunction(c.id);
        EXPECT_EQ((s.*c.flag).get(), before);
    }
}

// With the settings' reactions attached, as in the program, a setting hotkey is applied once and
// written once, or not at all where the setting has nothing to apply or save yet.
TEST(HotkeyActions, TheSettingsReactionsApplyAndSaveEachSwitchOnce) {
    using SetUp = std::function<void(HotkeyHarness&)>;
    const SetUp idle = [](HotkeyHarness&) {};
    const SetUp frameShown = [](HotkeyHarness& h) { h.state->showFrame = true; };
    const SetUp mirroring = [](HotkeyHarness& h) { h.state->startCapture(); };
    const SetUp appChosen = [](HotkeyHarness& h) { h.state->blurredApps = std::vector<BlurredApp>{BlurredApp("org.gimp", true)}; };
    const struct {
        const char* id;
        const SetUp& before;
        Published<bool> AppState::*flag;
        const char* key;
        CallLog calls;
        bool saved = true;
    } cases[] = {
        {"always_show_frame", idle, &AppState::showFrame, AppState::kShowFrameKey, {"createFrameOverlay"}},
        {"always_show_frame", frameShown, &AppState::showFrame, AppState::kShowFrameKey, {"removeFrameOverlay"}},
        {"focus_overlay", idle, &AppState::showOverlay, AppState::kShowOverlayKey, {}, false},
        {"focus_overlay", frameShown, &AppState::showOverlay, AppState::kShowOverlayKey, {"createFrameOverlay"}},
        {"focus_overlay", mirroring, &AppState::showOverlay, AppState::kShowOverlayKey, {"createFrameOverlay"}},
        {"capture_cursor", idle, &AppState::captureCursor, AppState::kCaptureCursorKey, {}},
        {"capture_cursor", mirroring, &AppState::captureCursor, AppState::kCaptureCursorKey, {"updateCaptureSettings(0,0)"}},
        {"show_mouse_clicks", mirroring, &AppState::captureMouseClicks, AppState::kCaptureMouseClicksKey,
         {"updateCaptureSettings(1,1)"}},
        {"blur_content", idle, &AppState::blurContent, AppState::kBlurContentKey, {}},
        {"blur_content", mirroring, &AppState::blurContent, AppState::kBlurContentKey, {"updateBlurEffect(1)"}},
        {"blur_specific_apps", appChosen, &AppState::blurSpecificApps, AppState::kBlurSpecificAppsKey, {}},
        {"hide_preview_window", idle, &AppState::hidePreviewWindow, AppState::kHidePreviewWindowKey, {}},
        {"hide_preview_window", mirroring, &AppState::hidePreviewWindow, AppState::kHidePreviewWindowKey,
         {"updatePreviewWindowPosition"}},
        {"toggle_toolbar_visibility", idle, &AppState::showToolbar, AppState::kShowToolbarKey, {"toolbarWindow(0)"}},
        {"toggle_toolbar_visibility", frameShown, &AppState::showToolbar, AppState::kShowToolbarKey,
         {"toolbarWindow(0)", "createFrameOverlay"}},
        {"lock_frame", idle, &AppState::lockFrame, AppState::kLockFrameKey, {}},
        {"pip_window", idle, &AppState::showPipWindow, AppState::kShowPipWindowKey, {}},
        {"pip_window", mirroring, &AppState::showPipWindow, AppState::kShowPipWindowKey, {"setPipWindowVisible(1)"}},
    };
    for (const auto& c : cases) {
        HotkeyHarness h;
        HotkeyManager& manager = h.manager();
        AppState& s = *h.state;
        c.before(h);
        h.attachReactions();
        h.scheduler.advance(1.0); // what the set-up saved is written
        SCOPED_TRACE(std::string(c.id) + (s.isMirroring.get() ? ", mirroring" : s.showFrame.get() ? ", frame shown" : ""));
        const bool before = (s.*c.flag).get();
        h.take();
        WriteCounter counter(*h.store);

        manager.executeFunction(c.id);
        h.scheduler.runPending();
        EXPECT_EQ((s.*c.flag).get(), !before);
        EXPECT_EQ(h.take(), c.calls);
        EXPECT_EQ(s.hasPendingSave, c.saved);
        h.scheduler.advance(1.0);
        EXPECT_EQ(counter.writes, c.saved ? 1 : 0);
        if (c.saved) {
            EXPECT_EQ(h.store->boolForKey(c.key), !before);
        }
        EXPECT_EQ(h.take(), CallLog{}) << "nothing follows later";
    }
}

TEST(HotkeyActions, TheOtherFunctionsCallTheirOwners) {
    const struct {
        const char* id;
        CallLog calls;
    } cases[] = {
        {"resize_frame_to_active_window_one_time", {"follower.snapFrameToActiveWindow"}},
        {"resize_frame_to_active_window_auto", {"follower.toggleAutoFollowActiveWindow"}},
        {"toggle_toolbar", {"frameView.handleToolbarAction(7)"}},
        {"rotate_position", {"frameView.handleToolbarAction(19)"}},
        {"toggle_spotlight", {"frameView.handleToolbarAction(12)"}},
        {"toggle_laser_pointer", {"frameView.handleToolbarAction(13)"}},
        {"toggle_zoom_pointer", {"frameView.handleToolbarAction(14)"}},
        {"toggle_timer", {"frameView.handleToolbarAction(17)"}},
        {"toggle_pause_play", {"frameView.handleToolbarAction(18)"}},
        {"open_menu", {"delegate.toggleMenuWindow"}},
        {"resize_active_window_to_frame", {}}, // neither shown nor mirrored
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.id);
        HotkeyHarness h;
        HotkeyManager& manager = h.manager();
        h.state->hasPendingSave = false;
        h.take();
        manager.executeFunction(c.id);
        EXPECT_EQ(h.take(), c.calls);
        EXPECT_FALSE(h.state->hasPendingSave);
    }
}

TEST(HotkeyActions, KeystrokesGoThroughTheStatesAction) {
    HotkeyHarness h;
    HotkeyManager& manager = h.manager();
    manager.executeFunction("toggle_keystrokes");
    EXPECT_TRUE(h.state->showKeystrokes.get());
    manager.executeFunction("toggle_keystrokes");
    EXPECT_FALSE(h.state->showKeystrokes.get());
}

TEST(HotkeyActions, TheActiveWindowIsResizedToTheCaptureRectangleWhileTheFrameShows) {
    HotkeyHarness h;
    HotkeyManager& manager = h.manager();
    AppState& s = *h.state;
    s.showFrame = true;
    const RectL rect = s.calculateCaptureRect();
    h.take();
    manager.executeFunction("resize_active_window_to_frame");
    EXPECT_EQ(h.take(), CallLog{"resizer.resizeActiveWindow" + rectText(rect)});
    EXPECT_FALSE(rect.isEmpty());
}

TEST(HotkeyActions, StartAndStopMirroring) {
    HotkeyHarness h;
    HotkeyManager& manager = h.manager();
    AppState& s = *h.state;
    manager.executeFunction("mirroring_shortcut");
    EXPECT_TRUE(s.isMirroring.get());
    EXPECT_EQ(h.controllers.size(), 1u);
    EXPECT_EQ(h.toast(), "Mirroring started");
    manager.executeFunction("mirroring_shortcut");
    EXPECT_FALSE(s.isMirroring.get());
    EXPECT_EQ(h.toast(), "Mirroring stopped");
}

TEST(HotkeyActions, StartingForACameraThatIsNotReadyIsRefused) {
    HotkeyHarness h;
    HotkeyManager& manager = h.manager();
    AppState& s = *h.state;
    s.virtualCameraEnabled = true;
    h.camera.status = VirtualCameraManager::Status::waitingForApproval();
    h.take();
    manager.executeFunction("mirroring_shortcut");
    EXPECT_EQ(h.alerts.alerts.size(), 1u);
    EXPECT_FALSE(s.isMirroring.get());
    EXPECT_TRUE(h.controllers.empty());
}

TEST(HotkeyActions, RatioHotkeysSelectPresetsAndSavedRatios) {
    HotkeyHarness h;
    HotkeyManager& manager = h.manager();
    AppState& s = *h.state;
    manager.executeFunction("ratio_16:9");
    EXPECT_EQ(s.selectedAspectRatio.get().id, "16:9");
    s.savedRatios = {SavedRatio{"c0ffee", "Wide", 32, 9}};
    manager.executeFunction("ratio_c0ffee");
    EXPECT_EQ(s.selectedAspectRatio.get().id, "c0ffee");
    EXPECT_TRUE(s.isUserCreatedRatioSelected());
}

TEST(HotkeyActions, AnUnknownFunctionIsReportedAndChangesNothing) {
    HotkeyHarness h;
    HotkeyManager& manager = h.manager();
    AppState& s = *h.state;
    s.hasPendingSave = false;
    h.take();
    const auto ratio = s.selectedAspectRatio.get();
    for (const char* id : {"nonsense", "Ratio_16:9", "mirroring_shortcut "}) {
        EXPECT_EQ(printed([&] { manager.executeFunction(id); }), std::string("Unknown function: ") + id + "\n");
    }
    EXPECT_EQ(h.take(), CallLog{});
    EXPECT_FALSE(s.hasPendingSave);
    EXPECT_FALSE(s.isMirroring.get());
    EXPECT_EQ(s.selectedAspectRatio.get(), ratio);
}
