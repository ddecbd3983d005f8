#pragma once
// The parts of a mirroring run that other subsystems own: the window intersection tracker, the
// window observer, the frame overlay with its frame view and the toolbar's window, the frame hint
// and following the active window. The state drives them through this interface; each call is
// named as its owner names it. The defaults do nothing, except the follower's, which call the state,
// so tests implement only what they watch. Main thread.
#include "models/AppRules.h"
#include "models/AspectRatio.h"
#include "models/Color.h"
#include "models/FrameAnnotations.h"
#include "models/ToolbarTypes.h"
#include "platform/display/DisplayList.h"
#include "platform/display/Rects.h"
#include "platform/windows/WindowList.h"

#include <cstdint>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace orvessa {

class AppState;
class DefaultsStore;

// What a frame overlay is built or rebuilt for.
struct FrameOverlaySettings {
    DisplayID displayID = 0;
    AspectRatio aspectRatio;
    Color frameColor;   // red while mirroring, blue otherwise; the overlay applies the frame opacity
    Color overlayColor; // the dimming, clear when it is off
    std::optional<RectL> customFrameRect;
    bool operator==(const FrameOverlaySettings&) const = default;
};

class SessionParts {
public:
    virtual ~SessionParts() = default;

    // WindowIntersectionTracker::shared(): follows the state's blur settings from construction on;
    // its frame rectangle and display (each assignment refreshes its visible rectangles, not
    // forced), what it blurs, its polling, and the rectangles to blur now.
    virtual void bindWindowTracker(AppState&) {}
    virtual void setTrackerFrameRect(const RectL&) {}
    virtual void setTrackerDisplayID(DisplayID) {}
    virtual void setTrackerBlurSpecificApps(bool) {}
    virtual void setTrackerBlurredAppBundleIdentifiers(const std::vector<std::string>&) {}
    virtual void startTracking() {}
    virtual void stopTracking() {}
    virtual std::optional<std::vector<RectL>> getVisibleIntersection() { return std::nullopt; }

    // WindowObserver::shared(): starts observing with `rules`; an observer that observes already
    // takes `rules` in place of those it holds. The window numbers whose titles match now.
    virtual void startObserving(const std::vector<CustomExcludeRule>&) {}
    virtual void stopObserving() {}
    virtual std::set<WindowID> getMatchingWindowIDs() { return {}; }

    // AppState::frameOverlay, the FrameOverlay: whether there is one; made for the settings (with
    // the state's current frameRect written back), stored and shown, its frame view given
    // `drawings` when set; FrameOverlay::update; FrameOverlay::close, then dropped.
    virtual bool hasFrameOverlay() { return false; }
    virtual void makeFrameOverlay(AppState&, const FrameOverlaySettings&, std::optional<FrameAnnotations::DrawingState> /*drawings*/) {}
    virtual void updateFrameOverlay(const FrameOverlaySettings&) {}
    virtual void closeFrameOverlay() {}
    // AppState::toolbarWindow, the ToolbarWindow: made once for the state's toolbar and kept;
    // updateDisplayID then updateDisplayBounds.
    virtual bool hasToolbarWindow() { return false; }
    virtual void makeToolbarWindow(AppState&, const RectL& /*displayBounds*/, DisplayID) {}
    virtual void updateToolbarWindowDisplay(DisplayID, const RectL& /*displayBounds*/) {}
    // HintDialog::showIfNeeded(Hint::frame), over the state's store.
    virtual void showFrameHintIfNeeded(DefaultsStore&) {}
    // AppState::startAutoFollowIfConditionsMet() and stopAutoFollowActiveWindow() (what they do
    // unless a test records the calls instead).
    virtual void startAutoFollowIfConditionsMet(AppState& state);
    virtual void stopAutoFollowActiveWindow(AppState& state);

    // AppState's frame overlay and its FrameView: each does nothing (or answers nothing) while
    // there is no overlay whose content is a frame view.
    virtual std::optional<RectL> calculateFrameRect() { return std::nullopt; }
    virtual void clearDrawings() {}
    virtual void resetFramePosition() {}
    virtual void handleToolbarAction(const ToolbarAction&) {}
    virtual void setFrameViewNeedsDisplay() {}
    // The drawings to hand to the next overlay, a text being typed committed first.
    virtual std::optional<FrameAnnotations::DrawingState> getDrawingState() { return std::nullopt; }
    virtual void closeAllToolbarMenus() {}
    // AppState's toolbar window ordered front (true) or out; nothing while there is none.
    virtual void showToolbarWindow(bool) {}
    // The X window number of the overlay's window.
    virtual std::optional<std::int64_t> frameOverlayWindowNumber() { return std::nullopt; }
};

} // namespace orvessa
