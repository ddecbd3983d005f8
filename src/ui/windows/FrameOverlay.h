#pragma once
// The frame on one display: the overlay window (level 1000, content a FrameView: the dimming, the
// annotations and the pointers) and the border window (level 1002: outline and handles), both over
// the display's whole monitor, with the toolbar's window (1001) between them. The overlay takes the
// mouse only inside the frame while a tool is selected or a gesture runs, the border only on the
// frame's bands; clicks elsewhere reach the windows below. Without a compositing manager both
// windows show only what they paint, opaque (and no dimming), and the overlay hands the capture its
// painting as a compositing manager would show it; they switch back and forth as one comes and
// goes. The application state makes, rebuilds and drops it. Main thread.
#include "models/AspectRatio.h"
#include "models/Color.h"
#include "models/FrameAnnotations.h"
#include "platform/display/DisplayList.h"
#include "platform/foundation/Cancellable.h"
#include "platform/foundation/NotificationCenter.h"

#include <QPointer>

#include <optional>
#include <vector>

namespace orvessa {

class AppState;
class FrameBorderWindow;
class FrameToolbarWindow;
class FrameView;
class FrameViewParts;
class OverrideRedirectWindow;

class FrameOverlay {
public:
    static constexpr int kLevel = 1000;

    // Stores the values (the frame colour with the state's frame opacity as alpha), writes
    // `customFrameRect` into the state's frame rectangle and builds the windows; `show` puts them on
    // screen. `toolbarWindow` and `parts` outlive the overlay; `displays` places the windows.
    FrameOverlay(DisplayID displayID, AspectRatio aspectRatio, Color frameColor, Color overlayColor, AppState& appState,
                 std::optional<RectL> customFrameRect, FrameToolbarWindow* toolbarWindow, FrameViewParts& parts,
                 DisplayList& displays);
    ~FrameOverlay();
    FrameOverlay(const FrameOverlay&) = delete;
    FrameOverlay& operator=(const FrameOverlay&) = delete;

    // Rebuilds the windows for new values and shows them, the annotations and their history kept.
    void update(DisplayID displayID, AspectRatio aspectRatio, Color frameColor, Color overlayColor,
                std::optional<RectL> customFrameRect);
    // Both windows at the display's origin, in level order; a display without a mode shows nothing.
    void show();
    // Both windows off the screen and released.
    void close();

    // The frame view's frame; none once closed.
    std::optional<RectL> getFrameRect() const;
    // The frame back at its default place (the paths discarded), the border following.
    void resetFramePosition();
    void clearDrawings();

    OverrideRedirectWindow* window() const;
    FrameBorderWindow* borderWindow() const;
    FrameView* frameView() const;
    DisplayID displayID() const { return displayID_; }
    const Color& frameColor() const { return frameColor_; }

    // "FrameInteractivityChanged" with a flag (user info "object"): the input shapes are set again
    // from the frame and the tool; "FramePositionChanged": the border follows the frame.
    void handleInteractivityChange(const Notification& notification);
    void handleFramePositionChange(const Notification& notification);

    // Whether the pointer's motion reaches the frame view where our windows let it pass: while the
    // overlay is shown and the spotlight, the laser or the magnifier is on (X11 only).
    bool isTrackingPointer() const { return pointerTracking_.isActive(); }

private:
    // Tracks the pointer when `pointerOn` and the overlay shows, else stops.
    void updatePointerTracking(bool pointerOn);
    bool isPointerOn(const void* changedFlag = nullptr, bool value = false) const;
    void pointerMoved(int rootX, int rootY);

    void createWindow();
    void applyInputShapes();
    // Blended with a compositing manager, shaped to what they paint without one.
    void applyForm();

    QPointer<OverrideRedirectWindow> window_;
    QPointer<FrameBorderWindow> borderWindow_;
    QPointer<FrameView> frameView_;
    DisplayID displayID_;
    AspectRatio aspectRatio_;
    Color frameColor_;
    Color overlayColor_;
    AppState& appState_;
    FrameToolbarWindow* toolbarWindow_;
    FrameViewParts& parts_;
    DisplayList& displays_;
    ObserverToken interactivityObserver_;
    ObserverToken framePositionObserver_;
    Cancellable compositorWatch_;
    std::vector<Cancellable> pointerFlagWatches_;
    Cancellable pointerTracking_;
    bool pointerInside_ = false;
};

} // namespace orvessa
