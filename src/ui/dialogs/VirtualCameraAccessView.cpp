#include "VirtualCameraAccessView.h"

#include "models/ColorQt.h"
#include "models/Localization.h"
#include "services/appearance/AccentColorManager.h"
#include "services/permissions/HelpPage.h"
#include "services/windows/WindowManager.h"
#include "ui/components/ActivityIndicator.h"
#include "ui/components/AnimatedCheckmark.h"
#include "ui/components/DialogLabel.h"
#include "ui/components/DialogStyle.h"
#include "ui/components/FittedText.h"
#include "ui/components/PulsingSymbolDisc.h"
#include "ui/components/RoundedPanel.h"
#include "ui/components/RoundedPicture.h"
#include "ui/components/StatusBadge.h"
#include "ui/components/SymbolDisc.h"

#include "platform/ui/SymbolPainter.h"

#include <QAbstractButton>
#include <QEvent>
#include <QFontMetricsF>
#include <QHBoxLayout>
#include <QMouseEvent>
#include <QPainter>
#include <QVBoxLayout>

#include <map>

namespace orvessa {
namespace {

using Status = VirtualCameraManager::Status;

QString text(const std::string& key, const std::string& defaultValue) {
    return QString::fromStdString(localizedString(key, defaultValue));
}

// The cards shown now, per manager: the first claims the device checks, the last lets go.
std::map<const VirtualCameraManager*, int>& shownCardCounts() {
    static std::map<const VirtualCameraManager*, int> counts;
    return counts;
}

// A plain button: a gear and a text in blue, no background.
class SettingsLinkButton final : public QAbstractButton {
public:
    explicit SettingsLinkButton(const QString& title) {
        setText(title);
        setFont(DialogStyle::font(13, QFont::Medium));
        setFocusPolicy(Qt::NoFocus);
        setObjectName(QStringLiteral("open_system_settings"));
        setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    }
    QSize sizeHint() const override {
        return QSize(int(std::ceil(kSymbol + kGap + QFontMetricsF(font()).horizontalAdvance(text()))) + 1,
                     int(std::ceil(std::max<qreal>(kSymbol, QFontMetricsF(font()).height()))));
    }
    QSize minimumSizeHint() const override { return QSize(kSymbol + kGap + 8, sizeHint().height()); }
    QFont paintedFont() const { return FittedText::fit(text(), font(), width() - kSymbol - kGap).font; }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const QColor blue = DialogStyle::hex(DialogStyle::kButtonBlue);
        SymbolPainter::draw("gearshape", painter, QRectF(0, (height() - kSymbol) / 2.0, kSymbol, kSymbol), blue, false);
        const FittedText fitted = FittedText::fit(text(), font(), width() - kSymbol - kGap);
        painter.setFont(fitted.font);
        painter.setPen(blue);
        painter.drawText(QRectF(kSymbol + kGap, 0, width() - kSymbol - kGap, height()),
                         Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, fitted.text);
    }

private:
    static constexpr int kSymbol = 13;
    static constexpr int kGap = 4;
};

} // namespace

VirtualCameraAccessView::Services VirtualCameraAccessView::Services::shared() {
    return Services{VirtualCameraManager::shared(), AccentColorManager::shared(), WindowManager::shared(),
                    [](const std::string& section) { openHelpPage(section); }};
}

VirtualCameraAccessView::StatusLook VirtualCameraAccessView::look(const Status& status) {
    using Mark = StatusLook::Mark;
    using Tone = StatusLook::Tone;
    const std::string approval = "virtual_camera_access_approval_required";
    switch (status.kind()) {
    case Status::Kind::unknown:
    case Status::Kind::installing:
        return {Mark::spinner, Tone::orange, approval, "Approval Required", "", "", true};
    case Status::Kind::waitingForApproval:
        return {Mark::warning, Tone::orange, approval, "Approval Required", "", "", true};
    case Status::Kind::active:
        return {Mark::checkmark, Tone::green, "virtual_camera_access_granted", "Access Granted",
                "virtual_camera_access_granted_desc", "The virtual camera is ready to use.", false};
    case Status::Kind::frameServerFailed:
    case Status::Kind::error:
        break;
    }
    // A failure says what went wrong and what to do, and the instructions stay at hand.
    const CameraMessage message = cameraMessage(status.problem().value_or(CameraProblem::activationFailed));
    return {Mark::cross, Tone::red, "virtual_camera_access_failed", "Access Could Not Be Granted", message.key, message.english, true};
}

VirtualCameraAccessView::VirtualCameraAccessView(bool showsHeader, Services services, QWidget* parent)
    : QWidget(parent), services_(std::move(services)) {
    setObjectName(QStringLiteral("virtual_camera_access"));
    auto* root = new QVBoxLayout(this);
    root->setContentsMargins(0, 0, 0, 0);
    root->setSpacing(0);

    auto* top = new QVBoxLayout();
    top->setContentsMargins(0, 30, 0, 40);
    top->setSpacing(20);
    if (showsHeader) {
        AccentColorManager& accent = services_.accent;
        top->addWidget(new PulsingSymbolDisc("camera.badge.ellipsis", 45, [&accent] { return toQColor(accent.currentAccentColor()); }),
                       0, Qt::AlignHCenter);
        auto* title = new DialogLabel(text("virtual_camera_access", "Virtual Camera Access"), 28, QFont::DemiBold,
                                      DialogLabel::Tone::primary, Qt::AlignCenter, true);
        title->setObjectName(QStringLiteral("access_title"));
        top->addWidget(title);
    }
    auto* explanation = new DialogLabel(
        text("virtual_camera_access_description",
             "Orvessa needs your permission to install the camera extension. Approve it when the system prompt appears "
             "— or under System Settings > General > Login Items & Extensions > Orvessa."),
        16, QFont::Normal, DialogLabel::Tone::secondary, Qt::AlignCenter, true);
    explanation->setObjectName(QStringLiteral("access_description"));
    explanation->setContentsMargins(20, 0, 20, 0);
    top->addWidget(explanation);
    root->addLayout(top);

    auto* lower = new QVBoxLayout();
    lower->setContentsMargins(30, 0, 30, 0);
    lower->setSpacing(25);
    auto* card = new RoundedPanel();
    card->setObjectName(QStringLiteral("status_card"));
    auto* cardRow = new QHBoxLayout(card);
    cardRow->setContentsMargins(20, 20, 20, 22);
    cardRow->setSpacing(20);
    statusMark_ = new StatusBadge();
    spinner_ = new ActivityIndicator(ActivityIndicator::Size::large);
    symbol_ = new SymbolDisc(24, "", 24);
    checkmark_ = new AnimatedCheckmark(1.5);
    for (QWidget* mark : {static_cast<QWidget*>(spinner_), static_cast<QWidget*>(symbol_), static_cast<QWidget*>(checkmark_)})
        statusMark_->addMark(mark);
    cardRow->addWidget(statusMark_, 0, Qt::AlignVCenter);
    auto* texts = new QVBoxLayout();
    texts->setSpacing(6);
    statusTitle_ = new DialogLabel(QString(), 20, QFont::DemiBold, DialogLabel::Tone::primary, Qt::AlignLeading, true);
    statusTitle_->setObjectName(QStringLiteral("status_title"));
    statusTitle_->setColorSource([this](bool) { return toneColor(shown_.tone); });
    statusDescription_ = new DialogLabel(QString(), 14, QFont::Normal, DialogLabel::Tone::secondary, Qt::AlignLeading, true);
    statusDescription_->setObjectName(QStringLiteral("status_description"));
    auto* settings = new SettingsLinkButton(text("open_system_settings", "Open System Settings"));
    settingsButton_ = settings;
    QObject::connect(settings, &QAbstractButton::clicked, this, [this] {
        if (services_.openHelp) services_.openHelp(VirtualCameraManager::cameraExtensionsSettingsURL);
    });
    texts->addWidget(statusTitle_);
    texts->addWidget(statusDescription_);
    texts->addSpacing(2 - texts->spacing());
    texts->addWidget(settings, 0, Qt::AlignLeading);
    cardRow->addLayout(texts, 1);
    lower->addWidget(card);

    picture_ = new RoundedPicture(RoundedPicture::resource(QStringLiteral("virtual_camera_intro")),
                                  RoundedPicture::Fit::room, 12, RoundedPicture::Shadow{0.08, 6, {0, 3}}, 640);
    picture_->setObjectName(QStringLiteral("intro_picture"));
    picture_->setCursor(Qt::PointingHandCursor);
    picture_->installEventFilter(this);
    lower->addWidget(picture_, 1);
    auto* caption = new DialogLabel(text("click_to_enlarge", "Click to enlarge"), 12, QFont::Normal,
                                    DialogLabel::Tone::secondary, Qt::AlignCenter, true);
    caption->setObjectName(QStringLiteral("click_to_enlarge"));
    lower->addWidget(caption);
    root->addLayout(lower, 1);

    services_.camera.status.subscribe([this](const Status& status) { apply(status); }).store(cancellables_);
    services_.accent.objectWillChange.sink([this] { update(); }).store(cancellables_);
}

VirtualCameraAccessView::~VirtualCameraAccessView() {
    if (claimsPolling_) {
        // Dropped while shown (its window went with it).
        if (--shownCardCounts()[&services_.camera] == 0)
            services_.camera.stopPolling(VirtualCameraManager::PollingOwner::accessCard);
    }
}

int VirtualCameraAccessView::shownCards(const VirtualCameraManager& camera) {
    const auto it = shownCardCounts().find(&camera);
    return it == shownCardCounts().end() ? 0 : it->second;
}

QLabel* VirtualCameraAccessView::statusTitle() const { return statusTitle_; }

QColor VirtualCameraAccessView::toneColor(StatusLook::Tone tone) const {
    const bool dark = DialogStyle::isDark(*this);
    switch (tone) {
    case StatusLook::Tone::orange: return DialogStyle::named(SystemColor::orange, dark);
    case StatusLook::Tone::green: return DialogStyle::named(SystemColor::green, dark);
    case StatusLook::Tone::red: break;
    }
    return DialogStyle::named(SystemColor::red, dark);
}

void VirtualCameraAccessView::apply(const Status& status) {
    shown_ = look(status);
    using Mark = StatusLook::Mark;
    spinner_->setVisible(shown_.mark == Mark::spinner);
    symbol_->setVisible(shown_.mark == Mark::warning || shown_.mark == Mark::cross);
    symbol_->setSymbol(shown_.mark == Mark::warning ? "exclamationmark.triangle.fill" : "xmark.circle.fill");
    // Shown anew, the mark draws itself again.
    checkmark_->setVisible(shown_.mark == Mark::checkmark);
    statusTitle_->setText(text(shown_.titleKey, shown_.titleDefault));
    statusDescription_->setText(shown_.descriptionKey.empty() ? QString() : text(shown_.descriptionKey, shown_.descriptionDefault));
    statusDescription_->setVisible(!shown_.descriptionKey.empty());
    settingsButton_->setVisible(shown_.offersInstructions);
    applyColors();
}

void VirtualCameraAccessView::applyColors() {
    const QColor color = toneColor(shown_.tone);
    statusMark_->setColor(DialogStyle::faded(color, 0.15));
    symbol_->setColors(Qt::transparent, color);
    spinner_->setColor(DialogStyle::secondaryLabel(DialogStyle::isDark(*this)));
    statusTitle_->refreshColor();
}

void VirtualCameraAccessView::changeEvent(QEvent* event) {
    if (event->type() == QEvent::PaletteChange) applyColors();
    QWidget::changeEvent(event);
}

void VirtualCameraAccessView::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    if (claimsPolling_) return;
    claimsPolling_ = true;
    if (shownCardCounts()[&services_.camera]++ == 0)
        services_.camera.startPolling(VirtualCameraManager::PollingOwner::accessCard);
}

void VirtualCameraAccessView::hideEvent(QHideEvent* event) {
    QWidget::hideEvent(event);
    if (!claimsPolling_) return;
    claimsPolling_ = false;
    // Only the cards' own claim ends: the output choice's polling goes on.
    if (--shownCardCounts()[&services_.camera] == 0)
        services_.camera.stopPolling(VirtualCameraManager::PollingOwner::accessCard);
}

bool VirtualCameraAccessView::eventFilter(QObject* watched, QEvent* event) {
    if (watched == picture_ && event->type() == QEvent::MouseButtonPress &&
        static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton) {
        services_.windows.showIntroImagePreviewPopover(picture_->pictureRect().toAlignedRect(), picture_);
        return true;
    }
    return QWidget::eventFilter(watched, event);
}

} // namespace orvessa
