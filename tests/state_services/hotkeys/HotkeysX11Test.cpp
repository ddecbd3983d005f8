// Global hotkeys on the test X server, pressed with xdotool: once per press whatever the lock keys
// and however long the key is held, the new chord after new modifiers, chords that another program
// holds or that two functions share, every chord free again once the manager ends, and no key taken
// for an id that is no function and no existing ratio.
#include "state/AppStateHarness.h"

#include "state_services/hotkeys/HotkeyManager.h"
#include "support/Process.h"
#include "support/QtApplication.h"
#include "support/XClient.h"

#include <gtest/gtest.h>

#include <thread>

using namespace orvessa;
using namespace orvessa::test;
using namespace std::chrono_literals;

namespace {

// X key codes of the L and P keys, and the modifier bits of Control + Shift (+ Mod1, Alt).
constexpr unsigned kKeyL = 46, kKeyP = 33;
constexpr unsigned kControlShift = 0x05, kControlShiftAlt = 0x0D;

class Hotkeys : public testing::Test {
protected:
    void SetUp() override {
        qtApplication();
        state = &h.launch();
        state->hotkeyLetters = {{"lock_frame", "L"}, {"pip_window", "P"}};
        state->lockFrame.publisher().sink([this](const bool&) { ++lockPresses; }).store(watches);
        state->showPipWindow.publisher().sink([this](const bool&) { ++pipPresses; }).store(watches);
        lockPresses = pipPresses = 0;
    }
    void TearDown() override {
        manager.reset();
        watches.clear();
    }

    void makeManager() { manager = std::make_unique<HotkeyManager>(*state, HotkeyManagerEnvironment{&h.center, nullptr, {}}); }

    // Runs Qt's events and the manual main queue until `done`.
    bool until(const std::function<bool()>& done) {
        return processEventsUntil([&] {
            h.scheduler.runPending();
            return done();
        });
    }

    // Presses the pip chord and waits for it: every event of the keys pressed before it has been
    // handled by then.
    void settle(const std::string& pipChord = "ctrl+shift+p") {
        const int before = pipPresses;
        ASSERT_EQ(xdotool({"key", pipChord}), 0);
        ASSERT_TRUE(until([&] { return pipPresses == before + 1; }));
    }

    AppStateHarness h;
    AppState* state = nullptr;
    std::vector<Cancellable> watches;
    std::unique_ptr<HotkeyManager> manager;
    int lockPresses = 0;
    int pipPresses = 0;
};

} // namespace

TEST_F(Hotkeys, AChordRunsOncePerPressWithTheLocksOnAndWhenHeld) {
    makeManager();
    ASSERT_EQ(xdotool({"key", "ctrl+shift+l"}), 0);
    settle();
    EXPECT_EQ(lockPresses, 1);

    for (const char* lock : {"Num_Lock", "Caps_Lock"}) {
        SCOPED_TRACE(lock);
        ASSERT_EQ(xdotool({"key", lock}), 0);
        ASSERT_EQ(xdotool({"key", "ctrl+shift+l"}), 0);
        settle();
        ASSERT_EQ(xdotool({"key", lock}), 0);
        EXPECT_EQ(lockPresses, 2);
        lockPresses = 1;
    }

    // Held for a second, the key repeats; the hotkey runs once.
    ASSERT_EQ(xdotool({"keydown", "ctrl+shift+l"}), 0);
    std::this_thread::sleep_for(1s);
    ASSERT_EQ(xdotool({"keyup", "ctrl+shift+l"}), 0);
    settle();
    EXPECT_EQ(lockPresses, 2);
    EXPECT_TRUE(state->lockFrame.get() == false);
}

TEST_F(Hotkeys, NewModifiersMoveEveryChord) {
    makeManager();
    state->useOptionKey = true;
    h.center.post("UpdateHotkeys", nullptr, {{"object", state->hotkeyLetters.get()}});
    ASSERT_EQ(xdotool({"key", "ctrl+shift+l"}), 0);
    settle("ctrl+alt+shift+p");
    EXPECT_EQ(lockPresses, 0) << "the old chord does nothing";
    ASSERT_EQ(xdotool({"key", "ctrl+alt+shift+l"}), 0);
    settle("ctrl+alt+shift+p");
    EXPECT_EQ(lockPresses, 1);
}

TEST_F(Hotkeys, AChordAnotherProgramHoldsIsReportedAndTheOthersWork) {
    XClient other(XClientWindow{});
    ASSERT_TRUE(other.grabKey(kKeyL, kControlShift));
    testing::internal::CaptureStdout();
    makeManager();
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "Failed to register hotkey for lock_frame: L\n");
    EXPECT_FALSE(manager->registeredHotkeys().contains("lock_frame"));
    settle();
    EXPECT_EQ(pipPresses, 1);
}

TEST_F(Hotkeys, OfTwoFunctionsOnOneChordTheLaterFails) {
    state->hotkeyLetters = {{"lock_frame", "L"}, {"pip_window", "L"}, {"ratio_16:9", "P"}};
    testing::internal::CaptureStdout();
    makeManager();
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "Failed to register hotkey for pip_window: L\n");
    ASSERT_EQ(xdotool({"key", "ctrl+shift+l"}), 0);
    ASSERT_TRUE(until([&] { return lockPresses == 1; }));
    ASSERT_EQ(xdotool({"key", "ctrl+shift+p"}), 0);
    ASSERT_TRUE(until([&] { return state->selectedAspectRatio.get().id == "16:9"; }));
    EXPECT_EQ(lockPresses, 1);
    EXPECT_EQ(pipPresses, 0);
}

TEST_F(Hotkeys, OnceTheManagerEndsAnotherProgramCanGrabEveryChord) {
    makeManager();
    XClient other(XClientWindow{});
    EXPECT_FALSE(other.grabKey(kKeyL, kControlShift)) << "ours while the manager runs";
    manager.reset();
    for (unsigned key : {kKeyL, kKeyP})
        for (unsigned locks : {0u, 0x02u, 0x10u, 0x12u}) EXPECT_TRUE(other.grabKey(key, kControlShift | locks)) << key << " " << locks;
    EXPECT_TRUE(other.grabKey(kKeyL, kControlShiftAlt));
}

// A settings file may bind ids this version does not know: a function of another version, a ratio
// that no longer exists. Their keys stay free for the other programs; the bindings stay stored.
TEST_F(Hotkeys, AnIdThatIsNoFunctionAndNoRatioTakesNoKeyAndStaysStored) {
    constexpr unsigned kKeyK = 45, kKeyJ = 44, kKeyH = 43;
    state->savedRatios = {SavedRatio{"c0ffee", "Wide", 32, 9}};
    state->hotkeyLetters = {{"lock_frame", "L"},  {"pip_window", "P"},    {"some_later_function", "K"},
                            {"ratio_gone", "J"}, {"ratio_c0ffee", "H"}};
    makeManager();
    XClient other(XClientWindow{});
    for (unsigned locks : {0u, 0x02u, 0x10u, 0x12u}) {
        EXPECT_TRUE(other.grabKey(kKeyK, kControlShift | locks)) << "an unknown function's key, locks " << locks;
        EXPECT_TRUE(other.grabKey(kKeyJ, kControlShift | locks)) << "a missing ratio's key, locks " << locks;
    }
    EXPECT_FALSE(other.grabKey(kKeyH, kControlShift)) << "an existing saved ratio's key is ours";
    EXPECT_FALSE(other.grabKey(kKeyL, kControlShift));
    EXPECT_EQ(manager->registeredHotkeys().size(), 3u);

    state->saveSettingsImmediately();
    const auto stored = DefaultsStore(h.file()).dictionaryForKey(AppState::kHotkeyLetterKey);
    ASSERT_TRUE(stored);
    for (const auto& [id, letter] : {std::pair{"some_later_function", "K"}, std::pair{"ratio_gone", "J"}}) {
        const auto found = stored->find(id);
        ASSERT_NE(found, stored->end()) << id;
        const std::string* text = found->second.get<std::string>();
        EXPECT_TRUE(text && *text == letter) << id;
    }
}

// Last: it changes the server's keyboard (and puts it back).
TEST_F(Hotkeys, AKeyboardChangeGrabsEveryChordAnew) {
    Process saved({"xmodmap", "-pm"});
    ASSERT_EQ(saved.wait(10s), 0);
    const std::string modifiers = saved.out();
    state->useOptionKey = true;
    makeManager();

    // Alt moves from Mod1 to Mod3: the chord with Alt now comes with Mod3. Until the grabs follow
    // (they do when the mapping's notification arrives), a press reaches the focused window instead.
    Process move({"xmodmap", "-e", "remove mod1 = Alt_L Alt_R Meta_L", "-e", "add mod3 = Alt_L Alt_R Meta_L"});
    ASSERT_EQ(move.wait(10s), 0) << move.err();
    const auto pressUntilRun = [&](const std::string& chord) {
        const auto deadline = std::chrono::steady_clock::now() + 20s;
        const int before = lockPresses;
        while (lockPresses == before && std::chrono::steady_clock::now() < deadline) {
            if (xdotool({"key", chord}) != 0) return false;
            processEventsUntil(
                [&] {
                    h.scheduler.runPending();
                    return lockPresses > before;
                },
                1s);
        }
        return lockPresses > before;
    };
    EXPECT_TRUE(pressUntilRun("ctrl+alt+shift+l"));

    // A new keyboard puts Alt back on Mod1.
    Process reset({"setxkbmap", "-layout", "us"});
    ASSERT_EQ(reset.wait(10s), 0) << reset.err();
    Process now({"xmodmap", "-pm"});
    ASSERT_EQ(now.wait(10s), 0);
    EXPECT_EQ(now.out(), modifiers);
    EXPECT_TRUE(pressUntilRun("ctrl+alt+shift+l"));
}
