#pragma once
// The picture-in-picture window as the capture controller drives it: a small floating window of
// the mirrored picture, with a blurred copy of it shown through a mask and a pause badge. The
// controller makes it through a factory it is given. Main thread.
#include "platform/display/DisplayList.h"
#include "platform/display/Rects.h"
#include "platform/video/PixelBuffer.h"

#include <QPainterPath>

#include <functional>
#include <memory>
#include <optional>

namespace orvessa {

class PipContentViewBase {
public:
    virtual ~PipContentViewBase() = default;
    // The picture to show; nothing shows none.
    virtual void setContents(PixelBufferRef picture) = 0;
    // Shows the blurred copy of the picture (made from the current picture at once) or hides it.
    virtual void setBlurVisible(bool visible) = 0;
    // Where the blurred copy shows: inside `path` (the view's points, origin at its lower-left
    // corner, y up); nothing: everywhere.
    virtual void setBlurMask(std::optional<QPainterPath> path) = 0;
    // The whole blurred copy shows.
    virtual void clearBlurMask() = 0;
    // Shows or hides the pause badge.
    virtual void setPaused(bool paused) = 0;
};

struct PipWindowParameters {
    double width = 320;      // points, clamped by the window to 200 to 650
    double aspectRatio = 1;  // width ÷ height
    PointD origin;           // global points, y up; kept inside the display by the window
    DisplayID displayID = 0;
    std::function<void(PointD origin)> onMove;  // after every move
    std::function<void()> onClose;              // its close button
    std::function<void(double width)> onResize; // when a live resize ends
};

class PipWindowBase {
public:
    virtual ~PipWindowBase() = default;
    virtual PipContentViewBase* contentView() = 0;
    // The content view's bounds in points (origin 0, 0).
    virtual RectD contentBounds() const = 0;
    // Width ÷ height: the window takes that aspect, keeps its width in range, stays on its display.
    virtual void updateAspectRatio(double ratio) = 0;
    // On top of other windows, whichever application is active.
    virtual void orderFrontRegardless() = 0;
    virtual void orderOut() = 0;
};

using PipWindowFactory = std::function<std::unique_ptr<PipWindowBase>(PipWindowParameters parameters)>;

} // namespace orvessa
