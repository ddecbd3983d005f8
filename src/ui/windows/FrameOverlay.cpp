#include "FrameOverlay.h"

#include "DisplayScreens.h"
#include "FrameBorderWindow.h"
#include "OverrideRedirectWindow.h"
#include "UnblendedForm.h"
#include "platform/ui/X11Windows.h"

#include "platform/capture/WindowPictures.h"
#include "platform/input/PointerTracker.h"
#include "state/AppState.h"
#include "ui/views/FrameBorderView.h"
#include "ui/views/FramePainting.h"
#include "ui/views/FrameView.h"

#include <QGuiApplication>

#include <atomic>
#include <cstring>
#include <memory>

namespace orvessa {
namespace {

Color withOpacity(Color color, double opacity) {
    color.alpha = opacity;
    return color;
}

// Both views take the same two forms. Shaped to what they paint, the windows take the mouse where
// their input shapes say through an input-only window over each.
template <class View>
void applyForm(OverrideRedirectWindow* window, View* view, bool blended) {
    if (!window || !view) return;
    window->setInputBeyondShape(!blended);
    applyUnblendedForm(window, view, blended);
}

// Hands the overlay's painting to the capture under its window's X id, unless it is the one
// handed last, each time in pixels of its own: a picture handed over is never written again, and
// its memory is used anew once nobody holds it. Withdrawn when dropped.
class PicturePublisher {
public:
    explicit PicturePublisher(QWidget* window) : window_(window) {}
    ~PicturePublisher() {
        if (id_) WindowPictures::shared().withdraw(id_);
    }
    PicturePublisher(const PicturePublisher&) = delete;
    PicturePublisher& operator=(const PicturePublisher&) = delete;

    void publish(const QImage& picture, QPoint at) {
        if (!window_) return;
        const auto id = static_cast<std::uint32_t>(window_->winId());
        if (id_ && id != id_) WindowPictures::shared().withdraw(id_);
        const bool same = id == id_ && last_ && at == at_ && isLast(picture);
        id_ = id;
        if (same) return;
        PixelBufferRef pixels = freeBuffer(picture.width(), picture.height());
        if (!pixels) return;
        const std::size_t row = std::size_t(picture.width()) * 4;
        for (int y = 0; y < picture.height(); ++y)
            std::memcpy(pixels->baseAddress() + std::size_t(y) * pixels->bytesPerRow(), picture.constScanLine(y), row);
        last_ = pixels;
        at_ = at;
        WindowPictures::shared().publish(id, {std::move(pixels), at.x(), at.y()});
    }

private:
    bool isLast(const QImage& picture) const {
        if (last_->width() != picture.width() || last_->height() != picture.height()) return false;
        const std::size_t row = std::size_t(picture.width()) * 4;
        for (int y = 0; y < picture.height(); ++y)
            if (std::memcmp(last_->baseAddress() + std::size_t(y) * last_->bytesPerRow(), picture.constScanLine(y), row) != 0)
                return false;
        return true;
    }
    PixelBufferRef freeBuffer(int width, int height) {
        for (auto& buffer : pool_) {
            if (buffer.use_count() != 1) continue;
            // The capture let it go (its release is seen before its pixels are written again).
            std::atomic_thread_fence(std::memory_order_acquire);
            if (buffer->width() != width || buffer->height() != height) buffer = PixelBuffer::create(width, height, PixelFormat::bgra);
            return buffer;
        }
        // One shown, one the capture may still read, one to paint into.
        if (pool_.size() >= 3) return nullptr;
        pool_.push_back(PixelBuffer::create(width, height, PixelFormat::bgra));
        return pool_.back();
    }

    QPointer<QWidget> window_;
    std::uint32_t id_ = 0;
    std::vector<PixelBufferRef> pool_;
    PixelBufferRef last_;
    QPoint at_;
};

} // namespace

FrameOverlay::FrameOverlay(DisplayID displayID, AspectRatio aspectRatio, Color frameColor, Color overlayColor,
                           AppState& appState, std::optional<RectL> customFrameRect, FrameToolbarWindow* toolbarWindow,
                           FrameViewParts& parts, DisplayList& displays)
    : displayID_(displayID), aspectRatio_(std::move(aspectRatio)),
      frameColor_(withOpacity(frameColor, appState.frameOpacity.get())), overlayColor_(overlayColor), appState_(appState),
      toolbarWindow_(toolbarWindow), parts_(parts), displays_(displays) {
    // Written also when unchanged, so that the rectangle's subscribers run again.
    appState_.frameRect = customFrameRect;
    compositorWatch_ = x11::onCompositorChanged([this] { applyForm(); });
    for (Published<bool>* flag : {&appState_.isSpotlightActive, &appState_.isLaserPointerActive, &appState_.isZoomPointerActive})
        pointerFlagWatches_.push_back(flag->subscribe([this, flag](bool on) { updatePointerTracking(isPointerOn(flag, on)); }));
    createWindow();
}

FrameOverlay::~FrameOverlay() { close(); }

OverrideRedirectWindow* FrameOverlay::window() const { return window_; }
FrameBorderWindow* FrameOverlay::borderWindow() const { return borderWindow_; }
FrameView* FrameOverlay::frameView() const { return frameView_; }

void FrameOverlay::createWindow() {
    const RectL bounds = appState_.getDisplayBounds(displayID_);
    window_ = new OverrideRedirectWindow(kLevel, true);
    window_->setGeometry(0, 0, static_cast<int>(bounds.width), static_cast<int>(bounds.height));
    frameView_ = new FrameView(frameColor_, bounds, aspectRatio_, overlayColor_, appState_, displayID_,
                               appState_.frameRect.get(), toolbarWindow_, appState_.toolbar, parts_, window_);
    borderWindow_ = new FrameBorderWindow(frameColor_, appState_, bounds, displayID_, aspectRatio_, frameView_);
    borderWindow_->updateFrameRect(frameView_->calculateFrameRect());
    if (toolbarWindow_) toolbarWindow_->orderFront();
    NotificationCenter& center = appState_.notificationCenter();
    interactivityObserver_.remove();
    framePositionObserver_.remove();
    interactivityObserver_ = center.addObserver(FrameView::frameInteractivityChanged, nullptr,
                                                [this](const Notification& n) { handleInteractivityChange(n); });
    framePositionObserver_ =
        center.addObserver(FrameGesture::framePositionChanged, nullptr, [this](const Notification& n) { handleFramePositionChange(n); });
    applyForm();
}

void FrameOverlay::update(DisplayID displayID, AspectRatio aspectRatio, Color frameColor, Color overlayColor,
                          std::optional<RectL> customFrameRect) {
    std::optional<FrameAnnotations::DrawingState> drawings;
    if (frameView_) {
        // Half-typed text would be carried over with a step that belongs to no edit.
        frameView_->commitTextEditing();
        drawings = frameView_->getDrawingState();
    }
    displayID_ = displayID;
    aspectRatio_ = std::move(aspectRatio);
    frameColor_ = withOpacity(frameColor, appState_.frameOpacity.get());
    overlayColor_ = overlayColor;
    appState_.frameRect = customFrameRect;
    close();
    createWindow();
    if (drawings && frameView_) frameView_->setDrawingState(std::move(*drawings));
    show();
}

void FrameOverlay::show() {
    if (!window_ || !borderWindow_) return;
    const RectL bounds = appState_.getDisplayBounds(displayID_);
    // A display without a mode has nothing to cover.
    if (!(bounds.width > 0) || !(bounds.height > 0)) return;
    const std::optional<QRect> screen = screenGeometry(displays_.snapshot(), displayID_);
    if (screen) window_->move(screen->topLeft());
    window_->orderFront();
    if (screen) borderWindow_->move(screen->topLeft());
    borderWindow_->orderFront();
    // Qt may set the shapes anew when it maps a window.
    applyInputShapes();
    applyForm();
    updatePointerTracking(isPointerOn());
    // Drawing stays on through a rebuild: the new view takes the keys as the old one did.
    if (frameView_) frameView_->updateKeyboardMonitor();
}

void FrameOverlay::close() {
    pointerTracking_.cancel();
    if (borderWindow_) {
        borderWindow_->stopObserving();
        borderWindow_->orderOut();
        // Released once the event that may have led here is handled.
        borderWindow_->deleteLater();
        borderWindow_ = nullptr;
    }
    if (window_) {
        if (frameView_) frameView_->tearDown();
        window_->orderOut();
        window_->deleteLater();
        window_ = nullptr;
        frameView_ = nullptr;
    }
}

std::optional<RectL> FrameOverlay::getFrameRect() const {
    if (!window_ || !frameView_) return std::nullopt;
    return frameView_->calculateFrameRect();
}

void FrameOverlay::resetFramePosition() {
    if (frameView_) frameView_->resetFramePosition();
    handleFramePositionChange({});
}

void FrameOverlay::clearDrawings() {
    if (frameView_) frameView_->clearAllDrawing();
}

void FrameOverlay::handleInteractivityChange(const Notification& notification) {
    if (notification.value<bool>("object")) applyInputShapes();
}

void FrameOverlay::handleFramePositionChange(const Notification&) {
    const auto rect = getFrameRect();
    if (!rect || !borderWindow_) return;
    borderWindow_->updateFrameRect(*rect);
    if (window_ && frameView_) window_->setInputShape(frameView_->inputRegion());
}

// The flags change after their subscribers hear of it: the changed one counts with its new value.
bool FrameOverlay::isPointerOn(const void* changedFlag, bool value) const {
    auto read = [&](const Published<bool>& flag) { return &flag == changedFlag ? value : flag.get(); };
    return read(appState_.isSpotlightActive) || read(appState_.isLaserPointerActive) || read(appState_.isZoomPointerActive);
}

void FrameOverlay::updatePointerTracking(bool pointerOn) {
    const bool wanted = pointerOn && window_ && frameView_ && window_->isVisible() && x11::connection();
    if (!wanted) {
        pointerTracking_.cancel();
        return;
    }
    if (pointerTracking_.isActive()) return;
    pointerInside_ = true;
    pointerTracking_ = PointerTracker::shared().track([this](int x, int y) { pointerMoved(x, y); });
}

void FrameOverlay::pointerMoved(int rootX, int rootY) {
    if (!window_ || !frameView_) return;
    const double ratio = window_->devicePixelRatioF();
    const QPointF local = window_->mapFromGlobal(QPointF(rootX / ratio, rootY / ratio));
    const bool inside = QRectF(window_->rect()).contains(local);
    if (!inside) {
        // Off the display: once, as the pointer leaves.
        if (pointerInside_) frameView_->mouseExited();
        pointerInside_ = false;
        return;
    }
    pointerInside_ = true;
    frameView_->mouseMoved(fromWidget(local, frameView_->displayBounds().height),
                           QGuiApplication::queryKeyboardModifiers().testFlag(Qt::AltModifier));
}

void FrameOverlay::applyInputShapes() {
    if (window_ && frameView_) window_->setInputShape(frameView_->inputRegion());
    if (borderWindow_) borderWindow_->applyInputShape();
}

void FrameOverlay::applyForm() {
    const bool blended = x11::compositorActive();
    const bool wasUnblended = frameView_ && frameView_->isUnblended();
    orvessa::applyForm(window_, frameView_.data(), blended);
    // What the screen cannot blend reaches the capture beside the window.
    if (frameView_ && !blended && !wasUnblended) {
        auto publisher = std::make_shared<PicturePublisher>(window_);
        frameView_->setUnblendedPictureHandler([publisher](const QImage& picture, QPoint at) { publisher->publish(picture, at); });
    }
    orvessa::applyForm(borderWindow_, borderWindow_ ? borderWindow_->view() : nullptr, blended);
}

} // namespace orvessa
