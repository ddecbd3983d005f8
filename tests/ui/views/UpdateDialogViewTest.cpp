// The update panel, offscreen: what each state shows (by the widget tree and by its pixels), what
// each button calls, the address "Download Manually" opens, and its texts at the popup's width in
// every language. The popup shows it at the end of its column for automatic checks only.
#include "controllers/RecordingActions.h"
#include "state/AppStateHarness.h"
#include "support/QtApplication.h"
#include "support/WaitUntil.h"

#include "models/Localization.h"
#include "services/appearance/AccentColorManager.h"
#include "services/updates/AutoUpdateManager.h"
#include "ui/components/PaintedButton.h"
#include "ui/views/MenuBarView.h"
#include "ui/views/UpdateDialogView.h"

#include <QImage>
#include <QLabel>
#include <QLayout>
#include <QTest>

#include <gtest/gtest.h>

namespace orvessa::test {
namespace {

using Kind = UpdateState::Kind;

constexpr int kPopupColumnWidth = MenuBarView::kWidth - 20;
const std::string release = "https://updates.example.org/orvessa/download/Orvessa-2.1.0-linux-x86_64.tar.gz";

struct PanelHarness {
    PanelHarness() {
        qtApplication();
        LocalizationManager::shared().setCurrentLanguage(SupportedLanguage::english);
        theme.apply(DarkModePreference::light);
        UpdateConfig config;
        // Nothing listens there: a check fails at once, without the network.
        config.baseURL = "http://127.0.0.1:9";
        config.runningVersion = "1.0.0";
        config.ownPath = "/usr/bin/orvessa";
        config.scheduler = &scheduler;
        config.store = &store;
        config.openURL = [this](const std::string& url) {
            opened.push_back(url);
            return true;
        };
        manager = std::make_unique<AutoUpdateManager>(std::move(config));
        view = std::make_unique<UpdateDialogView>(UpdateDialogView::Services{*manager, theme, LocalizationManager::shared()});
        view->show();
    }
    ~PanelHarness() {
        view.reset();
        theme.apply(DarkModePreference::light);
    }

    void show(const UpdateState& state, int width = kPopupColumnWidth) {
        manager->updateState = state;
        scheduler.runPending();
        view->resize(width, view->heightForWidth(width));
        view->layout()->activate();
    }
    template <class T = QWidget>
    T* find(const char* name) const { return view->findChild<T*>(QString::fromLatin1(name)); }
    bool shown(const char* name) const { return find(name)->isVisibleTo(view.get()); }
    QString label(const char* name) const { return find<QLabel>(name)->text(); }
    QColor pixel(QPoint at) const { return view->grab().toImage().pixelColor(at * view->devicePixelRatioF()); }

    ManualScheduler scheduler;
    TempDir dir;
    DefaultsStore store{dir / "defaults.json"};
    FakeColorScheme* scheme = new FakeColorScheme;
    Theme theme{std::unique_ptr<ColorSchemeSource>(scheme), false};
    std::vector<std::string> opened;
    std::unique_ptr<AutoUpdateManager> manager;
    std::unique_ptr<UpdateDialogView> view;
};

QColor over(const QColor& background, QColor color, double alpha) {
    return QColor::fromRgbF(float(background.redF() * (1 - alpha) + color.redF() * alpha),
                            float(background.greenF() * (1 - alpha) + color.greenF() * alpha),
                            float(background.blueF() * (1 - alpha) + color.blueF() * alpha));
}

bool near(const QColor& a, const QColor& b, int tolerance = 4) {
    return std::abs(a.red() - b.red()) <= tolerance && std::abs(a.green() - b.green()) <= tolerance &&
           std::abs(a.blue() - b.blue()) <= tolerance;
}

std::string describe(const QColor& c) { return c.name().toStdString(); }

struct Shown {
    UpdateState state;
    const char* icon;  // "update_icon" or "update_spinner"
    const char* iconColor; // light appearance; empty for the spinner
    QString title;
    QString message;
    bool close;
    QString action;
    const char* actionColor;
    const char* tint;
};

} // namespace

TEST(UpdateDialogView, EachStateShowsItsIconTextsButtonsAndTint) {
    const Shown cases[] = {
        {UpdateState::idle(), "update_icon", "#007aff", "", "", false, "", "", "#007aff"},
        {UpdateState::checking(), "update_icon", "#007aff", "", "", false, "", "", "#007aff"},
        {UpdateState::updateAvailable("2.1.0"), "update_icon", "#007aff", "A new version is available: 2.1.0", "", true,
         "Update Now", "#007aff", "#007aff"},
        {UpdateState::noUpdateAvailable(), "update_icon", "#34c759", "You're up to date", "", true, "", "", "#007aff"},
        {UpdateState::downloading(0.4), "update_spinner", "", "Downloading update...", "", false, "Cancel", "#8e8e93", "#007aff"},
        {UpdateState::installing(), "update_spinner", "", "Installing update...", "", false, "", "", "#007aff"},
        {UpdateState::readyToInstall(), "update_icon", "#007aff", "", "", false, "", "", "#007aff"},
        // The message is the server's text, shown as it is, never as markup.
        {UpdateState::error("Failed to check for updates: <b>no</b> network"), "update_icon", "#ff3b30", "Update Error",
         "Failed to check for updates: <b>no</b> network", true, "Retry", "#007aff", "#ff3b30"},
        {UpdateState::failedAfterRetry(release), "update_icon", "#007aff", "Update Error",
         "Failed to download update. Please download manually.", true, "Download Manually", "#ff9500", "#ff9500"},
        // Why a check or an update failed, where the manager knows it, in the user's language.
        {UpdateState::error("Invalid version check URL", UpdateState::Reason::noUpdateSite), "update_icon", "#ff3b30",
         "Update Error", "This build has no update site, so it cannot check for updates.", true, "Retry", "#007aff", "#ff3b30"},
        {UpdateState::error("Failed to check for updates: refused", UpdateState::Reason::siteUnreachable), "update_icon", "#ff3b30",
         "Update Error", "The update site could not be reached.", true, "Retry", "#007aff", "#ff3b30"},
        {UpdateState::error("Invalid response format", UpdateState::Reason::unreadableAnswer), "update_icon", "#ff3b30",
         "Update Error", "The update site's answer could not be read.", true, "Retry", "#007aff", "#ff3b30"},
        {UpdateState::failedAfterRetry("https://updates.example.org/orvessa/", UpdateState::Reason::damagedDownload),
         "update_icon", "#007aff", "Update Error", "The download was damaged.", true, "Download Manually", "#ff9500", "#ff9500"},
        {UpdateState::failedAfterRetry("https://updates.example.org/orvessa/", UpdateState::Reason::notSigned), "update_icon",
         "#007aff", "Update Error", "The release is not signed by the publisher.", true, "Download Manually", "#ff9500",
         "#ff9500"},
        {UpdateState::notEnoughSpace("Not enough disk space to install the update", 123'456'789), "update_icon", "#ff3b30",
         "Update Error", "There is not enough disk space to install the update. It needs about 124 MB of free space.", true,
         "Retry", "#007aff", "#ff3b30"},
        {UpdateState::error("Update installation failed: another installation of Orvessa is running in /home/u/.local/opt/orvessa",
                            UpdateState::Reason::anotherInstall),
         "update_icon", "#ff3b30", "Update Error", "Another installation of Orvessa is running. Try again when it has finished.", true,
         "Retry", "#007aff", "#ff3b30"},
    };
    PanelHarness p;
    for (const Shown& c : cases) {
        SCOPED_TRACE(testing::Message() << int(c.state.kind));
        p.show(c.state);
        EXPECT_TRUE(p.shown(c.icon));
        EXPECT_FALSE(p.shown(std::string(c.icon) == "update_icon" ? "update_spinner" : "update_icon"));
        EXPECT_EQ(p.label("update_title").trimmed(), c.title);
        EXPECT_EQ(p.shown("update_message"), !c.message.isEmpty());
        if (!c.message.isEmpty()) {
            EXPECT_EQ(p.label("update_message"), c.message);
        }
        EXPECT_EQ(p.find<QLabel>("update_message")->textFormat(), Qt::PlainText);
        EXPECT_EQ(p.shown("update_close"), c.close);
        EXPECT_EQ(p.shown("update_action"), !c.action.isEmpty());
        auto* action = p.find<PaintedButton>("update_action");
        if (!c.action.isEmpty()) {
            EXPECT_EQ(action->label(), c.action);
            EXPECT_EQ(action->width(), p.view->width() - 2 * UpdateDialogView::kPadding); // the content's full width
            EXPECT_EQ(describe(p.pixel(action->geometry().topLeft() + QPoint(4, action->height() / 2))), c.actionColor);
        }
        // As tall as its content, also with nothing but the icon.
        EXPECT_GE(p.view->heightForWidth(kPopupColumnWidth), 2 * UpdateDialogView::kPadding + 24 + 2);
        // The card: its tint at 8 % inside, its colour on the rim.
        const QColor window = p.view->palette().color(QPalette::Window);
        const QColor tint(c.tint);
        const QColor inside = p.pixel(QPoint(p.view->width() - 6, 6));
        EXPECT_TRUE(near(inside, over(window, tint, 0.08))) << describe(inside);
        const QColor rim = p.pixel(QPoint(0, p.view->height() / 2));
        EXPECT_TRUE(near(rim, tint, 40)) << describe(rim);
        if (*c.iconColor) {
            auto* icon = p.find("update_icon");
            // Low on the left: inside the circle or the triangle, clear of the mark cut out of it.
            const QColor drawn = p.pixel(icon->geometry().center() + QPoint(-4, 6));
            EXPECT_TRUE(near(drawn, QColor(c.iconColor), 40)) << describe(drawn);
        }
    }
}

TEST(UpdateDialogView, TheDarkAppearanceTakesTheDarkColours) {
    PanelHarness p;
    p.show(UpdateState::updateAvailable("2.1.0"));
    p.theme.apply(DarkModePreference::dark);
    QCoreApplication::sendPostedEvents();
    p.scheduler.runPending();
    EXPECT_EQ(p.find<QLabel>("update_title")->palette().color(QPalette::WindowText), p.view->palette().color(QPalette::WindowText))
        << "the title follows the switch";
    EXPECT_GT(p.find<QLabel>("update_title")->palette().color(QPalette::WindowText).lightness(), 128);
    p.show(UpdateState::failedAfterRetry(release));
    EXPECT_EQ(describe(p.view->dialogBorderColor()), "#ff9f0a");
    auto* action = p.find<PaintedButton>("update_action");
    EXPECT_EQ(describe(p.pixel(action->geometry().topLeft() + QPoint(4, action->height() / 2))), "#ff9f0a");
    p.show(UpdateState::error("x"));
    EXPECT_EQ(describe(p.view->dialogBorderColor()), "#ff453a");
}

TEST(UpdateDialogView, EachButtonCallsItsOperation) {
    PanelHarness p;
    p.manager->remoteVersion = std::string("2.1.0");
    p.manager->showUpdateDialog = true;

    p.show(UpdateState::updateAvailable("2.1.0"));
    testing::internal::CaptureStdout();
    QTest::mouseClick(p.find<PaintedButton>("update_action"), Qt::LeftButton);
    EXPECT_TRUE(testing::internal::GetCapturedStdout().starts_with("Automatic update unavailable: "));
    EXPECT_EQ(p.manager->updateState.get(), UpdateState::failedAfterRetry("http://127.0.0.1:9/download/Orvessa-2.1.0-linux-x86_64.tar.gz"));

    p.show(UpdateState::downloading(0.5));
    QTest::mouseClick(p.find<PaintedButton>("update_action"), Qt::LeftButton);
    EXPECT_EQ(p.manager->updateState.get(), UpdateState::updateAvailable("2.1.0"));

    // Retry stays with the host that showed the failure: the settings window's for its own check.
    for (const bool manual : {false, true}) {
        p.manager->isManualCheck = manual;
        p.show(UpdateState::error("Invalid response format"));
        QTest::mouseClick(p.find<PaintedButton>("update_action"), Qt::LeftButton);
        EXPECT_EQ(p.manager->updateState.get().kind, Kind::checking);
        EXPECT_EQ(p.manager->isManualCheck, manual);
        p.scheduler.runPending();
        ASSERT_TRUE(waitUntil([&] {
            p.scheduler.runPending();
            return !p.manager->updateState.get().is(Kind::checking);
        }));
    }

    // After a full disk, Retry installs again (here a build tree, which cannot): no check.
    p.show(UpdateState::notEnoughSpace("Not enough disk space to install the update", 1));
    testing::internal::CaptureStdout();
    QTest::mouseClick(p.find<PaintedButton>("update_action"), Qt::LeftButton);
    EXPECT_TRUE(testing::internal::GetCapturedStdout().starts_with("Automatic update unavailable: "));
    EXPECT_EQ(p.manager->updateState.get(), UpdateState::failedAfterRetry("http://127.0.0.1:9/download/Orvessa-2.1.0-linux-x86_64.tar.gz"));

    p.show(UpdateState::failedAfterRetry(release));
    QTest::mouseClick(p.find<PaintedButton>("update_action"), Qt::LeftButton);
    EXPECT_EQ(p.opened, std::vector<std::string>{release});
    EXPECT_EQ(p.manager->updateState.get(), UpdateState::failedAfterRetry(release)); // the panel stays

    // http only on this machine: anything else is not opened.
    for (const char* refused : {"http://updates.example.org/Orvessa-2.1.0-linux-x86_64.tar.gz", "file:///etc/passwd",
                                "javascript:alert(1)"}) {
        p.show(UpdateState::failedAfterRetry(refused));
        QTest::mouseClick(p.find<PaintedButton>("update_action"), Qt::LeftButton);
    }
    EXPECT_EQ(p.opened, std::vector<std::string>{release});

    p.show(UpdateState::noUpdateAvailable());
    QTest::mouseClick(p.find<PaintedButton>("update_close"), Qt::LeftButton);
    EXPECT_FALSE(p.manager->showUpdateDialog.get());
    EXPECT_TRUE(p.store.boolForKey("dismissedVersion_2.1.0"));
    EXPECT_EQ(p.find<PaintedButton>("update_close")->toolTip(), QStringLiteral("Hide this message"));
}

TEST(UpdateDialogView, NothingIsCutOffAtThePopupsWidthInAnyLanguage) {
    PanelHarness p;
    const UpdateState states[] = {UpdateState::updateAvailable("123456789.123456789.123456789"),
                                  UpdateState::noUpdateAvailable(),
                                  UpdateState::downloading(0),
                                  UpdateState::installing(),
                                  UpdateState::error("Failed to check for updates: Host updates.example.org not found after "
                                                     "several attempts with a rather long explanation"),
                                  UpdateState::failedAfterRetry(release),
                                  UpdateState::error("x", UpdateState::Reason::noUpdateSite),
                                  UpdateState::error("x", UpdateState::Reason::unreadableAnswer),
                                  UpdateState::error("x", UpdateState::Reason::anotherInstall),
                                  UpdateState::failedAfterRetry(release, UpdateState::Reason::notSigned),
                                  UpdateState::notEnoughSpace("x", 987'654'321)};
    for (const auto& [language, code] : RawCases<SupportedLanguage>::table) {
        LocalizationManager::shared().setCurrentLanguage(language);
        for (const UpdateState& state : states) {
            SCOPED_TRACE(testing::Message() << code << " " << int(state.kind));
            p.show(state);
            for (const char* name : {"update_title", "update_message"}) {
                auto* label = p.find<QLabel>(name);
                if (!label->isVisibleTo(p.view.get())) continue;
                EXPECT_LE(label->heightForWidth(label->width()), label->height()) << label->text().toStdString();
                EXPECT_TRUE(p.view->rect().contains(label->geometry())) << label->text().toStdString();
            }
            auto* action = p.find<PaintedButton>("update_action");
            if (action->isVisibleTo(p.view.get())) {
                EXPECT_EQ(action->paintedText(), action->label());
                EXPECT_TRUE(p.view->rect().contains(action->geometry()));
            }
            auto* close = p.find<PaintedButton>("update_close");
            if (close->isVisibleTo(p.view.get())) {
                EXPECT_TRUE(p.view->rect().contains(close->geometry()));
            }
        }
    }
    LocalizationManager::shared().setCurrentLanguage(SupportedLanguage::english);
}

// The room a full disk lacks, rounded up and written as the interface language writes sizes.
TEST(UpdateDialogView, TheRoomAnUpdateNeedsIsSaidInTheInterfaceLanguage) {
    const struct {
        SupportedLanguage language;
        std::uint64_t bytes;
        const char* message;
    } cases[] = {
        {SupportedLanguage::english, 120'000'000, "There is not enough disk space to install the update. It needs about 120 MB of free space."},
        {SupportedLanguage::english, 1'234'567, "There is not enough disk space to install the update. It needs about 1.3 MB of free space."},
        {SupportedLanguage::german, 1'234'567,
         "Auf dem Datenträger ist nicht genug Platz, um die Aktualisierung zu installieren. Sie benötigt etwa 1,3 MB freien "
         "Speicherplatz."},
        {SupportedLanguage::russian, 2'000'000'001,
         "Недостаточно места на диске для установки обновления. Требуется около 2,1 ГБ свободного места."},
        {SupportedLanguage::english, 0, "There is not enough disk space to install the update."},
    };
    PanelHarness p;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.bytes);
        LocalizationManager::shared().setCurrentLanguage(c.language);
        p.show(UpdateState::notEnoughSpace("Not enough disk space to install the update", c.bytes));
        EXPECT_EQ(p.label("update_message").toStdString(), c.message);
    }
    LocalizationManager::shared().setCurrentLanguage(SupportedLanguage::english);
}

TEST(UpdateDialogView, ThePopupShowsItAtTheEndOfItsColumnForAutomaticChecksOnly) {
    PanelHarness p;
    AppStateHarness h;
    AppState& s = h.launch();
    RecordingActions actions;
    MenuBarView menu(s, MenuBarView::Services{actions, h.theme, AccentColorManager::shared(), *h.localization, *h.permissions,
                                              p.manager.get()});
    menu.show();
    auto* panel = dynamic_cast<UpdateDialogView*>(menu.findChild<QWidget*>(QStringLiteral("update_dialog")));
    ASSERT_NE(panel, nullptr);
    auto* controls = menu.findChild<QWidget*>(QStringLiteral("controls"));
    auto settle = [] {
        for (int turn = 0; turn < 3; ++turn) QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
    };
    h.scheduler.runPending();
    menu.refresh();
    settle();
    const int without = menu.fittingHeight();
    EXPECT_FALSE(panel->isVisibleTo(&menu));

    p.manager->updateState = UpdateState::updateAvailable("2.1.0");
    p.manager->showUpdateDialog = true;
    p.scheduler.runPending();
    h.scheduler.runPending();
    menu.refresh();
    EXPECT_TRUE(panel->isVisibleTo(&menu));
    EXPECT_GT(menu.fittingHeight(), without + 40);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
    EXPECT_GT(panel->mapTo(&menu, QPoint(0, 0)).y(), controls->mapTo(&menu, QPoint(0, 0)).y());

    for (const UpdateState& state : {UpdateState::downloading(0.3), UpdateState::installing(), UpdateState::readyToInstall()}) {
        p.manager->updateState = state;
        p.scheduler.runPending();
        h.scheduler.runPending();
        menu.refresh();
        settle();
        EXPECT_TRUE(panel->isVisibleTo(&menu)) << state;
        EXPECT_GE(panel->height(), 40) << state;
        EXPECT_GT(menu.fittingHeight(), without + 40) << state;
    }

    // A check started from the settings shows its result there, not here.
    p.manager->isManualCheck = true;
    menu.refresh();
    EXPECT_FALSE(panel->isVisibleTo(&menu));
    p.manager->isManualCheck = false;
    p.manager->showUpdateDialog = false;
    menu.refresh();
    settle();
    EXPECT_FALSE(panel->isVisibleTo(&menu));
    EXPECT_EQ(menu.fittingHeight(), without);
}

} // namespace orvessa::test
