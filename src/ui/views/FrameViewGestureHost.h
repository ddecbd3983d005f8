#pragma once
// What the frame's move and resize asks of the frame view it runs in. Private to the view.
#include "FrameView.h"

namespace orvessa {

class FrameView::GestureHost final : public FrameGesture::Host {
public:
    explicit GestureHost(FrameView& view) : view_(view) {}
    RectL calculateFrameRect() const override { return view_.calculateFrameRect(); }
    void setClosedHandCursor() override { view_.applyCursor(Qt::ClosedHandCursor); }
    void setArrowCursor() override { view_.applyCursor(Qt::ArrowCursor); }
    void updateCursorForEdge(FrameEdge edge, bool dragging) override { view_.updateCursorForEdge(edge, dragging); }
    void setNeedsDisplay() override { view_.setNeedsDisplay(); }
    void updateInteractivity(PointD point) override { view_.updateInteractivity(point); }
    bool isHoveringBorder() const override { return view_.isHoveringBorder; }
    FrameToolbarWindow* toolbarWindow() const override { return view_.toolbarWindow(); }

private:
    FrameView& view_;
};

} // namespace orvessa
