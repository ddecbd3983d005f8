#pragma once
// The introduction over a session harness: the real state on the manual clock, the fake
// permission probe, the camera manager over the recording command runner, an accent service and a
// window registry of its own, and the help pages it opened.
#include "state/SessionHarness.h"
#include "support/QtApplication.h"

#include "models/Localization.h"
#include "services/appearance/AccentColorManager.h"
#include "services/windows/WindowManager.h"
#include "ui/components/DialogButtons.h"
#include "ui/dialogs/IntroductionView.h"

#include <QApplication>

namespace orvessa::test {

struct IntroductionHarness {
    // `crossFades`: whether steps fade into each other (tests of what a step shows need not wait).
    explicit IntroductionHarness(bool shown = true, bool crossFades = true) {
        qtApplication();
        view = std::make_unique<IntroductionView>(
            [this] { events.push_back("onComplete"); }, s,
            IntroductionView::Services{*h.store, h.center, *h.permissions, LocalizationManager::shared(),
                                       VirtualCameraAccessView::Services{h.camera, accent, windows, [this](const std::string& section) {
                                                                             opened.push_back(section);
                                                                         }},
                                       [this] { return systemTray; }});
        view->setCrossFades(crossFades);
        if (shown) view->show();
        h.scheduler.runPending();
    }
    ~IntroductionHarness() {
        view.reset();
        windows.closeAllWindows();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    // Lets the cross-fade and the step indicator settle.
    void settle() {
        processEventsUntil([&] { return !view->isCrossFading() && !view->breadcrumbs()->isAnimating(); });
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
    }
    // Runs the main queue and lets Qt lay out what changed.
    void run() {
        h.scheduler.runPending();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
    }

    SessionHarness h;
    AppState& s = h.launch();
    AccentColorManager accent{*h.store, h.center, [] { return SystemAppearance{Color::fromHex("#007AFF"), false}; }};
    WindowManager windows;
    CallLog events;
    std::vector<std::string> opened;
    bool systemTray = true; // the desktop's, as the last step asks

    std::unique_ptr<IntroductionView> view;
};

} // namespace orvessa::test
