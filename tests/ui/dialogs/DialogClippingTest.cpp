// Every step of the introduction on both paths, a dialog card with feature rows and every dialog of
// the application, in the twelve languages, light and dark: one-line texts fit (after shrinking, the
// buttons of a row together), wrapping texts get their height for their width, and every widget
// lies inside its parent.
#include "IntroductionHarness.h"
#include "support/CameraSetupFailures.h"
#include "support/Children.h"
#include "support/ScopedEnv.h"

#include "services/appearance/Theme.h"
#include "ui/components/DialogButtons.h"
#include "ui/components/FeatureRow.h"
#include "ui/components/ModernDialog.h"
#include "ui/components/ModernDialogManager.h"
#include "ui/dialogs/HintDialog.h"
#include "ui/dialogs/NoAppsSelectedDialog.h"
#include "ui/dialogs/ReleaseNotesDialog.h"
#include "ui/dialogs/TimerCompletedDialog.h"
#include "ui/dialogs/TimerDialogs.h"
#include "ui/dialogs/TimerIntervalDialog.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

#include <gtest/gtest.h>

using namespace orvessa;
using namespace orvessa::test;

namespace {

// What does not fit in `root`, one line per widget.
std::vector<std::string> clipped(QWidget* root) {
    std::vector<std::string> problems;
    auto name = [](const QWidget* widget) {
        const QString text = qobject_cast<const QLabel*>(widget) ? qobject_cast<const QLabel*>(widget)->text()
                             : qobject_cast<const QAbstractButton*>(widget) ? qobject_cast<const QAbstractButton*>(widget)->text()
                                                                            : QString();
        return (widget->metaObject()->className() + (" " + widget->objectName() + " \"" + text.left(40) + "\"")).toStdString();
    };
    for (QWidget* widget : root->findChildren<QWidget*>()) {
        if (!widget->isVisibleTo(root) || widget->isWindow()) continue;
        QWidget* parent = widget->parentWidget();
        if (!parent->rect().contains(widget->geometry()))
            problems.push_back(name(widget) + " lies outside " + parent->metaObject()->className());
        if (auto* label = qobject_cast<QLabel*>(widget)) {
            if (label->text().isEmpty()) continue;
            if (label->wordWrap()) {
                if (label->height() < label->heightForWidth(label->width())) problems.push_back(name(label) + " lacks lines");
            } else if (QFontMetrics(label->font()).horizontalAdvance(label->text()) > label->contentsRect().width()) {
                problems.push_back(name(label) + " is cut");
            }
        } else if (auto* button = dynamic_cast<DialogButton*>(widget)) {
            if (button->paintedText() != button->text()) problems.push_back(name(button) + " is elided");
            // The buttons of a row shrink together.
            for (QWidget* other : parent->findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
                if (auto* neighbour = dynamic_cast<DialogButton*>(other); neighbour && neighbour->isVisibleTo(root) &&
                                                                          neighbour->y() == button->y() &&
                                                                          neighbour->paintedFont().pixelSize() != button->paintedFont().pixelSize())
                    problems.push_back(name(button) + " shrinks apart from " + name(neighbour));
        } else if (widget->hasHeightForWidth() && widget->height() < widget->heightForWidth(widget->width())) {
            problems.push_back(name(widget) + " lacks height");
        }
    }
    return problems;
}

std::string joined(const std::vector<std::string>& lines) {
    std::string text;
    for (const auto& line : lines) text += "\n  " + line;
    return text;
}

class Clipping : public testing::TestWithParam<SupportedLanguage> {
protected:
    void SetUp() override {
        qtApplication();
        LocalizationManager::shared().setCurrentLanguage(GetParam());
    }
    void TearDown() override {
        LocalizationManager::shared().setCurrentLanguage(SupportedLanguage::english);
        QApplication::setPalette(Theme::palette(false));
    }
};

// The camera's longest failure sentence in the current language.
CameraProblem longestFailure() {
    CameraProblem longest = CameraProblem::setupFailed;
    for (const CameraSetupFailureCase& failure : cameraSetupFailures())
        if (QString::fromStdString(cameraMessage(failure.problem).localized()).size() >
            QString::fromStdString(cameraMessage(longest).localized()).size())
            longest = failure.problem;
    return longest;
}

TEST_P(Clipping, EveryStepOfTheIntroduction) {
    // Under Wayland the permission step explains at length what to do instead.
    ScopedEnv wayland("XDG_SESSION_TYPE", "wayland");
    for (const bool dark : {false, true}) {
        for (const bool camera : {true, false}) {
            IntroductionHarness t(true, false);
            QApplication::setPalette(Theme::palette(dark));
            IntroductionView& v = *t.view;
            auto check = [&](const char* what) {
                t.settle();
                const auto problems = clipped(&v);
                EXPECT_TRUE(problems.empty()) << what << (dark ? " dark" : " light") << joined(problems);
            };
            check("welcome");
            t.h.granted->second = false;
            t.h.scheduler.advance(1.0);
            v.advance();
            check("permission missing");
            t.h.granted->second = true;
            t.h.scheduler.advance(1.0);
            check("permission granted");
            v.advance();
            v.selectOutput(camera);
            check("output choice");
            v.applyOutputChoice();
            if (camera) {
                check("camera installing");
                t.h.camera.status = VirtualCameraManager::Status::active();
                check("camera active");
                t.h.camera.status = VirtualCameraManager::Status::error(longestFailure());
                check("camera failed");
                t.h.camera.status = VirtualCameraManager::Status::active();
                v.advance();
            }
            check("setup complete");
            t.systemTray = false;
            v.goBack();
            v.advance();
            check("setup complete without a tray");
        }
    }
}

TEST_P(Clipping, ADialogCardWithFeatureRows) {
    IntroductionHarness t(false);
    for (const bool dark : {false, true}) {
        QApplication::setPalette(Theme::palette(dark));
        auto text = [](const char* key, const char* value) { return QString::fromStdString(localizedString(key, value)); };
        auto* content = new QWidget();
        auto* rows = new QVBoxLayout(content);
        rows->setContentsMargins(0, 0, 0, 0);
        rows->setSpacing(16);
        rows->addWidget(new FeatureRow("camera.fill", Qt::blue, text("output_virtual_camera_desc", "Orvessa appears as a webcam.")));
        rows->addWidget(new FeatureRow("macwindow", Qt::red, text("screen_capture_permission_intro_description", "Permission.")));
        auto* buttons = new QHBoxLayout();
        buttons->addWidget(new SecondaryDialogButton(text("back", "Back"), DialogButtonWidth::flexible(), {}));
        buttons->addWidget(new PrimaryDialogButton(text("continue", "Continue"), DialogButtonWidth::flexible(), false, {}));
        rows->addLayout(buttons);
        ModernDialog card("lightbulb", text("virtual_camera_access", "Virtual Camera Access"),
                          text("output_choice_subtitle", "You can change this anytime."), 370, content, &t.accent);
        card.resize(card.sizeHint());
        card.show();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
        EXPECT_TRUE(card.titleFits());
        const auto problems = clipped(&card);
        EXPECT_TRUE(problems.empty()) << (dark ? "dark" : "light") << joined(problems);
    }
}

// The application's dialogs as their owners open them: the hints and notice, the release notes and
// the camera-access dialog in each status, and the countdown's two dialogs.
TEST_P(Clipping, TheDialogsOfTheOwners) {
    IntroductionHarness t(false);
    const ReleaseNotesDialog::Services services{VirtualCameraAccessView::Services{t.h.camera, t.accent, t.windows, {}}, {},
                                                [](const std::string& key) { return key; }};
    SharedTimerDialogs timers;
    for (const bool dark : {false, true}) {
        QApplication::setPalette(Theme::palette(dark));
        auto check = [&](ModernDialogWindow* window, const char* what) {
            ASSERT_TRUE(window) << what;
            // A change of size travels up one parent per round.
            for (int round = 0; round < 6; ++round) QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
            auto* card = childOf<ModernDialog>(window);
            EXPECT_TRUE(card->titleFits()) << what;
            const auto problems = clipped(card);
            EXPECT_TRUE(problems.empty()) << what << (dark ? " dark" : " light") << joined(problems);
        };
        auto dismiss = [](ModernDialogWindow* window) {
            childOf<PrimaryDialogButton>(window)->click();
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        };
        for (const char* key : {"FrameHintShown", "ToolboxHintShown", "NoAppsSelectedDialogShown"}) t.h.store->removeObject(key);
        HintDialog::showIfNeeded(Hint::frame, *t.h.store);
        HintDialog::showIfNeeded(Hint::toolbox, *t.h.store);
        NoAppsSelectedDialog::showIfNeeded(*t.h.store);
        for (ModernDialogWindow* window : {HintDialog::window(Hint::frame), HintDialog::window(Hint::toolbox), NoAppsSelectedDialog::window()}) {
            check(window, "hint");
            dismiss(window);
        }
        t.h.store->setString(ReleaseNotesDialog::kShownVersionKey, "2.9.1");
        ReleaseNotesDialog::showIfNeeded(t.s, services);
        check(ReleaseNotesDialog::window(), "release notes");
        dismiss(ReleaseNotesDialog::window());
        ReleaseNotesDialog::showCameraAccess(services);
        using Status = VirtualCameraManager::Status;
        for (const Status& status : {Status::installing(), Status::waitingForApproval(), Status::active(), Status::error(longestFailure())}) {
            t.h.camera.status = status;
            check(ReleaseNotesDialog::cameraAccessWindow(), "camera access");
        }
        dismiss(ReleaseNotesDialog::cameraAccessWindow());
        timers.showIntervalDialog(3725, {});
        check(TimerIntervalDialog::shared().window(), "duration");
        TimerIntervalDialog::shared().view()->cancelButton()->click();
        timers.showCompletedDialog();
        check(TimerCompletedDialog::shared().window(), "completed");
        dismiss(TimerCompletedDialog::shared().window());
    }
}

INSTANTIATE_TEST_SUITE_P(Languages, Clipping,
                         testing::Values(SupportedLanguage::english, SupportedLanguage::german, SupportedLanguage::spanish,
                                         SupportedLanguage::french, SupportedLanguage::italian, SupportedLanguage::portuguese,
                                         SupportedLanguage::dutch, SupportedLanguage::russian, SupportedLanguage::japanese,
                                         SupportedLanguage::korean, SupportedLanguage::chinese, SupportedLanguage::arabic),
                         [](const auto& info) { return std::string(rawValue(info.param)); });

} // namespace
