#pragma once
// The small window that carries the toolbar beside the frame (level 1001: above the frame overlay,
// below the border), and its view. The window takes the size of the buttons the model shows, 10
// points larger on every side, on the monitor of the frame's display; it follows every move of the
// frame and is unmapped while "showToolbar" is off. It takes the mouse but never the focus. The
// view paints through the renderer, tracks hover, shows a button's tooltip after 3 s and turns a
// press into a "ToolbarActionTriggered" posted with the action in user info "object". Without a
// compositing manager the window shows what the view paints opaque and is shaped to it, so neither
// the margin nor the container's rounded edge shows dark. Main thread.
#include "OverrideRedirectWindow.h"
#include "ToolbarRenderer.h"

#include "platform/display/DisplayList.h"
#include "platform/foundation/Cancellable.h"
#include "platform/foundation/NotificationCenter.h"
#include "ui/views/FramePainting.h"
#include "ui/views/FrameViewParts.h"

#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace orvessa {

class AppState;
class Scheduler;
class Timer;
class Toolbar;

class ToolbarWindowView final : public QWidget {
public:
    static constexpr const char* toolbarActionTriggered = "ToolbarActionTriggered";
    static constexpr double tooltipDelay = 3.0;

    // `scheduler` runs the tooltip's delay (the main one when none is given).
    ToolbarWindowView(std::shared_ptr<Toolbar> toolbar, AppState& appState, const RectL& displayBounds,
                      Scheduler* scheduler = nullptr, QWidget* parent = nullptr);
    ~ToolbarWindowView() override;

    void updateFrameRect(const RectL& rect) { frameRect_ = rect; }
    void updateDisplayBounds(const RectL& bounds) { displayBounds_ = bounds; }
    // The display-local position of the view's lower-left corner.
    void setOffset(PointD offset) { offset_ = offset; }
    PointD offset() const { return offset_; }

    // The buttons shown now where the view paints them (y down).
    std::vector<ToolbarViewButton> viewButtons() const;
    // A widget point in display-local points, and back.
    PointD toLocal(QPointF point) const;
    QPointF toView(PointD local) const;

    // The pointer at a view point, off the view, and a press at a view point.
    void pointerMoved(QPointF point);
    void pointerExited();
    void pressed(QPointF point);

    const std::optional<std::string>& currentTooltip() const { return currentTooltip_; }
    bool shouldShowTooltip() const { return shouldShowTooltip_; }

    // What the view paints when the toolbar shows: the container and the buttons. The tooltip is
    // the system's, which no window edge clips.
    void paint(QPainter& painter);

    // Without a compositing manager: the view shows its pixels opaque (see showOpaque) and hands
    // `handler` the rectangles it shows, in its device pixels, after every paint that changed them.
    // Without a handler it paints translucent again.
    void setUnblendedShapeHandler(std::function<void(const std::vector<QRect>&)> handler);
    bool isUnblended() const { return static_cast<bool>(unblendedShapeHandler_); }

protected:
    void paintEvent(QPaintEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;

private:
    void setTooltip(std::optional<std::string> text);
    void cancelTooltipTimer();
    // Forgets the button rested on and any tooltip of it, shown or to come.
    void forgetHoveredButton();
    // The button under the pointer's last place on the display, as the bar lies now.
    std::optional<ToolbarButton> buttonUnderPointer() const;
    std::optional<ToolbarRenderState> renderState() const;

    std::shared_ptr<Toolbar> toolbar_;
    AppState& appState_;
    Scheduler* scheduler_;
    RectL frameRect_;
    RectL displayBounds_;
    PointD offset_;
    std::optional<std::string> currentTooltip_;
    std::shared_ptr<Timer> tooltipTimer_;
    std::optional<ToolbarButton> lastHoveredButton_;
    std::optional<PointD> pointer_; // display-local, while over the view
    bool shouldShowTooltip_ = false;
    std::function<void(const std::vector<QRect>&)> unblendedShapeHandler_;
    UnblendedCanvas unblended_;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

class ToolbarWindow final : public OverrideRedirectWindow, public FrameToolbarWindow {
public:
    static constexpr int kLevel = 1001;

    ToolbarWindow(std::shared_ptr<Toolbar> toolbar, AppState& appState, DisplayList& displays, const RectL& displayBounds,
                  DisplayID displayID, Scheduler* scheduler = nullptr);
    ~ToolbarWindow() override;

    void updateFrameRect(const RectL& rect) override;
    void updateDisplayID(DisplayID displayID) override;
    void updateDisplayBounds(const RectL& bounds) override;
    // Placed anew, shown and restacked, only while "showToolbar" is on and the model shows buttons.
    void orderFront() override;
    void orderOut() override { OverrideRedirectWindow::orderOut(); }

    ToolbarWindowView* toolbarView() const { return view_; }
    DisplayID currentDisplayID() const { return currentDisplayID_; }
    // The window's frame in display-local points as last placed.
    std::optional<RectL> localFrame() const { return localFrame_; }

    // Places the window around the buttons (see the class comment).
    void updateWindowPosition();

private:
    void applyForm();

    std::shared_ptr<Toolbar> toolbar_;
    AppState& appState_;
    DisplayList& displays_;
    ToolbarWindowView* view_;
    RectL frameRect_;
    RectL displayBounds_;
    DisplayID displayID_;
    DisplayID currentDisplayID_;
    std::optional<RectL> localFrame_;
    ObserverToken framePositionObserver_;
    Cancellable compositorWatch_;
};

} // namespace orvessa
