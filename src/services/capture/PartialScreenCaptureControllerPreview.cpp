// The preview window: which display it opens on, its size (one point per point or fitted to the
// display), its placement (centred, kept where the user put it, or parked above the display's top
// edge) and what happens when the rectangle, the display, the parking setting or the output change.
#include "PartialScreenCaptureController.h"

#include "platform/display/CoordinateSpaces.h"
#include "services/capture/OffscreenWindow.h"

#include <QApplication>
#include <QScreen>
#include <QThread>

#include <cmath>

namespace orvessa {

namespace {
// Frames the window manager gives the window this soon after we asked are its answer to that.
constexpr double placementSettleTime = 0.5;

double qtPixelRatio() {
    QScreen* screen = qGuiApp ? QGuiApplication::primaryScreen() : nullptr;
    return screen ? screen->devicePixelRatio() : 1.0;
}

RectC toGlobalC(const QRect& q, const DisplaySnapshot& snapshot) {
    const double ratio = qtPixelRatio();
    const CoordinateSpaces spaces(snapshot);
    return spaces.toC(spaces.toG(RectR(q.x() * ratio, q.y() * ratio, q.width() * ratio, q.height() * ratio)));
}

QRect toQt(const RectC& c, const DisplaySnapshot& snapshot) {
    const double ratio = qtPixelRatio();
    const CoordinateSpaces spaces(snapshot);
    const RectR r = spaces.toR(spaces.toG(c));
    auto whole = [ratio](double value) { return static_cast<int>(std::lround(value / ratio)); };
    return QRect(whole(r.x), whole(r.y), whole(r.width), whole(r.height));
}

RectC intersection(const RectC& a, const RectC& b) {
    const double x0 = std::max(a.minX(), b.minX()), y0 = std::max(a.minY(), b.minY());
    const double x1 = std::min(a.maxX(), b.maxX()), y1 = std::min(a.maxY(), b.maxY());
    return x1 > x0 && y1 > y0 ? RectC(x0, y0, x1 - x0, y1 - y0) : RectC();
}

bool containsPoint(const RectC& r, double x, double y) { return x >= r.minX() && x < r.maxX() && y >= r.minY() && y < r.maxY(); }
} // namespace

void PartialScreenCaptureController::WindowDeleter::operator()(OffscreenWindow* window) const {
    if (QThread::currentThread() == window->thread())
        delete window;
    else
        window->deleteLater();
}

// MARK: - Screens and sizes

std::vector<PreviewScreen> PartialScreenCaptureController::screens() const {
    const auto snapshot = displays_.snapshot();
    const CoordinateSpaces spaces(snapshot);
    std::vector<PreviewScreen> result;
    for (const auto& display : snapshot.displays) {
        PreviewScreen screen{display.id, spaces.toC(display.bounds), {}, snapshot.scale};
        screen.visibleFrame = screen.frame;
        // Window managers publish one work area for the whole desktop: it is cut to the display.
        if (qGuiApp)
            for (QScreen* qtScreen : QGuiApplication::screens())
                if (qtScreen->name().toStdString() == display.name) {
                    const RectC visible = intersection(screen.frame, toGlobalC(qtScreen->availableGeometry(), snapshot));
                    if (!visible.isEmpty()) screen.visibleFrame = visible;
                }
        result.push_back(screen);
    }
    return result;
}

std::optional<PreviewScreen> PartialScreenCaptureController::getCaptureScreenInfo() const {
    for (const auto& screen : screens())
        if (screen.displayID == displayID_) return screen;
    return std::nullopt;
}

std::optional<PreviewScreen> PartialScreenCaptureController::getPreviewScreenForNewWindow() const {
    const auto all = screens();
    const auto capture = getCaptureScreenInfo();
    if (all.size() > 1 && capture)
        for (const auto& screen : all)
            if (screen.displayID != capture->displayID) return screen;
    const DisplayID main = displays_.snapshot().mainDisplayID;
    for (const auto& screen : all)
        if (screen.displayID == main) return screen;
    if (!all.empty()) return all.front();
    return std::nullopt;
}

std::optional<PreviewScreen> PartialScreenCaptureController::getPreviewScreen() const {
    if (!previewWindow_ || hidingPreviewWindow() || !hasCustomPreviewPosition_) return getPreviewScreenForNewWindow();
    const RectC frame = *previewWindowFrame();
    const auto all = screens();
    for (const auto& screen : all)
        if (containsPoint(screen.frame, frame.x, frame.y)) return screen;
    const DisplayID main = displays_.snapshot().mainDisplayID;
    for (const auto& screen : all)
        if (screen.displayID == main) return screen;
    return std::nullopt;
}

SizeD PartialScreenCaptureController::calculateWindowSize(RectL rect, const PreviewScreen& screen) const {
    const double available = screen.visibleFrame.width, availableHeight = screen.visibleFrame.height;
    // A rectangle less than a point wide or high counts as one point (no division by zero).
    const double width = std::max(rect.width, 1.0), height = std::max(rect.height, 1.0);
    const double ratio = width / height;
    const bool oneToOne = !appState_ || appState_->usePreviewScale1x1();
    if (oneToOne && width <= available && height <= availableHeight) return {width, height};
    if (available / std::max(availableHeight, 1.0) >= ratio) return {availableHeight * ratio, availableHeight};
    return {available, available / ratio};
}

// Wholly above the display's top edge: not one row of it shows.
RectC PartialScreenCaptureController::hiddenPreviewFrame(SizeD size, const PreviewScreen& screen) {
    return RectC(screen.frame.minX() + (screen.frame.width - size.width) / 2, screen.frame.maxY(), size.width, size.height);
}

RectC PartialScreenCaptureController::centredPreviewFrame(SizeD size, const PreviewScreen& screen) {
    const RectC& visible = screen.visibleFrame;
    return RectC(visible.minX() + (visible.width - size.width) / 2, visible.minY() + (visible.height - size.height) / 2,
                 size.width, size.height);
}

RectC PartialScreenCaptureController::keptPreviewFrame(SizeD size, RectC current, const PreviewScreen& screen) {
    const RectC& visible = screen.visibleFrame;
    double x = current.minX() + current.width / 2 - size.width / 2;
    double y = current.minY() + current.height / 2 - size.height / 2;
    // Into the visible frame; a window larger than it keeps its minimum edges inside.
    if (x + size.width > visible.maxX()) x = visible.maxX() - size.width;
    if (x < visible.minX()) x = visible.minX();
    if (y + size.height > visible.maxY()) y = visible.maxY() - size.height;
    if (y < visible.minY()) y = visible.minY();
    return RectC(x, y, size.width, size.height);
}

// MARK: - The window

bool PartialScreenCaptureController::hidingPreviewWindow() const { return appState_ && appState_->hidePreviewWindow(); }

std::optional<RectC> PartialScreenCaptureController::previewWindowFrame() const {
    if (!previewWindow_) return std::nullopt;
    return toGlobalC(previewWindow_->frameRect(), displays_.snapshot());
}

SizeD PartialScreenCaptureController::previewFrameSize(SizeD content) const {
    const QMargins margins = previewWindow_->decorationMargins();
    return {content.width + margins.left() + margins.right(), content.height + margins.top() + margins.bottom()};
}

void PartialScreenCaptureController::setPreviewWindowFrame(RectC frame) {
    const auto snapshot = displays_.snapshot();
    const QRect asked = toQt(frame, snapshot);
    previewWindow_->setFrameRect(asked);
    lastProgrammaticFrame_ = toGlobalC(asked, snapshot);
    awaitPlacement();
}

// The window manager may clamp or shift the frame, also when it maps the window: what it gives
// within the settle time is kept as the programmatic frame, so that it is not taken for a move by
// the user.
void PartialScreenCaptureController::awaitPlacement() {
    if (placementSettleItem_) MainQueue::cancel(placementSettleItem_);
    std::weak_ptr<PartialScreenCaptureController> weak = weak_from_this();
    placementSettleItem_ = MainQueue::after(placementSettleTime, [weak] {
        auto self = weak.lock();
        if (!self) return;
        self->placementSettleItem_ = 0;
        if (auto frame = self->previewWindowFrame()) self->lastProgrammaticFrame_ = frame;
    });
}

void PartialScreenCaptureController::previewWindowGeometryChanged() {
    if (placementSettleItem_) lastProgrammaticFrame_ = previewWindowFrame();
}

void PartialScreenCaptureController::orderPreviewBack() {
    previewAwaitsPicture_ = false;
    previewWindow_->showBehindOthers();
    awaitPlacement();
}

void PartialScreenCaptureController::closePreviewWindow() {
    if (placementSettleItem_) MainQueue::cancel(std::exchange(placementSettleItem_, 0));
    previewAwaitsPicture_ = false;
    hasPreviewView_ = false;
    if (!previewWindow_) return;
    previewWindow_->onGeometryChanged = nullptr;
    previewWindow_->onResized = nullptr;
    previewWindow_->hide();
    previewWindow_.reset();
}

void PartialScreenCaptureController::showPreview() {
    if (appState_ && appState_->virtualCameraEnabled()) {
        if (appState_->showPipWindow()) setPipWindowVisible(true);
        return;
    }
    // Widgets need the GUI application; without one there is no screen to show on.
    if (!qobject_cast<QApplication*>(QCoreApplication::instance())) return;
    const auto screen = getPreviewScreenForNewWindow();
    if (!screen) return;
    closePreviewWindow(); // a window from an earlier call is replaced, not left on screen
    const SizeD content = calculateWindowSize(captureRect_, *screen);
    const std::string title = appState_ ? appState_->previewWindowTitle() : "Orvessa";
    previewWindow_.reset(new OffscreenWindow(hideTitleBar_, QString::fromStdString(title)));
    hasPreviewView_ = true;
    OffscreenWindow& window = *previewWindow_;
    window.resize(std::max(1, static_cast<int>(std::lround(content.width))),
                  std::max(1, static_cast<int>(std::lround(content.height))));
    updateBlurMode();
    const SizeD frameSize = previewFrameSize(content);
    setPreviewWindowFrame(hidingPreviewWindow() ? hiddenPreviewFrame(frameSize, *screen) : centredPreviewFrame(frameSize, *screen));
    std::weak_ptr<PartialScreenCaptureController> weak = weak_from_this();
    window.onGeometryChanged = [weak] {
        if (auto self = weak.lock()) self->previewWindowGeometryChanged();
    };
    window.onResized = [weak] {
        if (auto self = weak.lock()) self->windowDidResize();
    };
    // Shown with a picture only: before the stream's first frame it would show black.
    if (lastContents_) {
        window.setContents(lastContents_);
        orderPreviewBack();
    } else {
        previewAwaitsPicture_ = true;
    }
    recalculateBlurRect();
    if (appState_ && appState_->showPipWindow()) setPipWindowVisible(true);
}

void PartialScreenCaptureController::updatePreviewWindowAspectRatio(RectL rect) {
    if (!previewWindow_) return;
    const auto screen = getPreviewScreen();
    if (!screen) return;
    const SizeD frameSize = previewFrameSize(calculateWindowSize(rect, *screen));
    std::weak_ptr<PartialScreenCaptureController> weak = weak_from_this();
    MainQueue::async([weak, screen = *screen, frameSize] {
        auto self = weak.lock();
        if (!self || !self->previewWindow_) return;
        const RectC current = *self->previewWindowFrame();
        const bool hide = self->hidingPreviewWindow();
        const auto& last = self->lastProgrammaticFrame_;
        if (!self->hasCustomPreviewPosition_ && last && !hide && !self->placementSettleItem_ &&
            (current.x != last->x || current.y != last->y))
            self->hasCustomPreviewPosition_ = true;
        self->setPreviewWindowFrame(hide ? hiddenPreviewFrame(frameSize, screen)
                                    : self->hasCustomPreviewPosition_ ? keptPreviewFrame(frameSize, current, screen)
                                                                      : centredPreviewFrame(frameSize, screen));
        self->recalculateBlurRect();
    });
}

void PartialScreenCaptureController::updatePreviewWindowPosition() {
    if (!previewWindow_ || !appState_) return;
    const auto screen = getPreviewScreen();
    if (!screen) return;
    const RectC current = *previewWindowFrame();
    std::weak_ptr<PartialScreenCaptureController> weak = weak_from_this();
    MainQueue::async([weak, screen = *screen, current] {
        auto self = weak.lock();
        if (!self || !self->previewWindow_) return;
        const SizeD size{current.width, current.height};
        if (self->hidingPreviewWindow()) {
            self->hasCustomPreviewPosition_ = false;
            self->setPreviewWindowFrame(hiddenPreviewFrame(size, screen));
        } else {
            self->setPreviewWindowFrame(self->hasCustomPreviewPosition_ ? current : centredPreviewFrame(size, screen));
        }
    });
}

void PartialScreenCaptureController::repositionPreviewWindowForDisplayChange() {
    if (!previewWindow_ || !appState_) return;
    const auto screen = getPreviewScreenForNewWindow();
    if (!screen) return;
    std::weak_ptr<PartialScreenCaptureController> weak = weak_from_this();
    MainQueue::async([weak, screen = *screen] {
        auto self = weak.lock();
        if (!self || !self->previewWindow_) return;
        const RectC current = *self->previewWindowFrame();
        const SizeD size{current.width, current.height};
        self->setPreviewWindowFrame(self->hidingPreviewWindow() ? hiddenPreviewFrame(size, screen) : centredPreviewFrame(size, screen));
    });
}

void PartialScreenCaptureController::hidePreviewWindowForVirtualCamera() {
    if (!appState_ || !appState_->virtualCameraEnabled()) return;
    cameraOutputOn_ = true;
    previewAwaitsPicture_ = false;
    if (previewWindow_) previewWindow_->hide();
}

void PartialScreenCaptureController::showPreviewWindowForVirtualCamera() {
    if (!appState_ || appState_->virtualCameraEnabled()) return;
    cameraOutputOn_ = false;
    if (!previewWindow_) {
        showPreview();
        return;
    }
    if (hidingPreviewWindow())
        if (const auto screen = getPreviewScreenForNewWindow()) {
            const RectC current = *previewWindowFrame();
            setPreviewWindowFrame(hiddenPreviewFrame({current.width, current.height}, *screen));
        }
    orderPreviewBack();
}

// The picture follows the window's size by itself; the blur rectangles are placed anew.
void PartialScreenCaptureController::windowDidResize() {
    if (previewWindow_) recalculateBlurRect();
}

} // namespace orvessa
