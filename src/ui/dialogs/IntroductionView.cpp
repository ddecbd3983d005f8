// The introduction's frame: navigation, the step indicator, the cross-fades, the background, the
// permission timer and the completion. The steps' content is built in IntroductionScreens.cpp from
// the context this view hands down.
#include "IntroductionView.h"

#include "models/ColorQt.h"
#include "models/Localization.h"
#include "platform/foundation/DefaultsStore.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/Scheduler.h"
#include "services/appearance/AccentColorManager.h"
#include "services/permissions/PermissionManager.h"
#include "state/AppState.h"
#include "ui/components/DialogStyle.h"
#include "ui/components/FrameTicker.h"
#include "ui/components/OutputOptionCard.h"

#include <QGraphicsOpacityEffect>
#include <QPainter>
#include <QVariantAnimation>
#include <QVBoxLayout>

namespace orvessa {
namespace {

constexpr const char* kIntroductionCompleted = "IntroductionCompleted";

// What was shown before a step change, fading out above the arriving step.
class FadingSnapshot final : public QWidget {
public:
    FadingSnapshot(QPixmap picture, QWidget* parent) : QWidget(parent), picture_(std::move(picture)) {
        setAttribute(Qt::WA_TransparentForMouseEvents);
        setGeometry(parent->rect());
    }
    void setOpacity(qreal opacity) {
        opacity_ = opacity;
        update();
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setOpacity(opacity_);
        painter.drawPixmap(0, 0, picture_);
    }

private:
    QPixmap picture_;
    qreal opacity_ = 1;
};

} // namespace

// ---- The step indicator ----

IntroductionBreadcrumbs::IntroductionBreadcrumbs(std::function<QColor()> accent, QWidget* parent)
    : QWidget(parent), accent_(std::move(accent)), animation_(new QVariantAnimation(this)) {
    setObjectName(QStringLiteral("breadcrumbs"));
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    animation_->setDuration(IntroductionView::kStepMilliseconds);
    animation_->setEasingCurve(QEasingCurve::InOutQuad);
    animation_->setStartValue(0.0);
    animation_->setEndValue(1.0);
    connect(animation_, &QVariantAnimation::valueChanged, this, [this](const QVariant& value) {
        progress_ = value.toReal();
        update();
    });
}

void IntroductionBreadcrumbs::setState(int currentStep, int totalSteps, bool animated) {
    if (currentStep == current_ && totalSteps == total_) return;
    previous_ = current_;
    current_ = currentStep;
    total_ = totalSteps;
    animation_->stop();
    progress_ = 1;
    if (animated && isVisible() && previous_ != current_) {
        progress_ = 0;
        animation_->start();
    }
    updateGeometry();
    update();
}

bool IntroductionBreadcrumbs::isAnimating() const { return animation_->state() == QAbstractAnimation::Running; }

QColor IntroductionBreadcrumbs::dotColorAt(int index, int step) const {
    const bool dark = DialogStyle::isDark(*this);
    return index <= step ? accent_() : DialogStyle::faded(DialogStyle::named(SystemColor::gray, dark), 0.3);
}

QColor IntroductionBreadcrumbs::connectorColorAt(int index, int step) const {
    const QColor gray = DialogStyle::named(SystemColor::gray, DialogStyle::isDark(*this));
    return DialogStyle::faded(gray, index < step ? 0.3 : 0.1);
}

QColor IntroductionBreadcrumbs::dotColor(int index) const { return dotColorAt(index, current_); }
QColor IntroductionBreadcrumbs::connectorColor(int index) const { return connectorColorAt(index, current_); }

// Dots of 12 and connectors of 30 × 2, the row's default spacing of 8 between each, centred; 20
// above, 40 at the sides.
namespace {
constexpr qreal kDot = 12, kConnector = 30, kGap = 8, kTop = 20;
}

QRectF IntroductionBreadcrumbs::dotRect(int index) const {
    const qreal row = total_ * kDot + (total_ - 1) * (kConnector + 2 * kGap);
    const qreal x = (width() - row) / 2 + index * (kDot + kConnector + 2 * kGap);
    return QRectF(x, kTop, kDot, kDot);
}

QRectF IntroductionBreadcrumbs::connectorRect(int index) const {
    const QRectF dot = dotRect(index);
    return QRectF(dot.right() + kGap, dot.center().y() - 1, kConnector, 2);
}

QSize IntroductionBreadcrumbs::sizeHint() const {
    const qreal row = total_ * kDot + (total_ - 1) * (kConnector + 2 * kGap);
    return QSize(int(row) + 80, int(kTop + kDot));
}

void IntroductionBreadcrumbs::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    auto mix = [this](const QColor& from, const QColor& to) {
        const qreal p = progress_;
        return QColor::fromRgbF(float(from.redF() + (to.redF() - from.redF()) * p), float(from.greenF() + (to.greenF() - from.greenF()) * p),
                                float(from.blueF() + (to.blueF() - from.blueF()) * p), float(from.alphaF() + (to.alphaF() - from.alphaF()) * p));
    };
    for (int i = 0; i < total_; ++i) {
        painter.setBrush(mix(dotColorAt(i, previous_), dotColorAt(i, current_)));
        painter.drawEllipse(dotRect(i));
        if (i < total_ - 1) painter.fillRect(connectorRect(i), mix(connectorColorAt(i, previous_), connectorColorAt(i, current_)));
    }
}

// ---- Cross-fades between steps ----

class IntroductionView::StepFade {
public:
    StepFade(QWidget* area, QWidget* leaving, QWidget* arriving) : arriving_(arriving) {
        snapshot_ = new FadingSnapshot(leaving->grab(), area);
        snapshot_->show();
        snapshot_->raise();
        effect_ = new QGraphicsOpacityEffect(arriving);
        effect_->setOpacity(0);
        arriving->setGraphicsEffect(effect_);
        animation_ = new QVariantAnimation(area);
        animation_->setDuration(kStepMilliseconds);
        animation_->setEasingCurve(QEasingCurve::InOutQuad);
        animation_->setStartValue(0.0);
        animation_->setEndValue(1.0);
        QObject::connect(animation_, &QVariantAnimation::valueChanged, area, [this](const QVariant& value) {
            const qreal p = value.toReal();
            if (snapshot_) snapshot_->setOpacity(1 - p);
            if (arriving_ && effect_) effect_->setOpacity(p);
        });
        QObject::connect(animation_, &QVariantAnimation::finished, area, [this] { finish(); });
        animation_->start();
    }
    ~StepFade() { finish(); }

    void finish() {
        if (animation_) {
            QVariantAnimation* animation = std::exchange(animation_, nullptr);
            animation->stop();
            animation->deleteLater();
        }
        delete snapshot_.data();
        if (arriving_ && arriving_->graphicsEffect() == effect_) arriving_->setGraphicsEffect(nullptr);
        effect_ = nullptr;
    }
    bool isRunning() const { return animation_ && animation_->state() == QAbstractAnimation::Running; }

private:
    QPointer<QWidget> arriving_;
    QPointer<FadingSnapshot> snapshot_;
    QPointer<QGraphicsOpacityEffect> effect_;
    QVariantAnimation* animation_ = nullptr;
};

// ---- The view ----

IntroductionView::IntroductionView(std::function<void()> onComplete, AppState& appState, Services services, QWidget* parent)
    : QWidget(parent), onComplete_(std::move(onComplete)), appState_(appState), services_(std::move(services)) {
    setObjectName(QStringLiteral("introduction_view"));
    setFixedSize(kWidth, kHeight);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(8);
    breadcrumbs_ = new IntroductionBreadcrumbs([this] { return accent(); });
    breadcrumbs_->setContentsMargins(40, 0, 40, 0);
    column->addWidget(breadcrumbs_);
    stepArea_ = new QWidget();
    stepArea_->setObjectName(QStringLiteral("step_area"));
    stepLayout_ = new QVBoxLayout(stepArea_);
    stepLayout_->setContentsMargins(0, 0, 0, 0);
    column->addWidget(stepArea_, 1);

    services_.permissions.hasScreenCapturePermission.subscribe([this](const bool& granted) { refreshPermission(granted); })
        .store(cancellables_);
    services_.localization.objectWillChange.sink([this] { scheduleRetranslate(); }).store(cancellables_);
    services_.camera.accent.objectWillChange.sink([this] { update(); }).store(cancellables_);
    showStep(false);
}

IntroductionView::~IntroductionView() {
    *alive_ = false;
    fade_.reset();
    for (auto& weak : permissionTimers_)
        if (auto timer = weak.lock()) timer->invalidate();
}

QColor IntroductionView::accent() const { return toQColor(services_.camera.accent.currentAccentColor()); }

double IntroductionView::glowSeconds() const { return glowStart_ > 0 ? FrameTicker::now() - glowStart_ : 0; }

bool IntroductionView::isCrossFading() const { return fade_ && fade_->isRunning(); }

int IntroductionView::runningPermissionTimers() const {
    int running = 0;
    for (const auto& weak : permissionTimers_)
        if (auto timer = weak.lock(); timer && timer->isValid()) ++running;
    return running;
}

void IntroductionView::advance() {
    ++currentStep_;
    showStep(true);
}

void IntroductionView::goBack() {
    if (currentStep_ == 0) return;
    --currentStep_;
    showStep(true);
}

void IntroductionView::selectOutput(bool usesVirtualCamera) {
    if (usesVirtualCamera == usesVirtualCamera_) return;
    usesVirtualCamera_ = usesVirtualCamera;
    if (shown_.outputCards.size() == 2) {
        shown_.outputCards[0]->setSelected(usesVirtualCamera_);
        shown_.outputCards[1]->setSelected(!usesVirtualCamera_);
    }
    breadcrumbs_->setState(currentStep_, totalSteps(), true);
}

void IntroductionView::applyOutputChoice() {
    appState_.setVirtualCameraEnabled(usesVirtualCamera_);
    advance();
}

void IntroductionView::completeIntroduction() {
    services_.store.setBool(kIntroductionCompleted, true);
    services_.center.post(kIntroductionCompleted);
    if (onComplete_) onComplete_();
}

void IntroductionView::checkPermissionStatus() {
    std::weak_ptr<bool> alive = alive_;
    PermissionManager* permissions = &services_.permissions;
    MainQueue::async([alive, permissions] {
        if (auto living = alive.lock(); living && *living) permissions->checkScreenCapturePermission();
    });
}

void IntroductionView::requestPermission() { services_.permissions.requestScreenCapturePermission(); }

void IntroductionView::startPermissionTimer() {
    checkPermissionStatus();
    std::weak_ptr<bool> alive = alive_;
    auto timer = Timer::scheduled(1.0, true, [this, alive](Timer& timer) {
        const auto living = alive.lock();
        if (!living || !*living || currentStep_ != 1) return timer.invalidate();
        checkPermissionStatus();
    });
    std::erase_if(permissionTimers_, [](const std::weak_ptr<Timer>& weak) { return weak.expired(); });
    permissionTimers_.push_back(timer);
}

void IntroductionView::scheduleRetranslate() {
    if (retranslatePending_) return;
    retranslatePending_ = true;
    std::weak_ptr<bool> alive = alive_;
    // The new language is stored after its observers hear of it: rebuild a turn later.
    MainQueue::async([this, alive] {
        if (auto living = alive.lock(); !living || !*living) return;
        retranslatePending_ = false;
        showStep(false);
    });
}

void IntroductionView::showStep(bool animated) {
    animated = animated && crossFades_;
    breadcrumbs_->setState(currentStep_, totalSteps(), animated);
    fade_.reset();
    QPointer<QWidget> leaving = step_;
    shown_ = {};
    shown_ = buildIntroductionScreen(shownStep(), screenContext());
    QWidget* arriving = shown_.widget;
    arriving->setParent(stepArea_);
    stepLayout_->addWidget(arriving);
    step_ = arriving;
    const bool fades = animated && leaving && isVisible();
    if (fades) fade_ = std::make_unique<StepFade>(stepArea_, leaving, arriving);
    if (leaving) {
        stepLayout_->removeWidget(leaving);
        leaving->hide();
        leaving->deleteLater();
    }
    arriving->show();
    if (shownStep() == IntroductionStep::permission) startPermissionTimer();
}

IntroductionScreenContext IntroductionView::screenContext() {
    return IntroductionScreenContext{
        .accent = [this] { return accent(); },
        .dark = [this] { return DialogStyle::isDark(*this); },
        .glowSeconds = [this] { return glowSeconds(); },
        .usesVirtualCamera = usesVirtualCamera_,
        .screenCaptureGranted = services_.permissions.hasScreenCapturePermission.get(),
        .systemTray = services_.systemTrayAvailable(),
        .room = QSize(kWidth, kHeight - breadcrumbs_->sizeHint().height() - 8),
        .camera = services_.camera,
        .advance = [this] { advance(); },
        .goBack = [this] { goBack(); },
        .requestPermission = [this] { requestPermission(); },
        .selectOutput = [this](bool usesVirtualCamera) { selectOutput(usesVirtualCamera); },
        .applyOutputChoice = [this] { applyOutputChoice(); },
        .complete = [this] { completeIntroduction(); },
    };
}

void IntroductionView::refreshPermission(bool granted) { showScreenCapturePermission(shown_, granted, DialogStyle::isDark(*this)); }

void IntroductionView::renderBackground() {
    const qreal ratio = devicePixelRatioF();
    const QSize pixels(int(std::ceil(width() * ratio)), int(std::ceil(height() * ratio)));
    if (backgroundFrame_.size() != pixels) {
        backgroundFrame_ = QImage(pixels, QImage::Format_ARGB32_Premultiplied);
        backgroundFrame_.setDevicePixelRatio(ratio);
    }
    const bool dark = DialogStyle::isDark(*this);
    background_.render(backgroundFrame_, glowSeconds(), {palette().color(QPalette::Window), accent(), dark});
    ++backgroundFrames_;
}

void IntroductionView::paintEvent(QPaintEvent*) {
    if (backgroundFrame_.isNull() || backgroundFrame_.size() != QSize(int(std::ceil(width() * devicePixelRatioF())),
                                                                       int(std::ceil(height() * devicePixelRatioF()))))
        renderBackground();
    QPainter painter(this);
    painter.drawImage(QPointF(0, 0), backgroundFrame_);
}

void IntroductionView::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    if (glowStart_ == 0) glowStart_ = FrameTicker::now();
    checkPermissionStatus();
    frameTicks_ = FrameTicker::subscribe([this] {
        renderBackground();
        update();
    });
}

void IntroductionView::hideEvent(QHideEvent* event) {
    QWidget::hideEvent(event);
    frameTicks_.cancel();
}

void IntroductionView::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    backgroundFrame_ = QImage();
}

} // namespace orvessa
