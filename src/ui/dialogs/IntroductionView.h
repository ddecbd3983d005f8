#pragma once
// The first-run introduction, 600 × 700: welcome, screen-capture permission, the choice of output,
// the camera setup (only with the virtual camera) and setup complete, over a softly animated
// background, with a row of dots telling the step. Steps cross-fade in 0.3 s. The output is stored
// when Next is pressed on its step; Get Started stores "IntroductionCompleted", posts it and calls
// `onComplete`. It follows the language, the accent colour and the appearance while it is shown.
// Main thread.
#include "IntroductionBackground.h"
#include "IntroductionScreens.h"

#include "platform/foundation/Cancellable.h"

#include <QImage>
#include <QPointer>
#include <QWidget>

#include <functional>
#include <memory>
#include <vector>

class QVariantAnimation;
class QVBoxLayout;

namespace orvessa {

class AppState;
class DefaultsStore;
class LocalizationManager;
class NotificationCenter;
class PermissionManager;
class Timer;

// The dots and connectors above the steps: a dot per step, in the accent colour up to the current
// one; colours move to their new values in 0.3 s.
class IntroductionBreadcrumbs : public QWidget {
public:
    explicit IntroductionBreadcrumbs(std::function<QColor()> accent, QWidget* parent = nullptr);

    void setState(int currentStep, int totalSteps, bool animated);
    int totalSteps() const { return total_; }
    bool isAnimating() const;
    // The colours the dots and connectors settle at.
    QColor dotColor(int index) const;
    QColor connectorColor(int index) const;
    // Where they are painted.
    QRectF dotRect(int index) const;
    QRectF connectorRect(int index) const;

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QColor dotColorAt(int index, int step) const;
    QColor connectorColorAt(int index, int step) const;

    std::function<QColor()> accent_;
    int current_ = 0;
    int previous_ = 0;
    int total_ = 5;
    qreal progress_ = 1;
    QVariantAnimation* animation_;
};

class IntroductionView : public QWidget {
public:
    static constexpr int kWidth = 600;
    static constexpr int kHeight = 700;
    static constexpr int kStepMilliseconds = 300;

    struct Services {
        DefaultsStore& store;
        NotificationCenter& center;
        PermissionManager& permissions;
        LocalizationManager& localization;
        VirtualCameraAccessView::Services camera;
        // Whether the desktop has a system tray, asked as the last step is built.
        std::function<bool()> systemTrayAvailable;
    };

    IntroductionView(std::function<void()> onComplete, AppState& appState, Services services, QWidget* parent = nullptr);
    ~IntroductionView() override;

    int currentStep() const { return currentStep_; }
    bool usesVirtualCamera() const { return usesVirtualCamera_; }
    int totalSteps() const { return introductionStepModel(currentStep_, usesVirtualCamera_).totalSteps; }
    IntroductionStep shownStep() const { return introductionStepModel(currentStep_, usesVirtualCamera_).shown; }

    // The navigation and the actions of the steps' buttons and cards.
    void advance();
    void goBack();
    void selectOutput(bool usesVirtualCamera);
    void applyOutputChoice();
    void completeIntroduction();
    void checkPermissionStatus();
    void requestPermission();

    // What is shown now.
    QWidget* stepWidget() const { return step_; }
    IntroductionBreadcrumbs* breadcrumbs() const { return breadcrumbs_; }
    // The step's right and left buttons (no left one on the welcome step).
    PrimaryDialogButton* forwardButton() const { return shown_.forward; }
    SecondaryDialogButton* backButton() const { return shown_.back; }
    std::vector<OutputOptionCard*> outputCards() const { return shown_.outputCards; }
    // The permission timers still running.
    int runningPermissionTimers() const;
    // How many background pictures were composed, and how often its circles were blurred.
    int backgroundFrames() const { return backgroundFrames_; }
    const IntroductionBackground& background() const { return background_; }
    bool isCrossFading() const;
    // Whether steps cross-fade (they do unless pictures of single steps are taken).
    void setCrossFades(bool crossFades) { crossFades_ = crossFades; }
    // The breathing glow's clock: seconds since it started (0 before the view was first shown).
    double glowSeconds() const;

protected:
    void paintEvent(QPaintEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    class StepFade;

    void showStep(bool animated);
    IntroductionScreenContext screenContext();
    void refreshPermission(bool granted);
    void startPermissionTimer();
    void renderBackground();
    void scheduleRetranslate();
    QColor accent() const;

    std::function<void()> onComplete_;
    AppState& appState_;
    Services services_;
    int currentStep_ = 0;
    bool usesVirtualCamera_ = true;
    double glowStart_ = 0;
    bool crossFades_ = true;

    IntroductionBreadcrumbs* breadcrumbs_ = nullptr;
    QWidget* stepArea_ = nullptr;
    QVBoxLayout* stepLayout_ = nullptr;
    QPointer<QWidget> step_;
    IntroductionScreen shown_; // the shown step's parts and subscriptions
    std::unique_ptr<StepFade> fade_;

    std::vector<std::weak_ptr<Timer>> permissionTimers_;
    IntroductionBackground background_;
    QImage backgroundFrame_;
    int backgroundFrames_ = 0;
    Cancellable frameTicks_;
    bool retranslatePending_ = false;
    std::vector<Cancellable> cancellables_;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

} // namespace orvessa
