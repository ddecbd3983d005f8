// The first-run introduction on the manual clock: its steps and indicator, the output choice, the
// gates of the permission and camera steps, the completion and the background.
#include "IntroductionHarness.h"
#include "support/ScopedEnv.h"

#include "services/appearance/Theme.h"
#include "ui/components/FrameTicker.h"
#include "ui/components/OutputOptionCard.h"
#include "ui/dialogs/IntroductionSteps.h"

#include <QLabel>
#include <QTest>

#include <gtest/gtest.h>

using namespace orvessa;
using namespace orvessa::test;

namespace {

using Step = IntroductionStep;
using Kind = VirtualCameraManager::Status::Kind;

TEST(IntroductionSteps, TheModelByIndexAndOutput) {
    struct Case {
        int index;
        bool camera;
        Step shown;
        int total;
    };
    const Case cases[] = {
        {0, true, Step::welcome, 5},       {1, false, Step::permission, 4},      {2, true, Step::outputChoice, 5},
        {3, true, Step::cameraAccess, 5},  {3, false, Step::setupComplete, 4},   {4, true, Step::setupComplete, 5},
        {7, false, Step::setupComplete, 4}, {-1, true, Step::setupComplete, 5},
    };
    for (const Case& c : cases) {
        const IntroductionStepModel model = introductionStepModel(c.index, c.camera);
        EXPECT_EQ(model.shown, c.shown) << c.index << " " << c.camera;
        EXPECT_EQ(model.totalSteps, c.total);
    }
}

// Drives a fresh introduction to `step` with the output `camera` chosen (applied when the step is
// past the output choice), the camera active where that is needed.
void driveTo(IntroductionHarness& t, int step, bool camera) {
    IntroductionView& v = *t.view;
    if (step >= 1) v.advance();
    if (step >= 2) v.advance();
    if (step >= 2) v.selectOutput(camera);
    if (step >= 3) v.applyOutputChoice();
    if (step >= 4) {
        t.h.camera.status = VirtualCameraManager::Status::active();
        v.advance();
    }
    t.settle();
}

enum class Action { next, back, tapCamera, tapPreview };

void perform(IntroductionView& v, Action action) {
    switch (action) {
    case Action::next: QTest::mouseClick(v.forwardButton(), Qt::LeftButton); break;
    case Action::back: QTest::mouseClick(v.backButton(), Qt::LeftButton); break;
    case Action::tapCamera: QTest::mouseClick(v.outputCards().at(0), Qt::LeftButton, {}, QPoint(5, 5)); break;
    case Action::tapPreview: QTest::mouseClick(v.outputCards().at(1), Qt::LeftButton, {}, QPoint(5, 5)); break;
    }
}

TEST(Introduction, StepsIndicatorAndTheStoredOutputByAction) {
    struct Case {
        int step;
        bool camera;
        Action action;
        Step shown;
        int index;
        int total;
        std::vector<bool> enabledCalls; // setVirtualCameraEnabled, in order
    };
    const Case cases[] = {
        {0, true, Action::next, Step::permission, 1, 5, {}},
        {1, true, Action::back, Step::welcome, 0, 5, {}},
        {1, true, Action::next, Step::outputChoice, 2, 5, {}},
        {2, true, Action::next, Step::cameraAccess, 3, 5, {true}},
        {2, false, Action::next, Step::setupComplete, 3, 4, {false}},
        {2, true, Action::tapPreview, Step::outputChoice, 2, 4, {}},
        {2, false, Action::tapCamera, Step::outputChoice, 2, 5, {}},
        {2, true, Action::tapCamera, Step::outputChoice, 2, 5, {}},
        {2, false, Action::back, Step::permission, 1, 4, {}},
        {3, true, Action::back, Step::outputChoice, 2, 5, {}},
        {3, true, Action::next, Step::setupComplete, 4, 5, {}},
        {3, false, Action::back, Step::outputChoice, 2, 4, {}},
        {4, true, Action::back, Step::cameraAccess, 3, 5, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "step " << c.step << (c.camera ? " camera" : " preview") << " action "
                                        << static_cast<int>(c.action));
        IntroductionHarness t(true, false);
        driveTo(t, c.step, c.camera);
        if (c.step == 3 && c.camera) t.h.camera.status = VirtualCameraManager::Status::active();
        std::vector<bool> calls;
        Cancellable watching = t.s.virtualCameraEnabled.publisher().sink([&](const bool& on) { calls.push_back(on); });
        calls.clear(); // the value on subscribing
        perform(*t.view, c.action);
        t.settle();
        EXPECT_EQ(t.view->shownStep(), c.shown);
        EXPECT_EQ(t.view->currentStep(), c.index);
        EXPECT_EQ(calls, c.enabledCalls);

        IntroductionBreadcrumbs& dots = *t.view->breadcrumbs();
        ASSERT_EQ(dots.totalSteps(), c.total);
        const QImage painted = dots.grab().toImage();
        const QColor accent(0x00, 0x7A, 0xFF);
        for (int i = 0; i < c.total; ++i) {
            const QColor dot = painted.pixelColor(dots.dotRect(i).center().toPoint());
            EXPECT_EQ(dot == accent, i <= c.index) << "dot " << i;
            if (i + 1 < c.total) {
                EXPECT_NEAR(dots.connectorColor(i).alphaF(), i < c.index ? 0.3 : 0.1, 0.01) << "connector " << i;
            }
        }
    }
}

TEST(Introduction, ContinueWaitsForThePermission) {
    IntroductionHarness t;
    t.h.granted->second = false;
    t.h.scheduler.advance(1.0);
    driveTo(t, 1, true);
    PrimaryDialogButton* forward = t.view->forwardButton();
    EXPECT_FALSE(forward->isEnabled());
    EXPECT_DOUBLE_EQ(forward->drawnOpacity(), 0.6);
    QTest::mouseClick(forward, Qt::LeftButton);
    EXPECT_EQ(t.view->currentStep(), 1) << "a dimmed Continue does nothing";
    auto* title = t.view->stepWidget()->findChild<QLabel*>(QStringLiteral("permission_title"));
    EXPECT_EQ(title->text(), QStringLiteral("Permission Required"));
    auto* request = t.view->stepWidget()->findChild<PrimaryDialogButton*>(QStringLiteral("request_permission"));
    EXPECT_FALSE(request->isHidden());

    // The permission arrives: at the timer's next tick the card turns green and Continue works.
    t.h.granted->second = true;
    t.h.scheduler.advance(1.0);
    EXPECT_TRUE(forward->isEnabled());
    EXPECT_DOUBLE_EQ(forward->drawnOpacity(), 1.0);
    EXPECT_EQ(title->text(), QStringLiteral("Permission Granted"));
    EXPECT_TRUE(request->isHidden());
    // And goes again.
    t.h.granted->second = false;
    t.h.scheduler.advance(1.0);
    EXPECT_FALSE(forward->isEnabled());
}

// Under Wayland no grant helps: the step says that an X11 session is needed, in the interface language.
TEST(Introduction, UnderWaylandThePermissionStepAsksForAnX11Session) {
    for (const bool wayland : {false, true}) {
        ScopedEnv session("XDG_SESSION_TYPE", wayland ? "wayland" : "x11");
        ScopedEnv display("WAYLAND_DISPLAY", "");
        LocalizationManager::shared().setCurrentLanguage(SupportedLanguage::german);
        IntroductionHarness t;
        t.h.granted->second = false;
        t.h.scheduler.advance(1.0);
        driveTo(t, 1, true);
        auto* detail = t.view->stepWidget()->findChild<QLabel*>(QStringLiteral("permission_detail"));
        ASSERT_TRUE(detail);
        EXPECT_EQ(detail->text().toStdString(),
                  localizedString(wayland ? "screen_capture_needs_x11" : "click_below_grant_access", ""));
        EXPECT_FALSE(t.view->forwardButton()->isEnabled());
        LocalizationManager::shared().setCurrentLanguage(SupportedLanguage::english);
    }
}

TEST(Introduction, ThePermissionTimerEndsAtItsFirstTickOnAnotherStep) {
    IntroductionHarness t;
    driveTo(t, 1, true);
    EXPECT_EQ(t.view->runningPermissionTimers(), 1);
    t.view->goBack();
    t.view->advance(); // a second showing: a timer of its own
    EXPECT_EQ(t.view->runningPermissionTimers(), 2);
    t.view->goBack();
    EXPECT_EQ(t.view->runningPermissionTimers(), 2) << "until they tick";
    t.h.scheduler.advance(1.0);
    EXPECT_EQ(t.view->runningPermissionTimers(), 0);
}

TEST(Introduction, TheCameraStepsNextFollowsTheStatus) {
    IntroductionHarness t;
    driveTo(t, 3, true);
    ASSERT_EQ(t.view->shownStep(), Step::cameraAccess);
    EXPECT_TRUE(t.h.camera.isPollingEnabled());
    using Status = VirtualCameraManager::Status;
    const std::pair<Status, bool> statuses[] = {
        {Status::unknown(), false}, {Status::installing(), false}, {Status::waitingForApproval(), false},
        {Status::frameServerFailed(), false}, {Status::error(CameraProblem::notAuthorised), false}, {Status::active(), true},
        {Status::error(CameraProblem::setupFailed), false},
    };
    for (const auto& [status, enabled] : statuses) {
        t.h.camera.status = status;
        EXPECT_EQ(t.view->forwardButton()->isEnabled(), enabled) << static_cast<int>(status.kind());
        EXPECT_DOUBLE_EQ(t.view->forwardButton()->drawnOpacity(), enabled ? 1.0 : 0.6);
    }
    // Back leaves the card's claim behind; the output choice's polling goes on.
    EXPECT_EQ(VirtualCameraAccessView::shownCards(t.h.camera), 1);
    QTest::mouseClick(t.view->backButton(), Qt::LeftButton);
    t.settle();
    EXPECT_EQ(VirtualCameraAccessView::shownCards(t.h.camera), 0);
    EXPECT_TRUE(t.h.camera.isPollingEnabled()) << "the session's polling goes on";
}

TEST(Introduction, CompletionStoresPostsThenCalls) {
    IntroductionHarness t;
    driveTo(t, 3, false);
    ObserverToken observer = t.h.center.addObserver("IntroductionCompleted", nullptr, [&](const Notification&) {
        t.events.push_back(t.h.store->boolForKey("IntroductionCompleted") ? "posted, stored" : "posted, not stored");
    });
    EXPECT_EQ(t.view->forwardButton()->text(), QStringLiteral("Get Started"));
    QTest::mouseClick(t.view->forwardButton(), Qt::LeftButton);
    EXPECT_EQ(t.events, (CallLog{"posted, stored", "onComplete"}));
    EXPECT_EQ(t.view->currentStep(), 3) << "Get Started does not move on";
}

TEST(Introduction, TheSetupCompleteTextsFollowTheOutput) {
    for (const bool camera : {true, false}) {
        IntroductionHarness t;
        t.h.camera.status = VirtualCameraManager::Status::active();
        driveTo(t, camera ? 4 : 3, camera);
        QStringList texts;
        for (QLabel* label : t.view->stepWidget()->findChildren<QLabel*>()) texts << label->text();
        EXPECT_EQ(texts.contains(QStringLiteral("In your conferencing app, select \"Orvessa Camera\" as your camera.")), camera);
        EXPECT_EQ(texts.contains(QStringLiteral("In your conferencing app, share the window titled Orvessa instead of your entire screen.")),
                  !camera);
        EXPECT_TRUE(texts.contains(QStringLiteral("Customize View")));
    }
}

// With a tray the last step points there; without one it says how the menu opens instead.
TEST(Introduction, TheLastStepSaysWhereTheMenuIs) {
    for (const bool tray : {true, false}) {
        IntroductionHarness t;
        t.systemTray = tray;
        driveTo(t, 3, false);
        auto* ready = t.view->stepWidget()->findChild<QLabel*>(QStringLiteral("ready_text"));
        ASSERT_TRUE(ready);
        EXPECT_EQ(ready->text(), tray ? QStringLiteral("Orvessa is ready to use. You can find it in the system tray.")
                                      : QStringLiteral("Orvessa is ready to use. As this desktop has no system tray, the menu opens "
                                                       "by itself at the end of this introduction. To open it later, start Orvessa "
                                                       "again or press the \"Open Menu\" hotkey once you have recorded one in "
                                                       "Settings > Hotkeys."));
    }
}

TEST(Introduction, ALanguageChangeRebuildsTheStepInTheNewLanguage) {
    IntroductionHarness t;
    driveTo(t, 2, true);
    LocalizationManager::shared().setCurrentLanguage(SupportedLanguage::german);
    t.run();
    EXPECT_EQ(t.view->forwardButton()->text(), QStringLiteral("Weiter"));
    EXPECT_EQ(t.view->currentStep(), 2);
    LocalizationManager::shared().setCurrentLanguage(SupportedLanguage::english);
    t.run();
}

TEST(Introduction, TheBackgroundBlursOncePerLookAndRestsWhileHidden) {
    IntroductionHarness t;
    ASSERT_TRUE(processEventsUntil([&] { return t.view->backgroundFrames() >= 3; }));
    EXPECT_TRUE(FrameTicker::isRunning());
    EXPECT_EQ(t.view->background().blurCount(), 1) << "frames only scale the circles";
    t.accent.setAccentColor(AccentColorOption::green);
    const int before = t.view->backgroundFrames();
    ASSERT_TRUE(processEventsUntil([&] { return t.view->backgroundFrames() > before + 1; }));
    EXPECT_EQ(t.view->background().blurCount(), 2);

    t.view->hide();
    EXPECT_FALSE(FrameTicker::isRunning());
    const int hidden = t.view->backgroundFrames();
    processEventsUntil([] { return false; }, std::chrono::milliseconds(150));
    EXPECT_EQ(t.view->backgroundFrames(), hidden) << "nothing is composed while hidden";
}

} // namespace
