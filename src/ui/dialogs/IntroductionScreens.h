#pragma once
// The introduction's five steps: welcome, screen-capture permission, output choice, camera setup
// and setup complete. A step is built from what the view showing it hands down (its colours and
// clock, the choice so far, the room it has and what its buttons do) and returns the parts the view
// keeps while it is shown. The steps know nothing of the view. Main thread.
#include "IntroductionSteps.h"
#include "VirtualCameraAccessView.h"

#include "platform/foundation/Cancellable.h"

#include <QColor>
#include <QSize>

#include <functional>
#include <optional>
#include <vector>

class QWidget;

namespace orvessa {

class AnimatedCheckmark;
class DialogLabel;
class OutputOptionCard;
class PrimaryDialogButton;
class SecondaryDialogButton;
class StatusBadge;
class SymbolDisc;

// What a step takes from the view that shows it.
struct IntroductionScreenContext {
    std::function<QColor()> accent;
    std::function<bool()> dark; // the view's appearance
    std::function<double()> glowSeconds;
    bool usesVirtualCamera = true;
    bool screenCaptureGranted = false;
    bool systemTray = true; // where the menu is found afterwards
    QSize room; // what the setup complete step has to fit in
    VirtualCameraAccessView::Services camera;
    std::function<void()> advance;
    std::function<void()> goBack;
    std::function<void()> requestPermission;
    std::function<void(bool usesVirtualCamera)> selectOutput;
    std::function<void()> applyOutputChoice;
    std::function<void()> complete;
};

// The permission step's parts that follow the permission.
struct IntroductionPermissionParts {
    StatusBadge* badge;
    AnimatedCheckmark* checkmark;
    SymbolDisc* warning;
    DialogLabel* title;
    DialogLabel* detail;
    PrimaryDialogButton* request;
};

// A built step and the parts of it the view keeps.
struct IntroductionScreen {
    QWidget* widget = nullptr;
    PrimaryDialogButton* forward = nullptr;
    SecondaryDialogButton* back = nullptr; // none on the welcome step
    std::optional<IntroductionPermissionParts> permission;
    std::vector<OutputOptionCard*> outputCards; // the virtual camera's, then the preview window's
    std::vector<Cancellable> subscriptions;     // held while the step is shown
};

IntroductionScreen buildIntroductionScreen(IntroductionStep step, const IntroductionScreenContext& context);

// Shows on the permission step whether screen capture is granted; Continue is enabled only when it
// is. Does nothing on the other steps.
void showScreenCapturePermission(const IntroductionScreen& screen, bool granted, bool dark);

} // namespace orvessa
