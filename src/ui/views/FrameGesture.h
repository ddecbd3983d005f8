#pragma once
// Moving and resizing the frame by its bands: the press decides between a move (a corner) and a
// resize (a side, or a corner with Alt), every drag step changes the state's frame rectangle by the
// pointer's motion under the ratio rules and pulls it inside the display, and the release saves it.
// The annotations follow the frame, placed for it anew at the pace of the redraws and at the end.
// Display-local points (y up). No Qt: the view it runs in supplies cursors and redraws. Main thread.
#include "models/AspectRatio.h"
#include "models/FrameAnnotations.h"
#include "models/FrameEdges.h"
#include "platform/foundation/Clock.h"
#include "platform/display/Rects.h"

#include <optional>
#include <string>
#include <vector>

namespace orvessa {

class AppState;
class FrameToolbarWindow;
class NotificationCenter;

class FrameGesture {
public:
    using Edge = FrameEdge;

    static constexpr const char* framePositionChanged = "FramePositionChanged";
    static constexpr const char* highFrequencyEnable = "FrameHighFrequencyTrackingEnable";
    static constexpr const char* highFrequencyDisable = "FrameHighFrequencyTrackingDisable";
    static constexpr double dragDisplayUpdateInterval = 1.0 / 30;

    // What the gesture asks of the view it runs in.
    class Host {
    public:
        virtual ~Host() = default;
        virtual RectL calculateFrameRect() const = 0;
        virtual void setClosedHandCursor() = 0;
        virtual void setArrowCursor() = 0;
        virtual void updateCursorForEdge(Edge edge, bool dragging) = 0;
        virtual void setNeedsDisplay() = 0;
        virtual void updateInteractivity(PointD point) = 0;
        virtual bool isHoveringBorder() const = 0;
        virtual FrameToolbarWindow* toolbarWindow() const = 0;
    };

    // `center` gets the gesture's notifications; `annotations` follow the frame.
    FrameGesture(AppState& appState, NotificationCenter& center, FrameAnnotations& annotations, RectL displayBounds,
                 AspectRatio targetAspectRatio, Host& host);

    // A press at `p` on the band `edge` (not none) with Alt as given.
    void press(PointD p, Edge edge, bool optionPressed);
    // The drag step to `p`.
    void drag(PointD p);
    // The release at `p`; `frameAtRelease` is the frame as it was when the release arrived.
    void release(PointD p, const RectL& frameAtRelease);

    bool isDragging = false;
    bool isResizing = false;
    Edge resizeEdge = Edge::none;
    PointD lastDragPoint;
    RectL initialFrameRect;
    // None while idle: the first step of a gesture always redraws and announces.
    std::optional<Clock::time_point> lastDragDisplayUpdateTime;

    // Whether the frame rectangle being stored now is a drag step's: the annotations follow such
    // steps at the pace of the redraws, every other change of the frame at once.
    bool isStoringStep() const { return storingStep_; }

    // The width / height the resize keeps, none for a free resize: the preset's, or the frame's at
    // the press for a custom size or a saved ratio while the ratio is locked. The preset "Custom"
    // without a size keeps the square of its 500 x 500 default.
    std::optional<double> resizeRatio() const;
    // The rectangle after the per-edge change, made to keep `ratio` (side limits included).
    static RectL applyRatio(RectL r, Edge edge, double ratio, const RectL& initial, const RectL& display);
    // The rectangle changed by the motion (dx, dy) on `edge`.
    static RectL resizedByEdge(RectL r, Edge edge, double dx, double dy);

private:
    AppState& appState_;
    NotificationCenter& center_;
    FrameAnnotations& annotations_;
    RectL displayBounds_;
    AspectRatio targetAspectRatio_;
    Host& host_;
    bool storingStep_ = false;
};

} // namespace orvessa
