#pragma once
// The picture-in-picture window: a small frameless window above the others, on every desktop, that
// never takes the focus, shows the mirrored picture with rounded corners, keeps its aspect and a
// width of 200 to 650 points, stays 8 points inside the visible area of its display, is moved by
// dragging and resized from its edges. Its content view paints the picture, the blurred copy
// inside the blur mask, the border and the pause badge, and fades the close button in while the
// pointer is over the window. Main thread.
#include "PipGeometry.h"
#include "services/capture/BgraPicture.h"
#include "services/capture/PipWindowBase.h"

#include "platform/video/ImageFilters.h"

#include <QImage>
#include <QPointer>
#include <QTimer>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>

class QGraphicsOpacityEffect;
class QPropertyAnimation;
class QToolButton;

namespace orvessa {

class PipWindow;

class PipContentView final : public QWidget, public PipContentViewBase {
public:
    PipContentView(PipWindow& window, std::function<void()> closeAction);
    ~PipContentView() override;

    void setContents(PixelBufferRef picture) override;
    void setBlurVisible(bool visible) override;
    void setBlurMask(std::optional<QPainterPath> path) override;
    void clearBlurMask() override;
    void setPaused(bool paused) override;

    bool blurVisible() const { return blurFilterApplied_; }
    const std::optional<QPainterPath>& blurMask() const { return blurMask_; }
    bool isPaused() const { return paused_; }
    QToolButton* closeButton() const { return closeButton_; }
    QGraphicsOpacityEffect* closeButtonEffect() const { return closeEffect_; }
    // How often the blurred copy was made so far.
    int blurredCopies() const { return blurredCopies_; }

    // Places the close button in the view's corner (after every size change).
    void updateLayerFrames();
    // Paints the view into `painter` at its size (the window's paintEvent, benchmarks).
    void paint(QPainter& painter);

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void animateCloseButton(double opacity);
    Qt::Edges edgesAt(const QPointF& position) const;
    // The picture scaled to the view, and its blurred copy; made once per picture and size.
    const QImage& scaledPicture();
    const QImage& blurredPicture();

    PipWindow& window_;
    std::function<void()> closeAction_;
    PixelBufferRef contents_;
    BgraPicture bgra_;
    QImage scaled_, blurred_;
    bool scaledValid_ = false, blurredValid_ = false;
    PixelBufferRef blurSource_, blurTarget_;
    ImageFilters filters_;
    int blurredCopies_ = 0;

    bool blurFilterApplied_ = false;
    std::optional<QPainterPath> blurMask_ = QPainterPath(); // nothing blurred until told
    bool paused_ = false;

    QToolButton* closeButton_ = nullptr;
    QGraphicsOpacityEffect* closeEffect_ = nullptr;
    QPointer<QPropertyAnimation> closeAnimation_;
    PipDrag drag_;
};

class PipWindow final : public QWidget, public PipWindowBase {
public:
    // Floating above normal windows, below the open popup and our override-redirect windows.
    static constexpr int kLevel = 3;

    // Built and placed on its display (not shown).
    PipWindow(PipWindowParameters parameters, DisplayList& displays);
    ~PipWindow() override;
    // Windows over `displays` for the capture controller.
    static PipWindowFactory factory(DisplayList& displays);

    PipContentViewBase* contentView() override { return content_; }
    PipContentView& contentViewRef() { return *content_; }
    RectD contentBounds() const override { return RectD{0, 0, double(width()), double(height())}; }
    void updateAspectRatio(double ratio) override;
    void orderFrontRegardless() override;
    void orderOut() override;

    double pipAspectRatio() const { return pipAspectRatio_; }
    DisplayID currentDisplayID() const { return currentDisplayID_; }
    // The window's frame in global points, y up, and the visible area of its display it stays in
    // (nothing when no screen is known).
    RectC frameC() const;
    std::optional<RectC> visibleFrame() const;
    // Frame changes kept inside the display; the origin keeps the current size.
    void setFrameC(const RectC& frame);
    void setFrameOriginC(PointD origin);

    // Edge resizing from the content view: by the window manager where it can, else by us with the
    // aspect kept.
    void beginResize(Qt::Edges edges, QPointF globalPosition);
    bool isResizingByHand() const { return manualResize_.has_value(); }
    void resizeByHand(QPointF globalPosition);
    void endResizeByHand() { manualResize_.reset(); }

    // Global Qt coordinates to global points, y up.
    PointD toC(QPointF global) const;

protected:
    void moveEvent(QMoveEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    void applySizeLimits();
    // WM_NORMAL_HINTS with the aspect; Qt writes them without it after each geometry change.
    void applySizeHints();
    void applyShape();
    void liveResizeStep();

    double pipAspectRatio_;
    std::function<void(PointD)> onMove_;
    std::function<void()> onClose_;
    std::function<void(double)> onResize_;
    PipContentView* content_ = nullptr;
    DisplayID currentDisplayID_;
    DisplayList& displays_;

    struct ManualResize {
        Qt::Edges edges;
        QPointF startPointer;
        QRect startGeometry;
    };
    std::optional<ManualResize> manualResize_;
    bool liveResizing_ = false;
    QTimer liveResizeEnd_; // 200 ms without a resize ends a live resize
};

} // namespace orvessa
