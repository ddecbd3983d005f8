// The popup's foot: start and stop with the session clock and the sharing hint, or the card that asks
// for screen capture permission.
#include "MenuBarViewParts.h"
#include "MenuBarViewSections.h"

#include "models/LocalizedText.h"

#include "controllers/SessionActions.h"
#include "platform/ui/SymbolPainter.h"
#include "services/permissions/PermissionManager.h"
#include "services/session/SessionTimer.h"
#include "state/AppState.h"
#include "ui/components/PaintedButton.h"
#include "ui/components/Transition.h"
#include "ui/components/Typography.h"
#include "ui/components/WrappingLabel.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QVBoxLayout>

namespace orvessa {

QWidget* MenuBarView::buildControls() {
    auto* block = new QWidget(content_);
    auto* box = new QVBoxLayout(block);
    box->setContentsMargins(0, 0, 0, 0);

    permissionCard_ = new QWidget(block);
    permissionCard_->setObjectName(QStringLiteral("permission_card"));
    auto* card = new QVBoxLayout(permissionCard_);
    card->setContentsMargins(12, 12, 12, 12);
    card->setSpacing(10);
    auto* titleRow = new QHBoxLayout();
    auto* warning = new QLabel(permissionCard_);
    QPixmap pixmap(QSize(16, 16) * devicePixelRatioF());
    pixmap.setDevicePixelRatio(devicePixelRatioF());
    pixmap.fill(Qt::transparent);
    {
        QPainter painter(&pixmap);
        SymbolPainter::draw("exclamationmark.triangle.fill", painter, QRectF(0, 0, 16, 16), menubar::red(), false);
    }
    warning->setPixmap(pixmap);
    titleRow->addWidget(warning);
    permissionTitle_ = new WrappingLabel(permissionCard_);
    permissionTitle_->setFont(Typography::font(Typography::headline, QFont::DemiBold));
    QPalette redText = permissionTitle_->palette();
    redText.setColor(QPalette::WindowText, menubar::red());
    permissionTitle_->setPalette(redText);
    titleRow->addWidget(permissionTitle_, 1);
    card->addLayout(titleRow);
    permissionText_ = new WrappingLabel(permissionCard_);
    permissionText_->setFont(Typography::font(Typography::subheadline));
    card->addWidget(permissionText_);
    continueButton_ = new PaintedButton(permissionCard_);
    continueButton_->setObjectName(QStringLiteral("continue"));
    PaintedButton::Colors danger;
    danger.background = danger.hoverBackground = menubar::red();
    danger.text = Qt::white;
    continueButton_->setColors(danger);
    continueButton_->setCornerRadius(8);
    continueButton_->setHorizontalPadding(16);
    continueButton_->setMinimumContentHeight(34);
    connect(continueButton_, &QAbstractButton::clicked, this, [this] { services_.actions.requestScreenCapturePermission(); });
    card->addWidget(continueButton_);
    box->addWidget(permissionCard_);

    controls_ = new QWidget(block);
    controls_->setObjectName(QStringLiteral("controls"));
    auto* controls = new QVBoxLayout(controls_);
    controls->setContentsMargins(0, 0, 0, 0);
    controls->setSpacing(4);
    startStop_ = new PaintedButton(controls_);
    startStop_->setObjectName(QStringLiteral("start_stop"));
    startStop_->setCornerRadius(8);
    startStop_->setHorizontalPadding(16);
    startStop_->setMinimumContentHeight(40);
    startStop_->setHoverScale(1.005);
    connect(startStop_, &QAbstractButton::clicked, this, [this] {
        if (appState_.isMirroring.get()) services_.actions.stopCapture();
        else services_.actions.startCapture();
    });
    controls->addWidget(startStop_, 0, Qt::AlignHCenter);
    clock_ = new QLabel(controls_);
    clock_->setObjectName(QStringLiteral("session_clock"));
    clock_->setTextFormat(Qt::PlainText);
    clock_->setAlignment(Qt::AlignCenter);
    clock_->setFont(Typography::monospaced(14, QFont::Medium));
    clock_->setMinimumHeight(30);
    controls->addWidget(clock_);
    shareHint_ = new WrappingLabel(controls_);
    shareHint_->setObjectName(QStringLiteral("share_hint"));
    shareHint_->setAlignment(Qt::AlignCenter);
    shareHint_->setFont(Typography::font(Typography::caption));
    shareHint_->setMinimumHeight(30);
    controls->addWidget(shareHint_);
    box->addWidget(controls_);
    return block;
}

void MenuBarView::refreshControls(const QColor& accent) {
    AppState& s = appState_;
    const QColor secondary = palette().color(QPalette::PlaceholderText);
    const bool permitted = services_.permissions.hasScreenCapturePermission.get();
    Transition::setVisible(permissionCard_, !permitted, menubar::kSessionMilliseconds);
    Transition::setVisible(controls_, permitted, menubar::kSessionMilliseconds);
    permissionTitle_->setText(localizedText("screen_capture_permission_needed", "Screen Capture Permission Needed"));
    permissionText_->setText(
        localizedText("screen_capture_permission_description", "This app requires screen capture permission to function."));
    QPalette secondaryText = permissionText_->palette();
    secondaryText.setColor(QPalette::WindowText, secondary);
    permissionText_->setPalette(secondaryText);
    continueButton_->setLabel(localizedText("continue", "Continue"));
    const bool mirroring = s.isMirroring.get();
    if (shownMirroring_ && *shownMirroring_ != mirroring) startStop_->crossFade(menubar::kSessionMilliseconds);
    shownMirroring_ = mirroring;
    startStop_->setLabel(mirroring ? localizedText("stop_screen_mirror", "Stop Screen Mirror")
                                   : localizedText("start_screen_mirror", "Start Screen Mirror"));
    // Stop keeps white on its fixed red; Start reads on whatever accent the user chose.
    PaintedButton::Colors startColors = PaintedButton::Colors::filled(mirroring ? menubar::red() : accent);
    if (mirroring) startColors.text = Qt::white;
    startStop_->setColors(startColors);
    startStop_->setMaximumWidth(content_->width() > 0 ? content_->width() - 20 : kWidth - 20);
    Transition::setVisible(clock_, mirroring, menubar::kSessionMilliseconds);
    if (auto timer = s.sessionTimer.get()) clock_->setText(QString::fromStdString(timer->elapsedTime.get()));
    Transition::setVisible(shareHint_, !mirroring, menubar::kSessionMilliseconds);
    // The hint names the window to share by its current title.
    QString hint = localizedText("share_window_description",
                        "The window \"Orvessa\" can be shared in Teams, Zoom, or other conferencing apps.");
    hint.replace(QStringLiteral("Orvessa"), QString::fromStdString(s.previewWindowTitle.get()));
    shareHint_->setText(hint);
    QPalette hintPalette = shareHint_->palette();
    hintPalette.setColor(QPalette::WindowText, secondary);
    shareHint_->setPalette(hintPalette);
}

} // namespace orvessa
