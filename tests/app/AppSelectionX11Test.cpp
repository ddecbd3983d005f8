// The application lists in the running application on the test X server, with the fixture's
// installed applications: chosen with clicks and typing as a user does (the settings window's
// plus, the picker's search and rows, Done, the popup's switches and Start), their effect on the
// preview (a chosen application's window blurred, its switch turning the blur off, an application
// ticked for exclusion during the run left out of the picture); and the screenshots of the lists
// and the picker in German and Russian, light and dark, with a walk for clipped texts.
#include "AppX11Parts.h"
#include "ShownFrame.h"

#include "app/AppDelegate.h"
#include "models/Localization.h"
#include "platform/camera_system/CameraInstaller.h"
#include "platform/display/CoordinateSpaces.h"
#include "platform/display/X11DisplayList.h"
#include "platform/display/XConnection.h"
#include "platform/foundation/DefaultsStore.h"
#include "platform/foundation/QtScheduler.h"
#include "platform/windows/AppIdentity.h"
#include "platform/windows/XEventHub.h"
#include "services/camera/VirtualCameraManager.h"
#include "services/capture/OffscreenWindow.h"
#include "services/capture/PartialScreenCaptureController.h"
#include "services/notifications/NotificationManager.h"
#include "services/windows/WindowManager.h"
#include "state/AlertPresenter.h"
#include "support/ApplicationsFixture.h"
#include "support/FakeCameraSystem.h"
#include "support/FakeCommandRunner.h"
#include "support/TextFit.h"
#include "support/VideoCheck.h"
#include "support/XClient.h"
#include "support/XReadBack.h"
#include "ui/components/PaintedButton.h"
#include "ui/components/SwitchButton.h"
#include "ui/settings/AppsSelector.h"
#include "ui/settings/ExpandableAppItem.h"
#include "ui/settings/GenericAppPickerView.h"
#include "ui/settings/SettingsView.h"
#include "ui/settings/SettingsWindow.h"
#include "ui/windows/PopupWindow.h"

#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QScrollArea>
#include <QTest>

#include <gtest/gtest.h>

using namespace orvessa;
using namespace orvessa::test;
using namespace std::chrono_literals;

namespace {

const std::string kNotes = "com.example.SecretNotes", kOther = "com.example.Other";
// The frame: root pixels (40, 40) to (1000, 460); the settings window stays right of it.
constexpr PixelRect frameArea{40, 40, 960, 420};

class NoAlerts final : public AlertPresenter {
public:
    int runModal(const AlertContent&) override { return -1; }
    void openHelpPage(const std::string&) override {}
};

class AppSelectionX11 : public testing::Test {
protected:
    void SetUp() override {
        qtApplication();
        ApplicationsFixture::use();
        scheduler = std::make_unique<QtScheduler>();
        NotificationManager::shared().showToast = false;
        x = XConnection::open(nullptr);
        ASSERT_TRUE(x);
        store = std::make_unique<DefaultsStore>(dir / "defaults.json");
        store->setBool(AppDelegate::kIntroductionCompleted, true);
        store->setBool("NoAppsSelectedDialogShown", true);
        store->setInteger("lastRunBuildNumber", 18);
        camera = std::make_unique<VirtualCameraManager>(
            std::make_unique<CameraInstaller>(cameraSystem.paths(), std::make_unique<FakeCommandRunner>(),
                                              [](std::function<void()> probe) { probe(); }),
            cameraCenter, [] {});
        camera->status = VirtualCameraManager::Status::active();
    }
    void TearDown() override {
        if (delegate) stopAndAwaitCapture(delegate->appState(), [&] { delegate->applicationWillTerminate(); });
        delegate.reset();
        windows.closeAllWindows();
        tracked.reset();
        desktop.reset();
        displays.reset();
        camera.reset();
        scheduler.reset();
    }

    AppDelegate& start() {
        std::string error;
        displays = X11DisplayList::open(&error);
        EXPECT_TRUE(displays) << error;
        desktop = XEventHub::create(*displays, AppIdentity::shared(), &error);
        EXPECT_TRUE(desktop) << error;
        tracked = std::make_unique<TrackedFrame>(*desktop, *displays, WindowIntersectionTracker::Permission{[] { return true; }, [] {}});
        tracked->rect = frame();
        AppDelegateEnvironment env;
        env.store = store.get();
        env.center = &NotificationCenter::defaultCenter(); // where the tracker and observer post
        env.displays = displays.get();
        env.services.alerts = &alerts;
        env.services.parts = tracked.get();
        env.services.cameraManager = camera.get();
        env.windowManager = &windows;
        env.isSystemTrayAvailable = [] { return false; };
        env.terminate = [] {};
        delegate = std::make_unique<AppDelegate>(std::move(env));
        processEventsUntil([this] { return delegate->appState() && delegate->menuWindow(); });
        delegate->appState()->frameRect = frame();
        delegate->appState()->insetInPixels = 0;
        return *delegate;
    }

    RectL frame() const {
        return RectL(frameArea.x, displays->snapshot().main()->bounds.height - frameArea.y - frameArea.height, frameArea.width,
                     frameArea.height);
    }

    // The settings window, shown right of the frame.
    SettingsWindow* openSettings() {
        delegate->showSettingsWindow();
        auto* window = dynamic_cast<SettingsWindow*>(windows.window("settings"));
        EXPECT_TRUE(window && processEventsUntil([&] { return window->isVisible(); }));
        processEventsUntil([] { return false; }, 300ms); // mapped, placed and fitted
        window->move(1010, 40);
        processEventsUntil([] { return false; }, 200ms);
        return window;
    }

    template <class T>
    T* inSettings() {
        // By type, not by Qt's casts: our widgets carry no meta-object of their own.
        for (QWidget* widget : windows.window("settings")->findChildren<QWidget*>())
            if (auto* found = dynamic_cast<T*>(widget)) return found;
        return nullptr;
    }

    // Clicks the middle of `widget` once it stays put and its window lies where the X server
    // has it: a busy machine places windows and lays them out late.
    void clickSettled(QWidget* widget) {
        const QPoint middle = widget->rect().center();
        QPoint at = widget->mapToGlobal(middle);
        for (int turn = 0; turn < 50; ++turn) {
            processEventsUntil([] { return false; }, 100ms);
            const QPoint next = widget->mapToGlobal(middle);
            const PixelRect placed = clientArea(x->get(), x->root(), std::uint32_t(widget->window()->winId()));
            const bool whereX11HasIt = widget->window()->mapToGlobal(QPoint(0, 0)) == QPoint(placed.x, placed.y);
            if (next == at && whereX11HasIt) break;
            at = next;
        }
        clickAt(at);
    }

    // Brings a widget of the settings window's scrolling tab into view.
    void reveal(QWidget* widget) {
        windows.window("settings")->findChild<QScrollArea*>()->ensureWidgetVisible(widget, 0, 80);
        processEventsUntil([] { return false; }, 150ms);
    }

    GenericAppPickerView* waitForPicker(AppsSelector* selector) {
        EXPECT_TRUE(processEventsUntil([&] { return selector->picker() && selector->picker()->isVisible(); }));
        processEventsUntil([] { return false; }, 300ms); // placed by the window manager
        return selector->picker();
    }

    // Clicks a switch of the popup's options, shown and scrolled to it.
    void clickPopupSwitch(const char* name) {
        delegate->showMenuWindow();
        PopupWindow& popup = *delegate->menuWindow();
        ASSERT_TRUE(processEventsUntil([&] { return popup.isVisible(); }));
        auto* toggle = popup.findChild<SwitchButton*>(QString::fromLatin1(name));
        ASSERT_TRUE(toggle) << name;
        popup.findChild<QScrollArea*>()->ensureWidgetVisible(toggle);
        processEventsUntil([] { return false; }, 200ms);
        clickSettled(toggle);
    }

    // What the preview window shows of the frame's area `area` (root pixels), and its sharpness.
    double previewVariance(const PixelRect& area) {
        const auto* window = delegate->appState()->captureController ? delegate->appState()->captureController->previewWindow() : nullptr;
        if (!window) return -1;
        const auto picture = grab(x->get(), static_cast<std::uint32_t>(window->winId()),
                                  {area.x - frameArea.x, area.y - frameArea.y, area.width, area.height});
        return picture ? brightnessVariance(*picture, 0, 0, area.width, area.height) : -1;
    }
    double screenVariance(const PixelRect& area) {
        const auto picture = grab(x->get(), x->root(), area);
        return picture ? brightnessVariance(*picture, 0, 0, area.width, area.height) : -1;
    }
    PixelRect inside(const XClient& client) {
        const PixelRect area = clientArea(x->get(), x->root(), client.window());
        return {area.x + 16, area.y + 16, area.width - 32, area.height - 32};
    }

    std::unique_ptr<QtScheduler> scheduler;
    std::unique_ptr<XConnection> x;
    TempDir dir;
    std::unique_ptr<DefaultsStore> store;
    std::unique_ptr<X11DisplayList> displays;
    std::unique_ptr<XEventHub> desktop;
    std::unique_ptr<TrackedFrame> tracked;
    NoAlerts alerts;
    WindowManager windows;
    FakeCameraSystem cameraSystem;
    NotificationCenter cameraCenter;
    std::unique_ptr<VirtualCameraManager> camera; // made once the main queue runs: it checks the device at once
    std::unique_ptr<AppDelegate> delegate;
};

} // namespace

TEST_F(AppSelectionX11, AnApplicationPickedForBlurringIsBlurredAndOneTickedForExclusionIsLeftOut) {
    XClient notes({100, 100, 300, 200, 0, "Secret Notes", "SecretNotes"});
    XClient other({560, 100, 300, 200, 0, "Other", "Other"});
    notes.showCheckerboard(8);
    other.showCheckerboard(8);
    const double sharp = screenVariance(inside(notes));
    ASSERT_GT(sharp, 10000);

    AppDelegate& d = start();
    AppState& s = *d.appState();
    SettingsWindow* settings = openSettings();
    ASSERT_TRUE(settings);
    auto* blurred = inSettings<BlurredAppsSelector>();
    ASSERT_TRUE(blurred);
    reveal(blurred);

    // The plus, the search field, "secret" typed, the one row left, Done.
    clickSettled(blurred->plusButton());
    GenericAppPickerView* picker = waitForPicker(blurred);
    ASSERT_TRUE(picker);
    clickSettled(picker->searchField()->lineEdit());
    ASSERT_TRUE(processEventsUntil([&] { return picker->searchField()->lineEdit()->hasFocus(); }));
    run({"xdotool", "type", "--delay", "20", "secret"});
    ASSERT_TRUE(processEventsUntil([&] { return picker->filteredApps().size() == 1; }));
    GenericAppSelectionRow* row = nullptr;
    for (auto* candidate : picker->rows())
        if (candidate->isVisible()) row = candidate;
    ASSERT_TRUE(row && row->app().bundleIdentifier == kNotes);
    clickSettled(row);
    ASSERT_TRUE(processEventsUntil([&] { return !s.blurredApps.get().empty(); }));
    EXPECT_TRUE(row->isSelected());
    QPointer<GenericAppPickerView> closing = picker;
    clickSettled(picker->doneButton());
    ASSERT_TRUE(processEventsUntil([&] { return !closing; }));
    ASSERT_EQ(s.blurredApps.get().size(), 1u);
    EXPECT_EQ(s.blurredApps.get().front().identifier, kNotes);
    ASSERT_TRUE(processEventsUntil([&] { return blurred->entry(kNotes) != nullptr; }));

    // Blur Apps in the popup, then Start.
    clickPopupSwitch("blur_apps");
    ASSERT_TRUE(processEventsUntil([&] { return s.blurSpecificApps.get(); }));
    auto* startStop = d.menuWindow()->findChild<QWidget*>(QStringLiteral("start_stop"));
    ASSERT_TRUE(startStop);
    d.menuWindow()->findChild<QScrollArea*>()->ensureWidgetVisible(startStop);
    processEventsUntil([] { return false; }, 150ms);
    clickSettled(startStop);
    ASSERT_TRUE(processEventsUntil([&] { return s.isMirroring.get() && s.captureController && s.captureController->previewWindow(); }));
    // The preview below the frame, where no other window lies.
    OffscreenWindow* preview = s.captureController->previewWindow();
    ASSERT_TRUE(processEventsUntil([&] { return preview->isVisible(); }));
    preview->move(0, 520);

    double notesShown = -1, otherShown = -1;
    EXPECT_TRUE(processEventsUntil([&] {
        notesShown = previewVariance(inside(notes));
        otherShown = previewVariance(inside(other));
        return notesShown >= 0 && notesShown < 0.1 * sharp && std::abs(otherShown - sharp) < 0.05 * sharp;
    })) << "Secret Notes " << notesShown << ", Other " << otherShown << " of " << sharp;

    // The entry's switch off: sharp again.
    ExpandableAppItem* entry = blurred->entry(kNotes);
    ASSERT_TRUE(entry);
    reveal(entry);
    clickSettled(entry->enableSwitch());
    ASSERT_TRUE(processEventsUntil([&] { return !s.blurredApps.get().front().enabled; }));
    EXPECT_TRUE(processEventsUntil([&] {
        notesShown = previewVariance(inside(notes));
        return std::abs(notesShown - sharp) < 0.05 * sharp;
    })) << "Secret Notes " << notesShown << " of " << sharp;

    // Exclusion on, then "Other" ticked in the exclude picker while mirroring.
    clickPopupSwitch("exclude_apps_from_mirroring");
    ASSERT_TRUE(processEventsUntil([&] { return s.excludeAppsFromMirroring.get(); }));
    auto* excluded = inSettings<ExcludedAppsSelector>();
    ASSERT_TRUE(excluded);
    settings->raise();
    settings->activateWindow();
    reveal(excluded);
    clickSettled(excluded->plusButton());
    picker = waitForPicker(excluded);
    ASSERT_TRUE(picker);
    GenericAppSelectionRow* otherRow = nullptr;
    for (auto* candidate : picker->rows())
        if (candidate->app().bundleIdentifier == kOther) otherRow = candidate;
    ASSERT_TRUE(otherRow);
    clickSettled(otherRow);
    ASSERT_TRUE(processEventsUntil([&] { return !s.excludedApps.get().empty(); }));
    closing = picker;
    clickSettled(picker->doneButton());
    ASSERT_TRUE(processEventsUntil([&] { return !closing; }));
    EXPECT_TRUE(processEventsUntil([&] {
        otherShown = previewVariance(inside(other));
        return otherShown >= 0 && otherShown < 0.1 * sharp;
    })) << "Other " << otherShown << " of " << sharp << ": still in the picture";
    EXPECT_TRUE(processEventsUntil([&] { return std::abs(previewVariance(inside(notes)) - sharp) < 0.05 * sharp; }))
        << "Secret Notes stays";
}

// The lists and the picker as the X server shows them, kept for a look in app_selection_grabs/ of
// the test's build folder: an entry open with its rules, a switched-off one, an unresolved one and
// an empty list, with the fixture theme's SVG and PNG icons. No text is clipped.
TEST_F(AppSelectionX11, ScreenshotsOfTheListsAndThePicker) {
    // One system folder that cannot be read (a symlink to itself) leaves the scans partial, so the
    // entry of an application no scan finds stays, unresolved.
    const auto unreadable = ApplicationsFixture::root / "share/applications";
    std::filesystem::remove_all(unreadable);
    std::filesystem::create_symlink(unreadable, unreadable);
    struct Readable {
        std::filesystem::path folder;
        ~Readable() {
            std::filesystem::remove(folder);
            std::filesystem::create_directories(folder);
        }
    } readable{unreadable};
    AppDelegate& d = start();
    AppState& s = *d.appState();
    s.blurredApps = {BlurredApp(kNotes, true), BlurredApp(kOther, false), BlurredApp("org.example.Unknown", true)};
    s.customBlurRules = {CustomBlurRule{Uuid::random(), kNotes, "Top secret", false, true},
                         CustomBlurRule{Uuid::random(), kNotes, "Ein sehr langer Fenstertitel, der nicht auf die Zeile passt",
                                        false, true}};
    SettingsWindow* settings = openSettings();
    ASSERT_TRUE(settings);
    auto* blurred = inSettings<BlurredAppsSelector>();
    auto* excluded = inSettings<ExcludedAppsSelector>();
    ASSERT_TRUE(blurred && excluded);
    ASSERT_TRUE(processEventsUntil([&] { return blurred->entry(kNotes) && blurred->entry(kNotes)->cachedAppInfo(); }));
    QWidget* header = blurred->entry(kNotes)->header();
    QTest::mouseClick(header, Qt::LeftButton, {}, QPoint(header->width() - 60, header->height() / 2));
    ASSERT_TRUE(processEventsUntil([&] { return blurred->isExpanded(kNotes); }));

    QDir().mkpath(QStringLiteral("app_selection_grabs"));
    struct Restore {
        AppState& s;
        ~Restore() {
            LocalizationManager::shared().setCurrentLanguage(SupportedLanguage::english);
            s.darkModePreference = DarkModePreference::light;
            s.applyDarkModePreference();
        }
    } restore{s};
    const auto save = [&](QWidget* window, const QString& name) {
        const PixelRect area = clientArea(x->get(), x->root(), std::uint32_t(window->winId()));
        const auto shown = grab(x->get(), x->root(), area);
        ASSERT_TRUE(shown);
        const QImage image(shown->baseAddress(), shown->width(), shown->height(), shown->bytesPerRow(), QImage::Format_RGB32);
        EXPECT_TRUE(image.save(QStringLiteral("app_selection_grabs/") + name + QStringLiteral(".png"))) << name.toStdString();
    };
    const auto expectWhole = [](QWidget* root, const std::string& where) {
        for (QLabel* label : root->findChildren<QLabel*>())
            if (label->isVisibleTo(root)) expectLabelShowsItsText(*label, where + " " + label->objectName().toStdString());
        for (QWidget* widget : root->findChildren<QWidget*>()) {
            auto* button = dynamic_cast<PaintedButton*>(widget);
            if (button && button->isVisibleTo(root) && !button->label().isEmpty()) {
                EXPECT_EQ(button->paintedText(), button->label()) << where;
            }
        }
    };
    for (SupportedLanguage language : {SupportedLanguage::german, SupportedLanguage::russian})
        for (bool dark : {false, true}) {
            LocalizationManager::shared().setCurrentLanguage(language);
            s.darkModePreference = dark ? DarkModePreference::dark : DarkModePreference::light;
            s.applyDarkModePreference();
            const QString suffix = QString::fromLatin1(rawValue(language).data()) + (dark ? "-dark" : "-light");
            processEventsUntil([] { return false; }, 300ms);
            reveal(excluded);
            reveal(blurred);
            processEventsUntil([] { return false; }, 300ms);
            save(settings, QStringLiteral("lists-") + suffix);
            const std::string where = "lists " + suffix.toStdString();
            expectWhole(blurred, where);
            expectWhole(excluded, where);
            EXPECT_TRUE(excluded->emptyNote()->isVisible()) << where;
            EXPECT_FALSE(blurred->entry(kNotes)->findChild<QWidget*>(QStringLiteral("entry_spinner"))->isVisible());
            EXPECT_TRUE(blurred->entry("org.example.Unknown")->findChild<QWidget*>(QStringLiteral("entry_spinner"))->isVisible());

            blurred->showAppPicker();
            GenericAppPickerView* picker = waitForPicker(blurred);
            ASSERT_TRUE(picker);
            save(picker, QStringLiteral("picker-") + suffix);
            expectWhole(picker, "picker " + suffix.toStdString());
            for (auto* row : picker->rows()) {
                const QString name = QString::fromStdString(row->app().displayName);
                if (QFontMetricsF(row->font()).horizontalAdvance(name) <= row->nameRect().width()) {
                    EXPECT_EQ(row->paintedName(), name) << "elided though it fits";
                }
            }
            QPointer<GenericAppPickerView> closing = picker;
            picker->close();
            processEventsUntil([&] { return !closing; });
        }
}
