// The first start on the test X server with openbox: the introduction 0.5 s after the start,
// walked with real clicks on both paths, the camera setup waiting for the fake pkexec, the tray
// icon and the popup afterwards, which stays open with a tray and without one (the last step says
// where the menu is in each case); closing it early
// ends the program. A dialog of the kit: no focus, dragged by its background, cut to its card
// without a compositor and see-through at the corners with one. Screenshots of every step (light
// and dark, English, German, Russian), of the popup after the introduction and of a dialog are kept
// under the build folder.
#include "DelegateHarness.h"
#include "X11TestTools.h"

#include "platform/ui/X11Windows.h"
#include "services/appearance/Theme.h"
#include "support/Process.h"
#include "support/XClient.h"
#include "support/XReadBack.h"
#include "ui/components/DialogButtons.h"
#include "ui/components/ModernDialog.h"
#include "ui/components/ModernDialogManager.h"
#include "ui/components/OutputOptionCard.h"
#include "ui/dialogs/IntroductionView.h"

#include <QApplication>
#include <QDir>
#include <QLabel>
#include <QScreen>
#include <QSystemTrayIcon>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include <xcb/shape.h>

#include <fstream>

using namespace orvessa;
using namespace orvessa::test;
using namespace std::chrono_literals;

namespace {

std::uint32_t activeWindow() {
    const auto values = x11::cardinals(x11::root(), x11::atom("_NET_ACTIVE_WINDOW"), XCB_ATOM_WINDOW);
    return values.empty() ? 0 : values.front();
}

// Keeps a picture of `area` under the build folder's screenshots.
void keep(const QRect& area, const std::string& name) { test::keep(area, "introduction", name); }

class IntroductionX11 : public testing::Test {
protected:
    void SetUp() override {
        h = std::make_unique<DelegateHarness>(false);
        cameraSystem.setPkexec({FakeCameraSystem::runsProgram, 2.5, ""});
        h->useCameraSystem(cameraSystem);
        camera = h->installedCamera.get();
    }
    void TearDown() override {
        h.reset();
        processEventsUntil([] { return false; }, 100ms);
    }

    QWidget* introduction() const { return h->windows.window("introduction"); }
    // The last step's sentence under its title.
    QString readyText() const {
        auto* label = view() ? view()->stepWidget()->findChild<QLabel*>(QStringLiteral("ready_text")) : nullptr;
        return label ? label->text() : QString();
    }
    IntroductionView* view() const { return introduction() ? introduction()->findChild<IntroductionView*>() : nullptr; }
    // Waits until the step is shown and settled.
    bool shows(IntroductionStep step) {
        return until(h->scheduler, [&] {
            return view() && view()->shownStep() == step && !view()->isCrossFading() && view()->forwardButton() &&
                   view()->forwardButton()->isVisible();
        });
    }
    // Whether the popup is shown and the server has it on the screen.
    bool popupOnScreen() const {
        if (!h->popupShown()) return false;
        const std::uint32_t window = x11::rootChildOf(h->delegate->menuWindow());
        return window != 0 && placement(x11::connection(), x11::root(), window).rfind("(not viewable)", 0) != 0;
    }
    // After Get Started, the popup comes and stays: on the screen 1 s after it and still 2 s later,
    // past the toggle that opens it and the tray check.
    void popupOpensAndStays() {
        ASSERT_TRUE(until(h->scheduler, [&] { return !introduction() && h->delegate->menuWindow(); }));
        h->scheduler.advance(1);
        EXPECT_TRUE(processEventsUntil([&] { return popupOnScreen(); })) << "1 s after Get Started";
        h->scheduler.advance(2);
        QCoreApplication::processEvents();
        EXPECT_TRUE(popupOnScreen()) << "3 s after Get Started";
        keep(h->delegate->menuWindow()->frameGeometry(), h->trayAvailable ? "menu-tray" : "menu-no-tray");
    }
    int pkexecRuns() const {
        int runs = 0;
        for (const std::string& call : cameraSystem.calls()) runs += call.rfind("pkexec", 0) == 0;
        return runs;
    }

    FakeCameraSystem cameraSystem{false};
    VirtualCameraManager* camera = nullptr;
    std::unique_ptr<DelegateHarness> h;
};

TEST_F(IntroductionX11, TheCameraPathWithClicks) {
    Process tray({toolPath("tray_owner"), "1700", "0", "200", "24"});
    ASSERT_TRUE(tray.waitForOutput("ready 0x", 5s));
    ASSERT_TRUE(processEventsUntil([] { return QSystemTrayIcon::isSystemTrayAvailable(); }));
    h->trayAvailable = true;
    AppDelegate& d = h->start(std::nullopt);
    h->scheduler.advance(0.49);
    EXPECT_FALSE(introduction());
    h->scheduler.advance(0.01);
    ASSERT_TRUE(introduction());
    ASSERT_TRUE(until(h->scheduler, [&] { return introduction()->isVisible() && x11::rootChildOf(introduction()) != 0; }));
    EXPECT_EQ(introduction()->size(), QSize(600, 700));
    const QPoint centre = QGuiApplication::primaryScreen()->availableGeometry().center();
    EXPECT_LE((introduction()->geometry().center() - centre).manhattanLength(), 40) << "centred";

    ASSERT_TRUE(shows(IntroductionStep::welcome));
    click(view()->forwardButton());
    ASSERT_TRUE(shows(IntroductionStep::permission));
    ASSERT_TRUE(until(h->scheduler, [&] { return view()->forwardButton()->isEnabled(); })) << "granted on X11";
    click(view()->forwardButton());
    ASSERT_TRUE(shows(IntroductionStep::outputChoice));
    click(view()->outputCards().at(0));
    EXPECT_TRUE(view()->usesVirtualCamera());
    click(view()->forwardButton());
    ASSERT_TRUE(shows(IntroductionStep::cameraAccess));

    // While the fake pkexec waits, Next is dimmed and does nothing.
    PrimaryDialogButton* next = view()->forwardButton();
    EXPECT_FALSE(next->isEnabled());
    EXPECT_DOUBLE_EQ(next->drawnOpacity(), 0.6);
    click(next);
    processEventsUntil([] { return false; }, 300ms);
    ASSERT_EQ(view()->shownStep(), IntroductionStep::cameraAccess);
    ASSERT_FALSE(next->isEnabled()) << "the fake pkexec waits longer than this";
    ASSERT_TRUE(until(h->scheduler, [&] { return camera->status.get().kind() == VirtualCameraManager::Status::Kind::active; }));
    ASSERT_TRUE(until(h->scheduler, [&] { return next->isEnabled(); }));
    EXPECT_EQ(pkexecRuns(), 1) << "one authentication";

    // Back from setup complete returns to the camera step, which is still usable.
    click(next);
    ASSERT_TRUE(shows(IntroductionStep::setupComplete));
    EXPECT_EQ(view()->currentStep(), 4);
    click(view()->backButton());
    ASSERT_TRUE(shows(IntroductionStep::cameraAccess));
    ASSERT_TRUE(until(h->scheduler, [&] { return view()->forwardButton()->isEnabled(); }));
    click(view()->forwardButton());
    ASSERT_TRUE(shows(IntroductionStep::setupComplete));
    EXPECT_EQ(readyText(), QStringLiteral("Orvessa is ready to use. You can find it in the system tray."));

    click(view()->forwardButton()); // Get Started
    popupOpensAndStays();
    ASSERT_TRUE(d.statusItem());
    EXPECT_TRUE(d.statusItem()->isVisible());
    EXPECT_EQ(pkexecRuns(), 1);
    std::ifstream file(h->file());
    const std::string stored((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    EXPECT_NE(stored.find("\"IntroductionCompleted\": true"), std::string::npos) << stored;
    EXPECT_NE(stored.find("\"virtualCameraEnabled\": true"), std::string::npos) << stored;
    const CallLog log = h->take();
    EXPECT_EQ(std::count(log.begin(), log.end(), "terminate"), 0);
}

// Without a tray, and taking longer than the tray check waits: the check comes as the
// introduction ends.
TEST_F(IntroductionX11, ThePreviewPathAsksForNoCamera) {
    h->trayAvailable = QSystemTrayIcon::isSystemTrayAvailable();
    ASSERT_FALSE(h->trayAvailable) << "no tray runs on the test server";
    AppDelegate& d = h->start(std::nullopt);
    h->scheduler.advance(0.5);
    ASSERT_TRUE(shows(IntroductionStep::welcome));
    click(view()->forwardButton());
    ASSERT_TRUE(shows(IntroductionStep::permission));
    ASSERT_TRUE(until(h->scheduler, [&] { return view()->forwardButton()->isEnabled(); }));
    click(view()->forwardButton());
    ASSERT_TRUE(shows(IntroductionStep::outputChoice));
    click(view()->outputCards().at(1), QPoint(view()->outputCards().at(1)->width() / 2, 6));
    ASSERT_TRUE(until(h->scheduler, [&] { return view()->breadcrumbs()->totalSteps() == 4; })) << "four dots at once";
    click(view()->forwardButton());
    ASSERT_TRUE(shows(IntroductionStep::setupComplete));
    EXPECT_EQ(view()->currentStep(), 3);
    // No tray to point at: the text says how the menu opens.
    EXPECT_TRUE(readyText().contains(QStringLiteral("no system tray")) && readyText().contains(QStringLiteral("\"Open Menu\" hotkey")))
        << readyText().toStdString();
    h->scheduler.advance(AppDelegate::kTrayCheckDelay);
    click(view()->forwardButton());
    popupOpensAndStays();
    EXPECT_TRUE(d.statusItem());
    EXPECT_FALSE(d.appState()->virtualCameraEnabled.get());
    EXPECT_EQ(pkexecRuns(), 0);
}

TEST_F(IntroductionX11, OpenboxsCloseButtonEndsTheProgram) {
    h->start(std::nullopt);
    h->scheduler.advance(0.5);
    ASSERT_TRUE(shows(IntroductionStep::welcome));
    ASSERT_TRUE(until(h->scheduler, [&] { return introduction()->frameGeometry() != introduction()->geometry(); }))
        << "decorated";
    const QRect frame = introduction()->frameGeometry();
    // Openbox puts the close button at the right end of the title bar.
    ASSERT_EQ(xdotool({"mousemove", std::to_string(frame.right() - 10), std::to_string(frame.top() + 10)}), 0);
    ASSERT_EQ(xdotool({"click", "1"}), 0);
    ASSERT_TRUE(until(h->scheduler, [&] {
        const CallLog& log = h->log;
        return std::count(log.begin(), log.end(), "terminate") == 1;
    }));
}

TEST_F(IntroductionX11, EveryStepPictured) {
    h->start(std::nullopt);
    h->scheduler.advance(0.5);
    ASSERT_TRUE(shows(IntroductionStep::welcome));
    for (const SupportedLanguage language : {SupportedLanguage::english, SupportedLanguage::german, SupportedLanguage::russian}) {
        for (const bool dark : {false, true}) {
            LocalizationManager::shared().setCurrentLanguage(language);
            QApplication::setPalette(Theme::palette(dark));
            h->scheduler.runPending();
            const std::string prefix = std::string(rawValue(language)) + (dark ? "-dark-" : "-light-");
            auto picture = [&](const std::string& step) {
                until(h->scheduler, [&] { return !view()->isCrossFading(); });
                processEventsUntil([] { return false; }, 200ms); // painted and on the server
                keep(introduction()->geometry(), prefix + step);
            };
            IntroductionView& v = *view();
            while (v.currentStep() > 0) v.goBack();
            picture("0-welcome");
            v.advance();
            picture("1-permission");
            v.advance();
            v.selectOutput(true);
            picture("2-output");
            v.applyOutputChoice();
            picture("3-camera-waiting");
            ASSERT_TRUE(until(h->scheduler, [&] { return camera->status.get().kind() == VirtualCameraManager::Status::Kind::active; }));
            processEventsUntil([] { return false; }, 900ms); // the success mark drawn
            picture("3-camera-active");
            v.advance();
            picture("4-complete");
            h->trayAvailable = false;
            v.goBack();
            v.advance();
            picture("4-complete-no-tray");
            h->trayAvailable = true;
        }
    }
    LocalizationManager::shared().setCurrentLanguage(SupportedLanguage::english);
    QApplication::setPalette(Theme::palette(false));
}

// A sample dialog of the kit: a card with a text and a button.
ModernDialog* sampleDialog() {
    auto* content = new QWidget();
    auto* layout = new QVBoxLayout(content);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(16);
    auto* text = new QLabel(QStringLiteral("Hold Alt while dragging a corner to resize width and height together."));
    text->setWordWrap(true);
    layout->addWidget(text);
    layout->addWidget(new PrimaryDialogButton(QStringLiteral("Got it!"), DialogButtonWidth::flexible(), false, {}));
    return new ModernDialog("checkmark.circle", QStringLiteral("Frame Tips"), std::nullopt, 370, content);
}

TEST_F(IntroductionX11, ADialogTakesNoFocusMovesByItsBackgroundAndShowsItsCardOnly) {
    XClient below({1000, 300, 700, 600, 0x2266CC, "below", "OrvessaTestBelow"});
    processEventsUntil([] { return false; }, 300ms);
    for (const bool compositor : {false, true}) {
        SCOPED_TRACE(compositor ? "xcompmgr" : "no compositor");
        std::unique_ptr<Process> xcompmgr;
        if (compositor) {
            xcompmgr = std::make_unique<Process>(std::vector<std::string>{"xcompmgr"});
            ASSERT_TRUE(processEventsUntil([] { return x11::compositorActive(); }));
        }
        const std::uint32_t active = activeWindow();
        ModernDialogManager manager;
        manager.show(sampleDialog());
        ModernDialogWindow* window = manager.window();
        ASSERT_TRUE(processEventsUntil([&] { return window->isVisible() && x11::rootChildOf(window) != 0; }));
        processEventsUntil([] { return false; }, 400ms);
        EXPECT_EQ(activeWindow(), active) << "no focus taken";
        EXPECT_EQ(window->isTranslucent(), compositor);
        const QRect card = window->cardGeometry();
        keep(card.adjusted(-30, -30, 30, 30), compositor ? "dialog-compositor" : "dialog-plain");

        // Without a compositor the window's shape is the card's rounded one; with one the corners
        // show what lies below.
        if (!compositor) {
            auto* reply = xcb_shape_get_rectangles_reply(
                x11::connection(), xcb_shape_get_rectangles(x11::connection(), window->winId(), XCB_SHAPE_SK_BOUNDING), nullptr);
            ASSERT_TRUE(reply);
            QRegion shape;
            const xcb_rectangle_t* rects = xcb_shape_get_rectangles_rectangles(reply);
            for (int i = 0; i < xcb_shape_get_rectangles_rectangles_length(reply); ++i)
                shape += QRect(rects[i].x, rects[i].y, rects[i].width, rects[i].height);
            free(reply);
            EXPECT_FALSE(shape.contains(QPoint(0, 0)));
            EXPECT_TRUE(shape.contains(QPoint(card.width() / 2, 2)));
        }
        // Dragged by the header's background.
        window->move(1100 - window->width() / 2 + 200, 400);
        ASSERT_TRUE(processEventsUntil([&] { return window->cardGeometry().top() > 300; }));
        processEventsUntil([] { return false; }, 300ms);
        if (compositor) {
            const QRect moved = window->cardGeometry();
            const QImage corner = shown(QRect(moved.topLeft(), QSize(2, 2)));
            const QColor below(0x22, 0x66, 0xCC), seen = corner.pixelColor(0, 0);
            // Only the faint shadow lies over it there.
            EXPECT_LE(std::abs(seen.blue() - below.blue()) + std::abs(seen.green() - below.green()), 24)
                << "the window below shows at the corner: " << seen.name().toStdString();
        }
        const QPoint before = window->pos();
        const QPoint grip = window->cardGeometry().topLeft() + QPoint(30, 20);
        // Each step is handled before the next comes, as a hand would give it time.
        auto step = [](std::vector<std::string> arguments) {
            ASSERT_EQ(xdotool(std::move(arguments)), 0);
            processEventsUntil([] { return false; }, 150ms);
        };
        step({"mousemove", std::to_string(grip.x()), std::to_string(grip.y())});
        step({"mousedown", "1"});
        step({"mousemove_relative", "--", "-60", "30"});
        step({"mousemove_relative", "--", "-60", "30"});
        step({"mouseup", "1"});
        EXPECT_TRUE(processEventsUntil([&] { return window->pos() != before; })) << "moved by its background";
        manager.close();
        if (xcompmgr) xcompmgr.reset();
        ASSERT_TRUE(processEventsUntil([] { return !x11::compositorActive(); }));
    }
}

} // namespace
