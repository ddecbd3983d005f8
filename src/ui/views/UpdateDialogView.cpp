#include "UpdateDialogView.h"

#include "models/LocalizedText.h"

#include "models/ColorQt.h"
#include "models/Localization.h"
#include "models/SystemColors.h"
#include "platform/foundation/Scheduler.h"
#include "platform/ui/SymbolPainter.h"
#include "services/appearance/Theme.h"
#include "services/updates/AutoUpdateManager.h"
#include "ui/components/ActivityIndicator.h"
#include "ui/components/PaintedButton.h"
#include "ui/components/Typography.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QLocale>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

namespace orvessa {
namespace {

using Kind = UpdateState::Kind;


// A size as "about" it: rounded up to a tenth of its unit below ten units, else to whole units,
// written the language's way ("1,3 MB", "120 МБ").
QString approximateSize(std::uint64_t bytes, SupportedLanguage language) {
    std::uint64_t unit = 1;
    while (unit < 1'000'000'000'000 && bytes >= unit * 1000) unit *= 1000;
    const int decimals = unit > 1 && bytes < unit * 10 ? 1 : 0;
    const std::uint64_t step = decimals ? unit / 10 : unit;
    const std::uint64_t rounded = (bytes + step - 1) / step * step;
    return QLocale(QString::fromLatin1(rawValue(language))).formattedDataSize(qint64(rounded), decimals, QLocale::DataSizeSIFormat);
}

// Why a check or an update failed, as the user is told it; empty for no reason.
QString reasonText(const UpdateState& state, SupportedLanguage language) {
    using Reason = UpdateState::Reason;
    switch (state.reason) {
    case Reason::none: break;
    case Reason::noUpdateSite: return localizedText("update_no_site", "This build has no update site, so it cannot check for updates.");
    case Reason::siteUnreachable: return localizedText("update_site_unreachable", "The update site could not be reached.");
    case Reason::unreadableAnswer: return localizedText("update_answer_unreadable", "The update site's answer could not be read.");
    case Reason::damagedDownload: return localizedText("update_download_damaged", "The download was damaged.");
    case Reason::notSigned: return localizedText("update_not_signed", "The release is not signed by the publisher.");
    case Reason::unusableRelease: return localizedText("update_release_unusable", "The release could not be installed.");
    case Reason::notEnoughSpace:
        if (!state.roomNeeded) return localizedText("update_not_enough_space", "There is not enough disk space to install the update.");
        return QString::fromStdString(
            fillPlaceholders(localizedString("update_not_enough_space_needs",
                                             "There is not enough disk space to install the update. It needs about %@ of free space."),
                             {approximateSize(state.roomNeeded, language).toStdString()}));
    case Reason::anotherInstall:
        return localizedText("update_another_install", "Another installation of Orvessa is running. Try again when it has finished.");
    }
    return {};
}

void invalidateNested(QLayout* layout) {
    for (int i = 0; i < layout->count(); ++i)
        if (QLayout* nested = layout->itemAt(i)->layout()) invalidateNested(nested);
    layout->invalidate();
}

void setTextColor(QWidget* widget, const QColor& color) {
    QPalette palette = widget->palette();
    palette.setColor(QPalette::WindowText, color);
    widget->setPalette(palette);
}

} // namespace

// The state's symbol at the title-2 size, in a 24-point square.
class UpdateDialogView::StatusIcon final : public QWidget {
public:
    explicit StatusIcon(QWidget* parent) : QWidget(parent) { setFixedSize(24, 24); }
    void show(const std::string& symbol, const QColor& color) {
        symbol_ = symbol;
        color_ = color;
        update();
    }
    const std::string& symbol() const { return symbol_; }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const qreal side = Typography::title2 + 3;
        SymbolPainter::draw(symbol_, painter, QRectF((width() - side) / 2, (height() - side) / 2, side, side), color_, false);
    }

private:
    std::string symbol_;
    QColor color_;
};

UpdateDialogView::UpdateDialogView(Services services, QWidget* parent) : QWidget(parent), services_(services) {
    setObjectName(QStringLiteral("update_dialog"));
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    auto* card = new QVBoxLayout(this);
    // The card's padding, and 2 more below it.
    card->setContentsMargins(kPadding, kPadding, kPadding, kPadding + 2);
    card->setSpacing(10);

    auto* header = new QHBoxLayout();
    header->setSpacing(8);
    icon_ = new StatusIcon(this);
    icon_->setObjectName(QStringLiteral("update_icon"));
    header->addWidget(icon_, 0, Qt::AlignVCenter);
    spinnerFrame_ = new QWidget(this);
    spinnerFrame_->setObjectName(QStringLiteral("update_spinner"));
    spinnerFrame_->setFixedSize(24, 24);
    spinner_ = new ActivityIndicator(ActivityIndicator::Size::small, spinnerFrame_);
    spinner_->move((24 - spinner_->sizeHint().width()) / 2, (24 - spinner_->sizeHint().height()) / 2);
    header->addWidget(spinnerFrame_, 0, Qt::AlignVCenter);

    auto* texts = new QVBoxLayout();
    texts->setSpacing(2);
    title_ = new QLabel(this);
    title_->setObjectName(QStringLiteral("update_title"));
    message_ = new QLabel(this);
    message_->setObjectName(QStringLiteral("update_message"));
    for (QLabel* label : {title_, message_}) {
        // Versions and error texts come from outside: never read as markup.
        label->setTextFormat(Qt::PlainText);
        label->setWordWrap(true);
        label->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
        texts->addWidget(label);
    }
    title_->setFont(Typography::font(Typography::subheadline));
    message_->setFont(Typography::font(Typography::caption));
    header->addLayout(texts, 1);

    close_ = new PaintedButton(this);
    close_->setObjectName(QStringLiteral("update_close"));
    close_->setFixedSize(20, 20);
    close_->setMinimumContentHeight(20);
    close_->setHoverScale(1.0);
    close_->setSymbol("xmark.circle.fill", Typography::title3);
    header->addWidget(close_, 0, Qt::AlignVCenter);
    card->addLayout(header);

    action_ = new PaintedButton(this);
    action_->setObjectName(QStringLiteral("update_action"));
    action_->setFont(Typography::font(13, QFont::Medium));
    action_->setCornerRadius(8);
    action_->setHorizontalPadding(8);
    action_->setMinimumContentHeight(QFontMetrics(action_->font()).height() + 16);
    action_->setHoverScale(1.0);
    action_->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    card->addWidget(action_);

    connect(close_, &QAbstractButton::clicked, this, [this] { services_.updateManager.dismissUpdateDialog(); });
    connect(action_, &QAbstractButton::clicked, this, [this] { act(); });

    services_.updateManager.objectWillChange.sink([this] { scheduleRefresh(); }).store(cancellables_);
    services_.localization.objectWillChange.sink([this] { scheduleRefresh(); }).store(cancellables_);
    services_.theme.onChange([this] { refresh(); }).store(cancellables_);
    refresh();
}

UpdateDialogView::~UpdateDialogView() { *alive_ = false; }

void UpdateDialogView::scheduleRefresh() {
    if (refreshPending_) return;
    refreshPending_ = true;
    // Published values are stored after their subscribers hear of them: read them one turn later.
    MainQueue::async([this, alive = std::weak_ptr<bool>(alive_)] {
        if (auto living = alive.lock(); living && *living) refresh();
    });
}

QColor UpdateDialogView::color(int systemColor) const {
    return toQColor(services_.theme.color(static_cast<SystemColor>(systemColor)));
}

QColor UpdateDialogView::secondaryColor() const { return palette().color(QPalette::PlaceholderText); }

QColor UpdateDialogView::dialogBorderColor() const {
    switch (services_.updateManager.updateState.get().kind) {
    case Kind::error: return color(int(SystemColor::red));
    case Kind::failedAfterRetry: return color(int(SystemColor::orange));
    default: return color(int(SystemColor::blue));
    }
}

QColor UpdateDialogView::dialogBackgroundColor() const {
    QColor fill = dialogBorderColor();
    fill.setAlphaF(0.08f);
    return fill;
}

void UpdateDialogView::refresh() {
    refreshPending_ = false;
    const UpdateState& state = services_.updateManager.updateState.get();
    const QColor primary = palette().color(QPalette::WindowText);

    const bool spinning = state.is(Kind::downloading) || state.is(Kind::installing);
    spinnerFrame_->setVisible(spinning);
    icon_->setVisible(!spinning);
    if (state.is(Kind::error)) icon_->show("exclamationmark.triangle.fill", color(int(SystemColor::red)));
    else if (state.is(Kind::noUpdateAvailable)) icon_->show("checkmark.circle.fill", color(int(SystemColor::green)));
    else icon_->show("info.circle.fill", color(int(SystemColor::blue)));
    spinner_->setColor(secondaryColor());

    QString title;
    QString message;
    QColor titleColor = primary;
    switch (state.kind) {
    case Kind::updateAvailable:
        title = localizedText("new_version_available", "A new version is available") + QStringLiteral(": ") +
                QString::fromStdString(state.version());
        break;
    case Kind::noUpdateAvailable: title = localizedText("no_updates_available", "You're up to date"); break;
    case Kind::downloading: title = localizedText("downloading_update", "Downloading update..."); break;
    case Kind::installing: title = localizedText("installing_update", "Installing update..."); break;
    case Kind::error:
        title = localizedText("update_error", "Update Error");
        titleColor = color(int(SystemColor::red));
        // The reason in the user's language where there is one; the manager's own messages are
        // English.
        message = reasonText(state, services_.localization.currentLanguage());
        if (message.isEmpty()) message = QString::fromStdString(state.message());
        break;
    case Kind::failedAfterRetry:
        title = localizedText("update_error", "Update Error");
        titleColor = color(int(SystemColor::red));
        message = reasonText(state, services_.localization.currentLanguage());
        if (message.isEmpty()) message = localizedText("download_failed", "Failed to download update. Please download manually.");
        break;
    case Kind::idle:
    case Kind::checking:
    case Kind::readyToInstall: break;
    }
    // Never empty: a label without text has no height for a width, and the popup's list asks the
    // card for one (a blank line is lower than the icon beside it).
    title_->setText(title.isEmpty() ? QStringLiteral(" ") : title);
    setTextColor(title_, titleColor);
    message_->setText(message);
    message_->setVisible(!message.isEmpty());
    setTextColor(message_, secondaryColor());

    const bool closable = state.is(Kind::updateAvailable) || state.is(Kind::noUpdateAvailable) || state.is(Kind::error) ||
                          state.is(Kind::failedAfterRetry);
    close_->setVisible(closable);
    PaintedButton::Colors clear;
    clear.background = clear.hoverBackground = Qt::transparent;
    clear.text = secondaryColor();
    close_->setColors(clear);
    close_->setPlainToolTip(localizedText("hide_message", "Hide this message"));

    QString label;
    QColor fill;
    switch (state.kind) {
    case Kind::updateAvailable:
        label = localizedText("update_now", "Update Now");
        fill = color(int(SystemColor::blue));
        break;
    case Kind::downloading:
        label = localizedText("cancel", "Cancel");
        fill = color(int(SystemColor::gray));
        break;
    case Kind::error:
        label = localizedText("retry", "Retry");
        fill = color(int(SystemColor::blue));
        break;
    case Kind::failedAfterRetry:
        label = localizedText("download_manually", "Download Manually");
        fill = color(int(SystemColor::orange));
        break;
    default: break;
    }
    action_->setVisible(!label.isEmpty());
    action_->setLabel(label);
    PaintedButton::Colors filled;
    filled.background = filled.hoverBackground = fill;
    filled.text = Qt::white;
    action_->setColors(filled);
    // A host may ask for the new height before this layout has run: the nested layouts' heights
    // for a width would still be those of the old texts.
    invalidateNested(layout());
    updateGeometry();
    update();
}

void UpdateDialogView::act() {
    AutoUpdateManager& manager = services_.updateManager;
    const UpdateState state = manager.updateState.get();
    switch (state.kind) {
    case Kind::updateAvailable: manager.downloadAndInstallUpdate(); break;
    case Kind::downloading: manager.cancelDownload(); break;
    // A retry stays with the host that showed the failure: the settings window's for a check
    // started there. After a full disk it installs the kept download again.
    case Kind::error:
        if (state.reason == UpdateState::Reason::notEnoughSpace) manager.downloadAndInstallUpdate();
        else manager.checkForUpdates(false, false, manager.isManualCheck);
        break;
    case Kind::failedAfterRetry: manager.openDownloadPage(state.downloadURL()); break;
    default: break;
    }
}

int UpdateDialogView::heightForWidth(int width) const { return layout()->totalHeightForWidth(width); }

QSize UpdateDialogView::sizeHint() const {
    const int width = QWidget::width() > 0 ? QWidget::width() : layout()->totalSizeHint().width();
    return QSize(layout()->totalSizeHint().width(), heightForWidth(width));
}

QSize UpdateDialogView::minimumSizeHint() const { return QSize(0, 0); }

// The texts take the application's palette, which reaches this widget after the theme's change.
void UpdateDialogView::changeEvent(QEvent* event) {
    QWidget::changeEvent(event);
    if (event->type() == QEvent::PaletteChange) scheduleRefresh();
}

void UpdateDialogView::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const qreal inset = kBorderWidth / 2;
    const QRectF card = QRectF(rect()).adjusted(inset, inset, -inset, -inset - 2);
    QPainterPath path;
    path.addRoundedRect(card, kCornerRadius, kCornerRadius);
    painter.fillPath(path, dialogBackgroundColor());
    painter.setPen(QPen(dialogBorderColor(), kBorderWidth));
    painter.drawPath(path);
}

} // namespace orvessa
