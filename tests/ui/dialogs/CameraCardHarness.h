#pragma once
// The camera setup card's services over a session harness: the camera manager over the stand-in
// camera system, an accent service and a window registry of their own, and the help pages and web
// addresses opened.
#include "state/SessionHarness.h"
#include "support/QtApplication.h"

#include "services/appearance/AccentColorManager.h"
#include "services/windows/WindowManager.h"
#include "ui/dialogs/VirtualCameraAccessView.h"

#include <QCoreApplication>

namespace orvessa::test {

struct CameraCardHarness {
    CameraCardHarness() { qtApplication(); }
    ~CameraCardHarness() {
        windows.closeAllWindows();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    VirtualCameraAccessView::Services card() {
        return {h.camera, accent, windows, [this](const std::string& section) { opened.push_back(section); }};
    }

    SessionHarness h;
    AppState& s = h.launch();
    AccentColorManager accent{*h.store, h.center, [] { return SystemAppearance{Color::fromHex("#007AFF"), false}; }};
    WindowManager windows;
    std::vector<std::string> opened;
};

} // namespace orvessa::test
