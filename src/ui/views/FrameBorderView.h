#pragma once
// The frame's outline and its eight handles, the content of the border window: the handle under
// the pointer grows, the pointer takes the cursor of its band, Alt switches the corners between
// moving and resizing, and presses, drags and releases on the bands go unchanged to the frame view.
// Only the bands take the mouse; elsewhere clicks reach the windows below. Display-local points
// (y up) in the model, the widget's coordinates in painting. Main thread.
#include "FramePainting.h"
#include "ModifierWatch.h"

#include "models/AspectRatio.h"
#include "models/Color.h"
#include "models/FrameEdges.h"
#include "platform/display/Rects.h"

#include <QImage>
#include <QPointer>
#include <QRegion>
#include <QWidget>

#include <functional>
#include <vector>

namespace orvessa {

class AppState;
class FrameView;

class FrameBorderView final : public QWidget {
public:
    using Edge = FrameEdge;

    // `frameColor` carries the frame's opacity already; `displayBounds` is (0, 0, W, H).
    FrameBorderView(Color frameColor, AppState& appState, RectL displayBounds, AspectRatio targetAspectRatio,
                    FrameView* frameView, QWidget* parent = nullptr);
    ~FrameBorderView() override;

    // The frame, pulled inside the display (at least 50 x 50), and redrawn.
    void updateFrameRect(const RectL& rect);
    const RectL& frameRect() const { return frameRect_; }
    Edge hoveredEdge() const { return hoveredEdge_; }
    bool isOptionKeyPressed() const { return isOptionKeyPressed_; }
    bool isFullScreen() const;

    // Whether a press at `point` is the border's: on a band, except for "Full Screen".
    bool hitTest(PointD point) const;
    // Where the border takes the mouse, in its own coordinates: the bands (none for "Full Screen").
    QRegion inputRegion() const;

    // The pointer moved to `point` (Alt as given), which the frame view hears too, or left the
    // display.
    void mouseMoved(PointD point, bool optionPressed);
    void mouseExited();
    // Alt changed while the pointer is where it is now.
    void flagsChanged(bool optionPressed);

    // As FrameView::setUnblendedShapeHandler.
    void setUnblendedShapeHandler(std::function<void(const std::vector<QRect>&)> handler);
    bool isUnblended() const { return static_cast<bool>(unblendedShapeHandler_); }
    void paint(QPainter& painter);

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    void setHoveredEdge(Edge edge);
    PointD toModel(QPointF widgetPoint) const;

    Color frameColor_;
    AppState& appState_;
    RectL displayBounds_;
    AspectRatio targetAspectRatio_;
    QPointer<FrameView> frameView_;
    Edge hoveredEdge_ = Edge::none;
    bool isOptionKeyPressed_ = false;
    RectL frameRect_;
    ModifierWatch altWatch_;
    // Where the view paints for the frame it outlines now, in its own coordinates.
    QRegion paintedArea() const;

    std::function<void(const std::vector<QRect>&)> unblendedShapeHandler_;
    UnblendedCanvas unblended_;
};

} // namespace orvessa
