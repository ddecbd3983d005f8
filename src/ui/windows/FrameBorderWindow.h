#pragma once
// The window of the frame's outline and handles, level 1002, over the whole display: it never
// takes the focus, and takes the mouse only on the frame's bands (its input shape), never for
// "Full Screen". The shape follows the frame and every "FrameInteractivityChanged". Main thread.
#include "OverrideRedirectWindow.h"

#include "models/AspectRatio.h"
#include "models/Color.h"
#include "platform/display/DisplayList.h"
#include "platform/foundation/NotificationCenter.h"

namespace orvessa {

class AppState;
class FrameBorderView;
class FrameView;

class FrameBorderWindow final : public OverrideRedirectWindow {
public:
    static constexpr int kLevel = 1002;

    // Sized to `displayBounds` (0, 0, W, H) with a FrameBorderView for `frameView`.
    FrameBorderWindow(Color frameColor, AppState& appState, RectL displayBounds, DisplayID displayID,
                      AspectRatio targetAspectRatio, FrameView* frameView);
    ~FrameBorderWindow() override;

    // A "FrameInteractivityChanged" carrying a flag in its user info ("object"): the input shape
    // is set again; anything else is ignored.
    void handleInteractivityChange(const Notification& notification);
    // The frame to outline (pulled inside the display by the view); the input shape follows.
    void updateFrameRect(const RectL& rect);
    // The bands of the frame as the window's input shape.
    void applyInputShape();
    // Ends its observation (before the window is released).
    void stopObserving() { interactivityObserver_.remove(); }

    FrameBorderView* view() const { return view_; }
    const RectL& frameRect() const { return frameRect_; }
    DisplayID displayID() const { return displayID_; }

private:
    FrameBorderView* view_;
    RectL frameRect_;
    RectL displayBounds_;
    DisplayID displayID_;
    ObserverToken interactivityObserver_;
};

} // namespace orvessa
