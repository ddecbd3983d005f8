// The Hotkeys, Appearance, Language and About tabs offscreen, on the manual clock: the recorder
// rows with their keys, conflicts and one-at-a-time rule, the modifier keys and their refusals,
// the theme, the toolbar size through the settings reactions, the accent colours and the picker,
// the languages, and where the About tab's rows lead, also on a desktop that cannot open them.
#include "ui/settings/SettingsHarness.h"

#include "controllers/RecordingActions.h"
#include "controllers/SettingsReactions.h"
#include "models/ColorQt.h"
#include "platform/foundation/DefaultsStore.h"
#include "platform/input/HotkeyRecorder.h"
#include "platform/input/LiveKeymap.h"
#include "services/toolbar/Toolbar.h"
#include "ui/components/PaintedButton.h"
#include "ui/components/SegmentedControl.h"
#include "ui/settings/AboutSettingsTab.h"
#include "ui/settings/AppearanceSettingsTab.h"
#include "ui/settings/CustomColorPicker.h"
#include "ui/settings/HotkeyItem.h"
#include "ui/settings/HotkeysSettingsTab.h"
#include "ui/settings/LanguageSettingsTab.h"
#include "ui/settings/ModifierKeySelector.h"
#include "ui/settings/SettingsView.h"
#include "ui/settings/SettingsWindow.h"
#include "ui/settings/TabButton.h"
#include "platform/foundation/Log.h"
#include "support/ScopedEnv.h"
#include "support/TempDir.h"

#include <QKeyEvent>
#include <QLabel>
#include <QMessageBox>
#include <QSlider>
#include <QTest>

#include <gtest/gtest.h>
#include <xkbcommon/xkbcommon.h>

#include <algorithm>
#include <fstream>
#include <set>

namespace orvessa::test {
namespace {

using Tab = SettingsView::SettingsTab;

// X key codes (evdev + 8) of the keys the tests press.
constexpr quint32 kA = 38, kK = 45, kFive = 14, kKP7 = 79, kEscape = 9, kTab = 23, kF5 = 71;

// The settings window shown on one tab; the key presses that reach the window are counted.
struct OnTab : SettingsWindowHarness {
    explicit OnTab(Tab tab, std::function<void(SettingsServices&)> adjust = {}) {
        SettingsServices given = services();
        given.openURL = [this](const std::string& url) { opened.push_back(url); };
        if (adjust) adjust(given);
        window = std::make_unique<SettingsWindow>(*state, std::move(given));
        window->installEventFilter(&counter);
        window->show();
        window->view()->selectTab(tab);
        settle();
    }
    void settle() {
        scheduler.runPending();
        QCoreApplication::processEvents();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
        QCoreApplication::processEvents();
    }
    template <class Page>
    Page& page() const {
        auto* shown = dynamic_cast<Page*>(window->view()->currentPage());
        EXPECT_TRUE(shown);
        return *shown;
    }
    HotkeysSettingsTab& hotkeys() const { return page<HotkeysSettingsTab>(); }
    HotkeyItem& row(const std::string& key) const {
        HotkeyItem* item = hotkeys().row(key);
        EXPECT_TRUE(item) << key;
        return *item;
    }
    void record(const std::string& key) {
        QTest::mouseClick(row(key).recordButton(), Qt::LeftButton);
        settle();
    }
    // A key press sent to the window as X would deliver it; true when the window got it.
    bool press(quint32 scanCode, int qtKey = Qt::Key_unknown, Qt::KeyboardModifiers modifiers = {}) {
        const int before = reached;
        QKeyEvent event(QEvent::KeyPress, qtKey, modifiers, scanCode, 0, 0);
        QCoreApplication::sendEvent(window.get(), &event);
        settle();
        return reached > before;
    }
    QString shownKey(const std::string& key) const { return row(key).recordButton()->label(); }

    std::unique_ptr<SettingsWindow> window;
    std::vector<std::string> opened;
    int reached = 0;
    struct Counter : QObject {
        explicit Counter(int& count) : count_(count) {}
        bool eventFilter(QObject*, QEvent* event) override {
            if (event->type() == QEvent::KeyPress) ++count_;
            return false;
        }
        int& count_;
    } counter{reached};
};

TEST(HotkeysTab, EveryFunctionAndRatioHasItsRowAndSavedRatiosComeAndGo) {
    OnTab t(Tab::hotkeys);
    std::set<std::string> keys;
    for (HotkeyItem* item : t.hotkeys().rows()) keys.insert(item->storageKey());
    EXPECT_EQ(t.hotkeys().rows().size(), 31u) << "23 functions and 8 presets";
    for (const char* id : hotkeyFunctionIDs) EXPECT_TRUE(keys.contains(id)) << id;
    for (const AspectRatio& ratio : AspectRatio::presets()) EXPECT_TRUE(keys.contains("ratio_" + ratio.id)) << ratio.id;
    EXPECT_EQ(t.row("mirroring_shortcut").description(), QStringLiteral("Start/Stop Mirroring"));
    EXPECT_EQ(t.row("ratio_Full Screen").description(), QStringLiteral("Full Screen"));
    EXPECT_EQ(t.row("ratio_21:9").description(), QStringLiteral("21:9"));
    EXPECT_EQ(t.shownKey("mirroring_shortcut"), QStringLiteral("Set Hotkey"));

    // Two unnamed saved ratios are two rows, a name is plain text, and a deleted one goes.
    t.state->savedRatios = std::vector<SavedRatio>{{"r1", "", 16, 9}, {"r2", "", 4, 3}, {"r3", "<b>Talk</b>", 3, 2}};
    t.settle();
    ASSERT_EQ(t.hotkeys().rows().size(), 34u);
    EXPECT_EQ(t.row("ratio_r1").description(), QStringLiteral("Name…"));
    EXPECT_EQ(t.row("ratio_r2").description(), QStringLiteral("Name…"));
    EXPECT_EQ(t.row("ratio_r3").description(), QStringLiteral("<b>Talk</b>"));
    HotkeyItem* second = &t.row("ratio_r2");
    t.state->deleteSavedRatio("r1");
    t.settle();
    EXPECT_EQ(t.hotkeys().rows().size(), 33u);
    EXPECT_EQ(t.hotkeys().row("ratio_r1"), nullptr);
    EXPECT_EQ(&t.row("ratio_r2"), second) << "the other rows stay";

    // In German the function rows relabel; the key table keeps the ids.
    LocalizationManager::shared().setCurrentLanguage(SupportedLanguage::german);
    t.settle();
    EXPECT_EQ(t.row("mirroring_shortcut").description(),
              QString::fromStdString(localizedString("start_stop_mirroring", "Start/Stop Mirroring")));
    EXPECT_NE(t.row("mirroring_shortcut").description(), QStringLiteral("Start/Stop Mirroring"));
}

TEST(HotkeysTab, KeysAreRecordedByPositionAndOtherKeysPassOn) {
    OnTab t(Tab::hotkeys);
    std::vector<std::string> updates;
    ObserverToken observer = t.center.addObserver("UpdateHotkey", nullptr, [&](const Notification& n) {
        if (const auto* key = n.value<std::string>("object")) updates.push_back(*key);
    });
    t.record("mirroring_shortcut");
    EXPECT_TRUE(t.row("mirroring_shortcut").isRecording());
    EXPECT_EQ(t.shownKey("mirroring_shortcut"), QStringLiteral("Press Key..."));
    // Tab, F5 and a key without a place go on to the window; recording goes on.
    EXPECT_TRUE(t.press(kTab, Qt::Key_Tab));
    EXPECT_TRUE(t.press(kF5, Qt::Key_F5));
    EXPECT_TRUE(t.press(0, Qt::Key_A));
    EXPECT_TRUE(t.row("mirroring_shortcut").isRecording());
    EXPECT_TRUE(updates.empty());

    // k with Ctrl held: the key is K, and the press stops here.
    EXPECT_FALSE(t.press(kK, Qt::Key_K, Qt::ControlModifier));
    EXPECT_FALSE(t.row("mirroring_shortcut").isRecording());
    EXPECT_EQ(t.state->getHotkeyLetter("mirroring_shortcut"), "K");
    EXPECT_EQ(updates, std::vector<std::string>{"mirroring_shortcut"});
    EXPECT_EQ(t.shownKey("mirroring_shortcut"), QStringLiteral("K"));
    EXPECT_EQ(t.row("mirroring_shortcut").hotkeyDisplay(), QStringLiteral("Ctrl + Shift + K"));
    EXPECT_EQ(HotkeyItem::currentlyRecording(), std::nullopt);
    EXPECT_TRUE(t.press(kA, Qt::Key_A)) << "no longer recording";

    // Escape ends without a change and does not reach the window.
    t.record("mirroring_shortcut");
    EXPECT_FALSE(t.press(kEscape, Qt::Key_Escape));
    EXPECT_FALSE(t.row("mirroring_shortcut").isRecording());
    EXPECT_EQ(t.state->getHotkeyLetter("mirroring_shortcut"), "K");

    // The keypad's 7 is numpad7 with Num Lock on (Qt: 7) and off (Qt: Home); the top row's 5 is 5.
    t.record("open_menu");
    EXPECT_FALSE(t.press(kKP7, Qt::Key_Home, Qt::KeypadModifier));
    EXPECT_EQ(t.state->getHotkeyLetter("open_menu"), "numpad7");
    t.record("open_menu");
    EXPECT_FALSE(t.press(kKP7, Qt::Key_7, Qt::KeypadModifier));
    EXPECT_EQ(t.state->getHotkeyLetter("open_menu"), "numpad7");
    t.record("lock_frame");
    EXPECT_FALSE(t.press(kFive, Qt::Key_5));
    EXPECT_EQ(t.state->getHotkeyLetter("lock_frame"), "5");
    EXPECT_EQ(t.row("open_menu").hotkeyDisplay(), QStringLiteral("Ctrl + Shift + numpad7"));

    // Saved 0.5 s later.
    t.scheduler.advance(0.5);
    const auto stored = DefaultsStore(t.file()).dictionaryForKey(AppState::kHotkeyLetterKey);
    ASSERT_TRUE(stored);
    EXPECT_EQ(*stored->at("mirroring_shortcut").get<std::string>(), "K");
    EXPECT_EQ(*stored->at("open_menu").get<std::string>(), "numpad7");
}

TEST(HotkeysTab, OneRowRecordsAtATimeAndLeavingTheScreenEndsIt) {
    OnTab t(Tab::hotkeys);
    t.state->savedRatios = std::vector<SavedRatio>{{"r1", "", 16, 9}, {"r2", "", 4, 3}};
    t.settle();
    t.record("always_show_frame");
    t.record("focus_overlay");
    EXPECT_FALSE(t.row("always_show_frame").isRecording()) << "B starts, A stops";
    EXPECT_TRUE(t.row("focus_overlay").isRecording());
    t.record("focus_overlay");
    EXPECT_TRUE(t.row("focus_overlay").isRecording()) << "a click on the recording row changes nothing";
    EXPECT_EQ(HotkeyItem::currentlyRecording(), "focus_overlay");
    // Two rows of the same name are two rows.
    t.record("ratio_r1");
    t.record("ratio_r2");
    EXPECT_FALSE(t.row("ratio_r1").isRecording());
    EXPECT_FALSE(t.row("focus_overlay").isRecording());
    EXPECT_FALSE(t.press(kA, Qt::Key_A));
    EXPECT_EQ(t.state->getHotkeyLetter("ratio_r2"), "A");
    EXPECT_EQ(t.state->getHotkeyLetter("ratio_r1"), "");

    // A saved ratio deleted while another row records: its row goes, the recording goes on.
    t.state->hotkeyLetters.set([&] {
        auto letters = t.state->hotkeyLetters.get();
        letters["ratio_r1"] = "5";
        return letters;
    }());
    t.record("capture_cursor");
    t.state->deleteSavedRatio("r1");
    t.settle();
    EXPECT_EQ(t.hotkeys().row("ratio_r1"), nullptr);
    EXPECT_TRUE(t.row("capture_cursor").isRecording());
    EXPECT_FALSE(t.press(kK, Qt::Key_K));
    EXPECT_EQ(t.state->getHotkeyLetter("capture_cursor"), "K");

    // Hidden with the window, or dropped with its tab: the keys go to the window again.
    t.record("blur_content");
    t.window->hide();
    EXPECT_FALSE(t.row("blur_content").isRecording());
    EXPECT_EQ(HotkeyItem::currentlyRecording(), std::nullopt);
    t.window->show();
    t.settle();
    t.record("blur_content");
    t.window->view()->selectTab(Tab::language);
    t.settle();
    EXPECT_EQ(HotkeyItem::currentlyRecording(), std::nullopt);
    EXPECT_TRUE(t.press(kA, Qt::Key_A));
    EXPECT_EQ(t.state->getHotkeyLetter("blur_content"), "");
}

TEST(HotkeysTab, ConflictsShowInBothRowsAndAKeyAnotherProgramHoldsSaysSo) {
    // The hotkey manager as the app would answer: "open_menu" is held by another program.
    OnTab t(Tab::hotkeys, [](SettingsServices& s) { s.isHotkeyRegistered = [](const std::string& id) { return id != "open_menu"; }; });
    t.record("mirroring_shortcut");
    t.press(kK, Qt::Key_K);
    t.record("pip_window");
    t.press(kK, Qt::Key_K);
    const QString conflict = QStringLiteral("Conflict with another hotkey");
    EXPECT_EQ(t.row("mirroring_shortcut").warningText(), conflict);
    EXPECT_EQ(t.row("pip_window").warningText(), conflict);
    EXPECT_EQ(t.row("lock_frame").warningText(), QString());
    QTest::mouseClick(t.row("pip_window").deleteButton(), Qt::LeftButton);
    t.settle();
    EXPECT_EQ(t.row("mirroring_shortcut").warningText(), QString()) << "gone from both";
    EXPECT_EQ(t.row("pip_window").warningText(), QString());
    EXPECT_TRUE(t.state->hotkeyLetters.get().contains("pip_window")) << "the entry stays, empty";
    EXPECT_EQ(t.state->getHotkeyLetter("pip_window"), "");
    EXPECT_FALSE(t.row("pip_window").deleteButton()->isVisibleTo(t.window.get()));

    t.record("open_menu");
    t.press(kA, Qt::Key_A);
    EXPECT_EQ(t.row("open_menu").warningText(), QStringLiteral("Used by another program"));
    EXPECT_TRUE(t.row("open_menu").showsUnavailable());
    // A conflict is the first thing to say.
    t.record("lock_frame");
    t.press(kA, Qt::Key_A);
    EXPECT_EQ(t.row("open_menu").warningText(), conflict);
    LocalizationManager::shared().setCurrentLanguage(SupportedLanguage::german);
    QTest::mouseClick(t.row("lock_frame").deleteButton(), Qt::LeftButton);
    t.settle();
    EXPECT_EQ(t.row("open_menu").warningText(),
              QString::fromStdString(localizedString("hotkey_unavailable", "Used by another program")));
}

TEST(HotkeysTab, ModifierRefusalsLastTheirThreeSecondsAndAChangeIsAnnounced) {
    OnTab t(Tab::hotkeys);
    t.state->updateHotkeyLetter("mirroring_shortcut", "K");
    t.state->updateHotkeyLetter("ratio_16:9", "numpad5");
    ModifierKeySelector& selector = *t.hotkeys().modifierKeySelector();
    ModifierKeyToggle* command = selector.toggle(ModifierKeySelector::ModifierType::command);
    ModifierKeyToggle* option = selector.toggle(ModifierKeySelector::ModifierType::option);
    // The PC keyboard's names (the stored Command flag is Ctrl).
    EXPECT_EQ(command->name(), QStringLiteral("Ctrl"));
    EXPECT_EQ(command->toolTip(), QStringLiteral("Use Ctrl in every hotkey"));
    EXPECT_EQ(selector.toggle(ModifierKeySelector::ModifierType::control)->name(), QStringLiteral("Super"));
    t.scheduler.advance(1);
    t.postedHotkeys.clear();

    QTest::mouseClick(command, Qt::LeftButton);
    t.settle();
    EXPECT_EQ(selector.validationErrorMessage(), QStringLiteral("Shift cannot be used alone as a modifier key"));
    EXPECT_TRUE(t.state->useCommandKey.get());
    EXPECT_TRUE(command->isSelected());
    t.scheduler.advance(2);
    QTest::mouseClick(command, Qt::LeftButton);
    EXPECT_TRUE(selector.showsValidationError());
    t.scheduler.advance(0.999);
    EXPECT_TRUE(selector.showsValidationError());
    t.scheduler.advance(0.001);
    EXPECT_FALSE(selector.showsValidationError()) << "the first refusal's end ends the second message";
    EXPECT_TRUE(t.postedHotkeys.empty());

    // Option on: written, announced once, every row's line relabels, saved 0.5 s later.
    QTest::mouseClick(option, Qt::LeftButton);
    t.settle();
    EXPECT_TRUE(t.state->useOptionKey.get());
    EXPECT_TRUE(option->isSelected());
    ASSERT_EQ(t.postedHotkeys.size(), 1u);
    EXPECT_EQ(t.postedHotkeys[0].at("mirroring_shortcut"), "K");
    EXPECT_EQ(t.row("mirroring_shortcut").hotkeyDisplay(), QStringLiteral("Ctrl + Alt + Shift + K"));
    EXPECT_EQ(t.row("ratio_16:9").hotkeyDisplay(), QStringLiteral("Ctrl + Alt + Shift + numpad5"));
    t.scheduler.advance(0.5);
    EXPECT_TRUE(t.store->boolForKey("useOptionKey"));

    // Now Command can go; Option alone without Shift can then not.
    QTest::mouseClick(command, Qt::LeftButton);
    QTest::mouseClick(selector.toggle(ModifierKeySelector::ModifierType::shift), Qt::LeftButton);
    QTest::mouseClick(option, Qt::LeftButton);
    EXPECT_EQ(selector.validationErrorMessage(), QStringLiteral("At least one modifier key must be selected"));
    EXPECT_EQ(t.state->modifierMask(), 0x800u);

    // In German the toggles, their refusals and the rows say what German keyboards print.
    QTest::mouseClick(command, Qt::LeftButton);
    QTest::mouseClick(selector.toggle(ModifierKeySelector::ModifierType::shift), Qt::LeftButton);
    QTest::mouseClick(option, Qt::LeftButton);
    LocalizationManager::shared().setCurrentLanguage(SupportedLanguage::german);
    t.settle();
    EXPECT_EQ(command->name(), QStringLiteral("Strg"));
    EXPECT_EQ(selector.toggle(ModifierKeySelector::ModifierType::shift)->name(), QStringLiteral("Umschalt"));
    EXPECT_EQ(t.row("mirroring_shortcut").hotkeyDisplay(), QStringLiteral("Strg + Umschalt + K"));
    QTest::mouseClick(command, Qt::LeftButton);
    EXPECT_EQ(selector.validationErrorMessage(), QStringLiteral("Umschalt kann nicht als einzige Modifikatortaste verwendet werden"));
}

TEST(HotkeyRecorderTest, APressIsItsPlace) {
    qtApplication();
    std::unique_ptr<xkb_context, decltype(&xkb_context_unref)> context(xkb_context_new(XKB_CONTEXT_NO_FLAGS), xkb_context_unref);
    const xkb_rule_names names{"evdev", "pc105", "us", "", ""};
    std::unique_ptr<xkb_keymap, decltype(&xkb_keymap_unref)> us(
        xkb_keymap_new_from_names(context.get(), &names, XKB_KEYMAP_COMPILE_NO_FLAGS), xkb_keymap_unref);
    ASSERT_TRUE(us);
    const struct {
        const char* name;
        int key;
        Qt::KeyboardModifiers modifiers;
        quint32 scanCode;
        bool escape;
        std::optional<std::string> text;
    } cases[] = {
        {"keypad 7, Num Lock on", Qt::Key_7, Qt::KeypadModifier, kKP7, false, "numpad7"},
        {"keypad 7, Num Lock off", Qt::Key_Home, Qt::KeypadModifier, kKP7, false, "numpad7"},
        {"Escape", Qt::Key_Escape, {}, kEscape, true, std::nullopt},
        {"a with Shift", Qt::Key_A, Qt::ShiftModifier, kA, false, "A"},
        {"no scan code", Qt::Key_A, {}, 0, false, std::nullopt},
    };
    for (const auto& c : cases) {
        const QKeyEvent event(QEvent::KeyPress, c.key, c.modifiers, c.scanCode, 0, 0);
        const HotkeyRecorder::Key key = HotkeyRecorder::keyOf(event, LiveKeymap(us.get()));
        EXPECT_EQ(key.escape, c.escape) << c.name;
        EXPECT_EQ(key.text, c.text) << c.name;
    }
}

TEST(AppearanceTab, TheThemeFollowsAtOnceAndIsSavedOnce) {
    OnTab t(Tab::appearance);
    auto& tab = t.page<AppearanceSettingsTab>();
    t.scheduler.advance(1);
    WriteCounter writes(*t.store);
    SegmentedControl* theme = tab.themePicker();
    ASSERT_EQ(theme->count(), 3);
    EXPECT_EQ(theme->label(*theme->selectedIndex()), QStringLiteral("System"));
    QTest::mouseClick(theme, Qt::LeftButton, {}, theme->segmentRect(2).center().toPoint());
    EXPECT_EQ(t.state->darkModePreference.get(), DarkModePreference::dark);
    EXPECT_TRUE(t.theme.isDark()) << "at once";
    EXPECT_EQ(t.window->grab().toImage().pixelColor(3, t.window->height() - 3), QColor(0x2B, 0x2B, 0x2D));
    t.scheduler.advance(0.49);
    EXPECT_EQ(writes.writes, 0);
    t.scheduler.advance(0.01);
    EXPECT_EQ(writes.writes, 1);
    EXPECT_EQ(t.store->stringForKey("darkModePreference"), "dark");
    t.settle();
    EXPECT_EQ(theme->label(*theme->selectedIndex()), QStringLiteral("Dark"));
    QTest::mouseClick(theme, Qt::LeftButton, {}, theme->segmentRect(0).center().toPoint());
    EXPECT_FALSE(t.theme.isDark());
}

TEST(AppearanceTab, TheToolbarSizeRebuildsAShownFrameAlsoThroughAnImport) {
    OnTab t(Tab::appearance);
    RecordingActions actions;
    SettingsReactions reactions(*t.state, actions, *t.store);
    t.state->showFrame = true;
    t.state->toolbar = Toolbar::create();
    t.settle();
    actions.take();
    SegmentedControl* sizes = t.page<AppearanceSettingsTab>().toolbarSizePicker();
    QTest::mouseClick(sizes, Qt::LeftButton, {}, sizes->segmentRect(2).center().toPoint());
    t.settle();
    EXPECT_EQ(t.state->toolbarSize.get(), ToolbarSize::large);
    EXPECT_EQ(t.state->toolbar->toolbarSize, 40);
    EXPECT_EQ(actions.take(), (std::vector<std::string>{"createFrameOverlay", "save"}));
    QTest::mouseClick(sizes, Qt::LeftButton, {}, sizes->segmentRect(2).center().toPoint());
    t.settle();
    EXPECT_EQ(actions.take(), std::vector<std::string>{}) << "the size already chosen";

    writeText(t.dir / "small.json", R"({"toolbarSize": "small"})");
    EXPECT_EQ(t.importFile(t.dir / "small.json"), std::nullopt);
    t.settle();
    EXPECT_EQ(t.state->toolbar->toolbarSize, 24);
    EXPECT_EQ(actions.take(), (std::vector<std::string>{"createFrameOverlay", "save"}));
    EXPECT_EQ(sizes->label(*sizes->selectedIndex()), QStringLiteral("Small"));
}

TEST(AppearanceTab, SwatchesChooseAndCollapseThePicker) {
    OnTab t(Tab::appearance);
    auto& tab = t.page<AppearanceSettingsTab>();
    const auto& palette = tab.paletteSwatches();
    ASSERT_EQ(palette.size(), 15u);
    for (std::size_t i = 0; i < 15; ++i) {
        EXPECT_EQ(palette[i]->y(), palette[i / 5 * 5]->y()) << "five to a row";
        EXPECT_EQ(palette[i]->x(), palette[i % 5]->x()) << "in five columns";
    }
    EXPECT_GT(palette[4]->x(), palette[3]->x());
    EXPECT_GT(palette[5]->y(), palette[0]->y());
    EXPECT_EQ(palette.front()->objectName(), QStringLiteral("accent_blue"));
    EXPECT_EQ(palette.back()->objectName(), QStringLiteral("accent_forest"));
    EXPECT_TRUE(palette.front()->isChosen());
    EXPECT_EQ(tab.systemSwatch()->color(), QColor(0x3D, 0x8A, 0x5F)) << "the palette's highlight";

    CustomColorPicker& picker = *tab.customColorPicker();
    EXPECT_FALSE(picker.isExpanded());
    QTest::mouseClick(picker.swatch(), Qt::LeftButton);
    t.settle();
    EXPECT_EQ(t.accentColors->selectedAccentColor.get(), AccentColorOption::custom);
    EXPECT_TRUE(picker.isExpanded());
    EXPECT_TRUE(picker.swatch()->isChosen());
    EXPECT_EQ(t.store->stringForKey("selectedAccentColor"), "custom") << "stored at once";
    QTest::mouseClick(palette[6], Qt::LeftButton); // green
    t.settle();
    EXPECT_FALSE(picker.isExpanded());
    EXPECT_EQ(t.accentColors->selectedAccentColor.get(), AccentColorOption::green);
    EXPECT_TRUE(palette[6]->isChosen());
    EXPECT_FALSE(picker.swatch()->isChosen());
    QTest::mouseClick(tab.systemSwatch(), Qt::LeftButton);
    t.settle();
    EXPECT_EQ(t.accentColors->selectedAccentColor.get(), AccentColorOption::systemAccent);
    EXPECT_TRUE(tab.systemSwatch()->isChosen());

    // Made anew with the custom accent chosen, the picker opens by itself.
    t.accentColors->setAccentColor(AccentColorOption::custom);
    t.window->view()->selectTab(Tab::about);
    t.window->view()->selectTab(Tab::appearance);
    t.settle();
    EXPECT_TRUE(t.page<AppearanceSettingsTab>().customColorPicker()->isExpanded());
}

TEST(AppearanceTab, ADragOnTheWheelIsStoredAtPressAndRelease) {
    OnTab t(Tab::appearance);
    CustomColorPicker& picker = *t.page<AppearanceSettingsTab>().customColorPicker();
    picker.setExpanded(true);
    t.settle();
    QWidget* wheel = picker.wheelArea();
    ASSERT_EQ(wheel->size(), QSize(200, 200));
    auto storedColor = [&] { return Color::fromArchived(*t.store->colorForKey("customAccentColor")); };
    auto send = [&](QEvent::Type type, QPointF at, Qt::MouseButtons buttons) {
        QMouseEvent event(type, at, wheel->mapToGlobal(at), Qt::LeftButton, buttons, {});
        QCoreApplication::sendEvent(wheel, &event);
    };
    // The right-hand rim: red.
    send(QEvent::MouseButtonPress, {200, 100}, Qt::LeftButton);
    EXPECT_EQ(toQColor(storedColor()).name(), QStringLiteral("#ff0000"));
    EXPECT_NEAR(picker.selectedPosition().x(), 200, 0.01);
    // Down to the bottom rim, through a point outside the circle, which changes nothing.
    send(QEvent::MouseMove, {150, 190}, Qt::LeftButton);
    send(QEvent::MouseMove, {199, 199}, Qt::LeftButton);
    send(QEvent::MouseMove, {100, 199.5}, Qt::LeftButton);
    const Color moved = t.accentColors->customColor.get();
    EXPECT_NEAR(picker.values().hue, 0.25, 0.001);
    EXPECT_EQ(toQColor(storedColor()).name(), QStringLiteral("#ff0000")) << "not while the pointer moves";
    EXPECT_EQ(toQColor(moved).name(), toQColor(picker.selectedColor()).name()) << "the views follow at once";
    send(QEvent::MouseButtonRelease, {100, 199.5}, Qt::NoButton);
    EXPECT_EQ(toQColor(storedColor()).name(), toQColor(moved).name());
    EXPECT_EQ(t.accentColors->selectedAccentColor.get(), AccentColorOption::blue) << "the chosen accent stays";

    // The brightness slider: the value text cut to whole percent, the wheel at that brightness.
    picker.brightnessSlider()->setValue(999);
    EXPECT_EQ(picker.brightnessValue()->text(), QStringLiteral("99%"));
    EXPECT_NEAR(picker.wheel()->brightness(), 0.999, 1e-9);
    picker.brightnessSlider()->setValue(0);
    EXPECT_EQ(toQColor(storedColor()).name(), QStringLiteral("#000000")) << "a slider step is stored";
    EXPECT_EQ(picker.opacityValue()->text(), QStringLiteral("100%"));
    // The centre stays white at any brightness (the pixel's middle lies half a pixel off it).
    const QColor centre = picker.wheel()->grab().toImage().pixelColor(100, 100);
    EXPECT_GE(std::min({centre.red(), centre.green(), centre.blue()}), 250) << centre.name().toStdString();
}

TEST(LanguageTab, AClickSwitchesEveryTextAtOnce) {
    OnTab t(Tab::language);
    auto& tab = t.page<LanguageSettingsTab>();
    ASSERT_EQ(tab.rows().size(), 12u);
    EXPECT_TRUE(tab.rows().front()->isSelected());
    for (std::size_t i = 1; i < 12; ++i) EXPECT_FALSE(tab.rows()[i]->isSelected());
    const QString usFlag = QString::fromUtf8("\xF0\x9F\x87\xBA\xF0\x9F\x87\xB8");
    EXPECT_EQ(tab.rows().front()->flagText(), LanguageSettingsTab::hasFlagFont() ? usFlag : QStringLiteral("US"));
    EXPECT_TRUE(tab.rows().back()->findChild<QLabel*>() != nullptr);
    EXPECT_EQ(t.window->layoutDirection(), Qt::LeftToRight);

    QTest::mouseClick(tab.rows()[1], Qt::LeftButton); // Deutsch
    EXPECT_EQ(LocalizationManager::shared().currentLanguage(), SupportedLanguage::german);
    EXPECT_EQ(t.state->selectedLanguage.get(), "de");
    t.settle();
    EXPECT_EQ(t.window->view()->tabButton(Tab::language)->title(), QStringLiteral("Sprache"));
    EXPECT_TRUE(t.page<LanguageSettingsTab>().rows()[1]->isSelected());
    t.scheduler.advance(0.5);
    EXPECT_EQ(t.store->stringForKey("selectedLanguage"), "de");

    // Arabic keeps the window's left-to-right layout.
    QTest::mouseClick(t.page<LanguageSettingsTab>().rows()[11], Qt::LeftButton);
    t.settle();
    EXPECT_EQ(t.window->layoutDirection(), Qt::LeftToRight);
}

TEST(AboutTab, TheRowsOpenOnlyTheirAddresses) {
    OnTab t(Tab::about);
    auto& tab = t.page<AboutSettingsTab>();
    ASSERT_TRUE(AboutSettingsTab::version() && AboutSettingsTab::buildNumber());
    EXPECT_EQ(tab.versionLabel()->text().toStdString(),
              "Version " + *AboutSettingsTab::version() + " (" + *AboutSettingsTab::buildNumber() + ")");
    for (const char* name : {"report_bug", "send_feedback", "review_in_store", "frequently_asked_questions"}) {
        auto* row = tab.findChild<QAbstractButton*>(QString::fromLatin1(name));
        ASSERT_TRUE(row) << name;
        QTest::mouseClick(row, Qt::LeftButton);
    }
    ASSERT_EQ(t.opened.size(), 3u);
    const std::string mailto = "mailto:" + AboutSettingsTab::supportAddress() + "?subject=Orvessa%20Bug%20Report%20%28Version%3A%20";
    EXPECT_EQ(t.opened[0].rfind(mailto, 0), 0u) << t.opened[0];
    EXPECT_NE(t.opened[0].find("&body=DESCRIPTION%0D%0A%5BWhat%20happened"), std::string::npos);
    EXPECT_NE(t.opened[0].find("OS%20version%3A%20"), std::string::npos);
    EXPECT_EQ(t.opened[1].find("&body="), std::string::npos) << "the feedback has no body";
    EXPECT_EQ(t.opened[2], AboutSettingsTab::projectURL());
    EXPECT_EQ(t.opened[2].rfind("https://", 0), 0u);
    EXPECT_EQ(t.alerts.opened, std::vector<std::string>{"faq"});
}

// A desktop without a mail program or a browser: xdg-open missing, or finding no program for the
// address. The row's click ends in a message that shows the address, selectable; xdg-open gets the
// whole address, and the log never does (a bug report's mail carries the machine's details).
TEST(AboutTab, AnAddressTheDesktopCannotOpenIsShownToCopy) {
    TempDir bin;
    ScopedEnv path("PATH", bin.path().string());
    std::vector<std::string> logged;
    Log::Capture capture([&](LogLevel, const std::string&, const std::string& message) { logged.push_back(message); });
    OnTab t(Tab::about, [](SettingsServices& services) { services.openURL = {}; });
    auto& tab = t.page<AboutSettingsTab>();
    const auto message = []() -> QMessageBox* {
        for (QWidget* widget : QApplication::topLevelWidgets())
            if (widget->objectName() == QLatin1String("address_not_opened") && widget->isVisible())
                return qobject_cast<QMessageBox*>(widget);
        return nullptr;
    };
    const auto opener = [&](int status) {
        std::ofstream(bin / "xdg-open") << "#!/bin/sh\necho \"$1\" >> '" << (bin / "opened").string() << "'\nexit " << status << "\n";
        std::filesystem::permissions(bin / "xdg-open", std::filesystem::perms::owner_all);
    };
    struct Case {
        const char* row;
        int opener; // xdg-open's status; -1: there is none
        std::string title, address;
    };
    const Case cases[] = {
        {"report_bug", -1, "No mail program could be opened", AboutSettingsTab::supportAddress()},
        {"send_feedback", 3, "No mail program could be opened", AboutSettingsTab::supportAddress()},
        {"review_in_store", 4, "No web browser could be opened", AboutSettingsTab::projectURL()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.row);
        if (c.opener >= 0) opener(c.opener);
        QTest::mouseClick(tab.findChild<QAbstractButton*>(QString::fromLatin1(c.row)), Qt::LeftButton);
        ASSERT_TRUE(processEventsUntil([&] {
            t.scheduler.runPending();
            return message() != nullptr;
        }));
        QMessageBox* box = message();
        EXPECT_EQ(box->text().toStdString(), c.title);
        EXPECT_NE(box->informativeText().toStdString().find(c.address), std::string::npos) << box->informativeText().toStdString();
        for (QLabel* label : box->findChildren<QLabel*>())
            if (label->text() == box->informativeText()) {
                EXPECT_EQ(label->textFormat(), Qt::PlainText);
                EXPECT_TRUE(label->textInteractionFlags() & Qt::TextSelectableByMouse) << "the address is for copying";
            }
        box->close();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    std::ifstream opened(bin / "opened");
    std::string first;
    std::getline(opened, first);
    EXPECT_EQ(first.rfind("mailto:" + AboutSettingsTab::supportAddress() + "?subject=Orvessa%20Feedback", 0), 0u) << first;
    for (const std::string& line : logged) {
        EXPECT_EQ(line.find("subject="), std::string::npos) << line;
        EXPECT_EQ(line.find(AboutSettingsTab::supportAddress()), std::string::npos) << line;
    }
}

} // namespace
} // namespace orvessa::test
