#pragma once
// The frame view's parts as the application has them: the painted laser and spotlight, the click
// rings and keystrokes over the raw input of every application, the magnifier over pictures that
// leave the overlay out, the countdown with its dialogs, and the toolbar's window. Main thread.
#include "ui/views/FrameViewParts.h"

#include "platform/windows/WindowList.h"

#include <functional>
#include <optional>

namespace orvessa {

class InputMonitor;
class TimerDialogs;

class PresenterParts : public FrameViewParts {
public:
    // `monitor` and `dialogs` may be none (no X server; no dialogs): clicks and keys are then never
    // seen and the countdown asks for nothing. Everything given outlives the parts.
    PresenterParts(DisplayList& displays, InputMonitor* monitor, TimerDialogs* dialogs);

    // The state of the views made from now on (its settings switch the raw input), and the window
    // of the overlay they draw in (the magnifier leaves it out of its pictures).
    void setAppState(AppState* state) { state_ = state; }
    void setOverlayWindow(std::function<std::optional<WindowID>()> overlayWindow) { overlayWindow_ = std::move(overlayWindow); }

    std::unique_ptr<SpotlightPointer> makeSpotlightPointer(std::function<void()> needsDisplay) override;
    std::unique_ptr<LaserPointer> makeLaserPointer(std::function<void()> needsDisplay) override;
    std::unique_ptr<ZoomPointer> makeZoomPointer(std::function<void()> needsDisplay, DisplayID display) override;
    std::unique_ptr<MouseClickPointer> makeMouseClickPointer(std::function<void()> needsDisplay) override;
    std::unique_ptr<KeystrokeOverlay> makeKeystrokeOverlay(std::function<void()> needsDisplay) override;
    std::unique_ptr<FrameToolbarWindow> makeToolbarWindow(std::shared_ptr<Toolbar> toolbar, AppState& state,
                                                          const RectL& displayBounds, DisplayID display) override;
    void bindCountdownTimer(AppState& state, std::function<void()> onTimerTick) override;
    void drawTimerDisplay(FrameCanvas& canvas, const RectL& frame, double remaining) override;
    void showToolboxHintIfNeeded(DefaultsStore& store) override;

private:
    DisplayList& displays_;
    InputMonitor* monitor_;
    TimerDialogs* dialogs_;
    AppState* state_ = nullptr;
    std::function<std::optional<WindowID>()> overlayWindow_;
};

} // namespace orvessa
