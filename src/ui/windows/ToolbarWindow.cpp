#include "ToolbarWindow.h"
#include "UnblendedForm.h"

#include "platform/ui/X11Windows.h"

#include "platform/display/CoordinateSpaces.h"
#include "platform/foundation/Scheduler.h"
#include "services/appearance/Theme.h"
#include "services/toolbar/Toolbar.h"
#include "services/toolbar/ToolbarLayout.h"
#include "state/AppState.h"
#include "ui/views/FrameGesture.h"

#include <QMouseEvent>
#include <QPainter>
#include <QToolTip>

#include <cmath>
#include <iostream>

namespace orvessa {
namespace {

// The toolbar's own buttons of those a view shows (their rects in display-local points).
std::vector<ToolbarButton> modelButtons(const std::vector<ToolbarViewButton>& buttons) {
    std::vector<ToolbarButton> model;
    model.reserve(buttons.size());
    for (const ToolbarViewButton& button : buttons) model.push_back(button.button);
    return model;
}

} // namespace

// ---- the view ----

ToolbarWindowView::ToolbarWindowView(std::shared_ptr<Toolbar> toolbar, AppState& appState, const RectL& displayBounds,
                                     Scheduler* scheduler, QWidget* parent)
    : QWidget(parent), toolbar_(std::move(toolbar)), appState_(appState), scheduler_(scheduler),
      displayBounds_(displayBounds) {
    setAttribute(Qt::WA_TranslucentBackground);
    setAttribute(Qt::WA_NoSystemBackground);
    setMouseTracking(true);
}

ToolbarWindowView::~ToolbarWindowView() {
    *alive_ = false;
    cancelTooltipTimer();
}

PointD ToolbarWindowView::toLocal(QPointF point) const {
    return {point.x() + offset_.x, offset_.y + (height() - point.y())};
}

QPointF ToolbarWindowView::toView(PointD local) const { return {local.x - offset_.x, height() - (local.y - offset_.y)}; }

std::vector<ToolbarViewButton> ToolbarWindowView::viewButtons() const {
    std::vector<ToolbarViewButton> buttons;
    for (const ToolbarButton& button : toolbar_->calculateButtonRects(frameRect_, displayBounds_)) {
        const QPointF topLeft = toView({button.rect.x, button.rect.y + button.rect.height});
        buttons.push_back({button, QRectF(topLeft, QSizeF(button.rect.width, button.rect.height))});
    }
    return buttons;
}

std::optional<ToolbarRenderState> ToolbarWindowView::renderState() const {
    return ToolbarRenderState{appState_.isCountdownTimerActive.get(), appState_.isMirroringPaused.get(),
                              appState_.isMirroring.get(), appState_.toolbarPosition.get()};
}

void ToolbarWindowView::paintEvent(QPaintEvent*) {
    if (unblendedShapeHandler_) {
        unblended_.render(*this, [this](QPainter& canvas) { paint(canvas); }, unblendedShapeHandler_);
        QPainter painter(this);
        unblended_.show(painter);
        return;
    }
    QPainter painter(this);
    painter.setCompositionMode(QPainter::CompositionMode_Source);
    painter.fillRect(rect(), Qt::transparent);
    painter.setCompositionMode(QPainter::CompositionMode_SourceOver);
    paint(painter);
}

void ToolbarWindowView::setUnblendedShapeHandler(std::function<void(const std::vector<QRect>&)> handler) {
    unblendedShapeHandler_ = std::move(handler);
    unblended_.clear();
    update();
}

void ToolbarWindowView::paint(QPainter& painter) {
    if (!appState_.showToolbar.get()) return;
    ToolbarRenderer::render(painter, viewButtons(), *toolbar_, renderState(), ToolbarAppearance::of(appState_.theme()));
}

void ToolbarWindowView::setTooltip(std::optional<std::string> text) {
    // The system's tooltip of the button left behind would go on naming it.
    if (currentTooltip_ && !text) QToolTip::hideText();
    currentTooltip_ = std::move(text);
    setToolTip(currentTooltip_ ? QString::fromStdString(*currentTooltip_) : QString());
}

void ToolbarWindowView::cancelTooltipTimer() {
    if (tooltipTimer_) tooltipTimer_->invalidate();
    tooltipTimer_.reset();
}

void ToolbarWindowView::forgetHoveredButton() {
    cancelTooltipTimer();
    lastHoveredButton_.reset();
    shouldShowTooltip_ = false;
    setTooltip(std::nullopt);
}

std::optional<ToolbarButton> ToolbarWindowView::buttonUnderPointer() const {
    if (!pointer_) return std::nullopt;
    const QPointF point = toView(*pointer_);
    for (const ToolbarViewButton& button : viewButtons())
        if (button.rect.contains(point)) return button.button;
    return std::nullopt;
}

void ToolbarWindowView::pointerMoved(QPointF point) {
    const std::vector<ToolbarViewButton> buttons = viewButtons();
    pointer_ = toLocal(point);
    toolbar_->updateHoverState(*pointer_, modelButtons(buttons));

    for (const ToolbarViewButton& button : buttons) {
        if (!button.rect.contains(point)) continue;
        // Another button, or another one in the same place (the bar changed under the pointer).
        if (lastHoveredButton_ != button.button) {
            forgetHoveredButton();
            lastHoveredButton_ = button.button;
            const ToolbarButton hovered = button.button;
            auto block = [this, alive = std::weak_ptr<bool>(alive_), hovered](Timer&) {
                if (auto living = alive.lock(); !living || !*living) return;
                // The bar may have changed under the resting pointer (a shortcut, the size bar
                // closing): the tooltip is only ever the one of the button under it now.
                if (buttonUnderPointer() != hovered) {
                    forgetHoveredButton();
                    return;
                }
                shouldShowTooltip_ = true;
                setTooltip(toolbar_->getTooltipText(hovered));
                if (currentTooltip_ && isVisible())
                    QToolTip::showText(QCursor::pos(), QString::fromStdString(*currentTooltip_), this);
                update();
            };
            tooltipTimer_ = scheduler_ ? Timer::scheduled(*scheduler_, tooltipDelay, false, block)
                                       : Timer::scheduled(tooltipDelay, false, block);
        }
        // The frame view shows a pointer hidden for the presenter pointers again over the bar.
        setCursor(Qt::ArrowCursor);
        update();
        return;
    }
    forgetHoveredButton();
    update();
}

void ToolbarWindowView::pointerExited() {
    pointer_.reset();
    toolbar_->clearHoverState();
    forgetHoveredButton();
    update();
}

void ToolbarWindowView::pressed(QPointF point) {
    const std::optional<ToolbarAction> action = toolbar_->handleClick(toLocal(point), modelButtons(viewButtons()));
    if (!action) return;
    // The bar changes under the pointer: the tooltip shown, or the one to come, would name a button
    // that may be gone. The next move rests anew on whatever button lies there then.
    QToolTip::hideText();
    forgetHoveredButton();
    appState_.notificationCenter().post(toolbarActionTriggered, nullptr, {{"object", *action}});
    update();
}

void ToolbarWindowView::mouseMoveEvent(QMouseEvent* event) { pointerMoved(event->position()); }

void ToolbarWindowView::leaveEvent(QEvent* event) {
    pointerExited();
    QWidget::leaveEvent(event);
}

void ToolbarWindowView::mousePressEvent(QMouseEvent* event) {
    event->accept();
    if (event->button() == Qt::LeftButton) pressed(event->position());
}

// ---- the window ----

ToolbarWindow::ToolbarWindow(std::shared_ptr<Toolbar> toolbar, AppState& appState, DisplayList& displays,
                             const RectL& displayBounds, DisplayID displayID, Scheduler* scheduler)
    : OverrideRedirectWindow(kLevel), toolbar_(std::move(toolbar)), appState_(appState), displays_(displays),
      view_(new ToolbarWindowView(toolbar_, appState, displayBounds, scheduler, this)), displayBounds_(displayBounds),
      displayID_(displayID), currentDisplayID_(displayID) {
    setObjectName(QStringLiteral("ToolbarWindow"));
    resize(100, 100);
    view_->setGeometry(rect());
    framePositionObserver_ =
        appState_.notificationCenter().addObserver(FrameGesture::framePositionChanged, nullptr, [this](const Notification&) { updateWindowPosition(); });
    compositorWatch_ = x11::onCompositorChanged([this] { applyForm(); });
}

ToolbarWindow::~ToolbarWindow() = default;

void ToolbarWindow::updateFrameRect(const RectL& rect) {
    frameRect_ = rect;
    view_->updateFrameRect(rect);
    view_->update();
    updateWindowPosition();
}

void ToolbarWindow::updateDisplayBounds(const RectL& bounds) {
    displayBounds_ = bounds;
    view_->updateDisplayBounds(bounds);
    view_->update();
    updateWindowPosition();
}

void ToolbarWindow::updateDisplayID(DisplayID displayID) {
    displayID_ = displayID;
    updateWindowPosition();
}

void ToolbarWindow::orderFront() {
    if (!appState_.showToolbar.get()) return;
    // Placed anew: the frame may have moved while the bar was off.
    updateWindowPosition();
    if (isVisible()) WindowLevels::restack();
}

void ToolbarWindow::updateWindowPosition() {
    if (!appState_.showToolbar.get()) {
        if (isVisible()) orderOut();
        return;
    }
    currentDisplayID_ = displayID_;
    const std::optional<RectL> frame = toolbarWindowFrame(toolbar_->calculateButtonRects(frameRect_, displayBounds_));
    if (!frame) {
        orderOut();
        return;
    }
    const DisplaySnapshot snapshot = displays_.snapshot();
    const Display* display = snapshot.find(currentDisplayID_);
    if (!display) {
        std::cout << "⚠️ Could not find target screen for displayID: " << currentDisplayID_ << std::endl;
        return;
    }
    localFrame_ = frame;
    const RectR root = CoordinateSpaces(snapshot).toR(CoordinateSpaces::toG(*frame, display->bounds));
    const double ratio = devicePixelRatioF() > 0 ? devicePixelRatioF() : 1.0;
    const QRect geometry(static_cast<int>(std::lround(root.x / ratio)), static_cast<int>(std::lround(root.y / ratio)),
                         static_cast<int>(std::lround(root.width / ratio)), static_cast<int>(std::lround(root.height / ratio)));
    if (geometry != this->geometry()) setGeometry(geometry);
    view_->setGeometry(rect());
    view_->setOffset({frame->x, frame->y});
    view_->update();
    if (!isVisible()) OverrideRedirectWindow::orderFront();
    applyForm();
}

// Runs on every move of the bar; the server hears only of a change of the form, which comes with
// the compositing manager. Unblended, a pixel shows as it is, its alpha aside: the transparent
// margin would show black, and so would the faint pixels of the container's rounded edge.
void ToolbarWindow::applyForm() {
    if (!localFrame_) return;
    const bool blended = x11::compositorActive();
    if (blended != view_->isUnblended()) return; // already in that form
    applyUnblendedForm(this, view_, blended);
}

} // namespace orvessa
