#include "AboutSettingsTab.h"

#include "SettingsPageParts.h"

#include "models/Localization.h"
#include "models/SupportMail.h"
#include "platform/system/SystemInfo.h"
#include "platform/ui/SymbolPainter.h"
#include "services/appearance/Theme.h"
#include "state/AlertPresenter.h"
#include "ui/components/SettingsColors.h"
#include "ui/components/Typography.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

namespace orvessa {
namespace {

std::optional<std::string> setOrNone(const char* value) {
    return value && *value ? std::optional<std::string>(value) : std::nullopt;
}

} // namespace

SupportRow::SupportRow(const char* symbol, QWidget* parent) : QAbstractButton(parent) {
    setFocusPolicy(Qt::NoFocus);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(12, 12, 12, 12);
    row->setSpacing(12);
    symbol_ = new SymbolView(symbol, 17, this);
    symbol_->setFixedWidth(20);
    row->addWidget(symbol_, 0, Qt::AlignVCenter);
    title_ = plainLabel(this, Typography::font(Typography::body), true);
    row->addWidget(title_, 1);
    arrow_ = new SymbolView("arrow.up.right", 12, this);
    row->addWidget(arrow_, 0, Qt::AlignVCenter);
    for (QWidget* child : {static_cast<QWidget*>(symbol_), static_cast<QWidget*>(title_), static_cast<QWidget*>(arrow_)})
        child->setAttribute(Qt::WA_TransparentForMouseEvents);
}

void SupportRow::setTitle(const QString& title) {
    if (title_->text() != title) title_->setText(title);
}

QString SupportRow::title() const { return title_->text(); }

void SupportRow::setDark(bool dark) {
    dark_ = dark;
    symbol_->setColor(SettingsColors::primaryText(dark));
    setTextColor(title_, SettingsColors::primaryText(dark));
    arrow_->setColor(SettingsColors::secondaryText(dark));
    update();
}

QSize SupportRow::sizeHint() const { return layout()->sizeHint(); }

QSize SupportRow::minimumSizeHint() const { return layout()->minimumSize(); }

void SupportRow::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath card;
    card.addRoundedRect(QRectF(rect()), 8, 8);
    painter.fillPath(card, SettingsColors::card(dark_));
}

std::optional<std::string> AboutSettingsTab::version() { return setOrNone(ORVESSA_VERSION); }
std::optional<std::string> AboutSettingsTab::buildNumber() { return setOrNone(ORVESSA_BUILD_NUMBER); }
std::string AboutSettingsTab::supportAddress() { return ORVESSA_SUPPORT_ADDRESS; }
std::string AboutSettingsTab::projectURL() { return ORVESSA_PROJECT_URL; }

AboutSettingsTab::AboutSettingsTab(AppState& appState, SettingsServices services, QWidget* parent)
    : SettingsPage(parent), appState_(appState), services_(std::move(services)) {
    setObjectName(QStringLiteral("about_tab"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(24, 24, 24, 24);
    column->setSpacing(20);

    auto* info = new QVBoxLayout();
    info->setSpacing(16);
    appInfo_ = plainLabel(this, Typography::font(Typography::headline, QFont::DemiBold), true);
    info->addWidget(appInfo_);
    auto* identity = new QHBoxLayout();
    identity->setSpacing(8);
    auto* icon = new QLabel(this);
    icon->setObjectName(QStringLiteral("app_icon"));
    const qreal ratio = devicePixelRatioF();
    QPixmap pixmap = SymbolPainter::applicationIcon(int(64 * ratio));
    pixmap.setDevicePixelRatio(ratio);
    icon->setPixmap(pixmap);
    icon->setFixedSize(64, 64);
    identity->addWidget(icon);
    auto* names = new QVBoxLayout();
    names->setSpacing(4);
    name_ = plainLabel(this, Typography::font(Typography::title2, QFont::Bold), false);
    name_->setText(QStringLiteral("Orvessa"));
    names->addWidget(name_);
    version_ = plainLabel(this, Typography::font(Typography::subheadline), false);
    version_->setObjectName(QStringLiteral("version"));
    version_->setVisible(version() && buildNumber());
    names->addWidget(version_);
    identity->addLayout(names);
    identity->addStretch(1);
    info->addLayout(identity);
    column->addLayout(info);

    divider_ = new Divider(this);
    column->addWidget(divider_);

    auto* supportBox = new QVBoxLayout();
    supportBox->setSpacing(16);
    support_ = plainLabel(this, Typography::font(Typography::headline, QFont::DemiBold), true);
    supportBox->addWidget(support_);
    auto* list = new QVBoxLayout();
    list->setSpacing(8);
    bugReport_ = addRow("report_bug", "ant.circle", &AboutSettingsTab::reportBug);
    feedback_ = addRow("send_feedback", "envelope", &AboutSettingsTab::sendFeedback);
    review_ = addRow("review_in_store", "star", &AboutSettingsTab::openProjectPage);
    questions_ = addRow("frequently_asked_questions", "questionmark.app", &AboutSettingsTab::openQuestions);
    for (SupportRow* row : rows_) list->addWidget(row);
    supportBox->addLayout(list);
    column->addLayout(supportBox);
    column->addStretch(1);
    refresh();
}

SupportRow* AboutSettingsTab::addRow(const char* name, const char* symbol, void (AboutSettingsTab::*action)()) {
    auto* row = new SupportRow(symbol, this);
    row->setObjectName(QString::fromLatin1(name));
    connect(row, &QAbstractButton::clicked, this, [this, action] { (this->*action)(); });
    rows_.push_back(row);
    return row;
}

void AboutSettingsTab::refresh() {
    const bool dark = services_.theme.isDark();
    appInfo_->setText(localizedText("app_info", "App Info"));
    support_->setText(localizedText("support_feedback", "Support & Feedback"));
    if (version() && buildNumber())
        version_->setText(QString::fromStdString(
            fillPlaceholders(localizedString("Version %@ (%@)", "Version %@ (%@)"), {*version(), *buildNumber()})));
    for (QLabel* heading : {appInfo_, support_, name_}) setTextColor(heading, SettingsColors::heading(dark));
    setTextColor(version_, SettingsColors::secondaryText(dark));
    divider_->setDark(dark);
    bugReport_->setTitle(localizedText("report_bug", "Report Bug"));
    feedback_->setTitle(localizedText("send_feedback", "Send Feedback"));
    review_->setTitle(localizedText("review_in_store", "Review in Store"));
    questions_->setTitle(localizedText("frequently_asked_questions", "Frequently Asked Questions"));
    for (SupportRow* row : rows_) row->setDark(dark);
}

void AboutSettingsTab::open(const std::string& url, const std::string& shownAddress, AddressKind kind) {
    if (services_.openURL) services_.openURL(url);
    else openAddress(url, shownAddress, kind);
}

// The version and the machine are read anew for each mail.
void AboutSettingsTab::reportBug() {
    open(SupportMail::bugReportURL(supportAddress(), {version(), buildNumber(), SystemInfo::operatingSystemVersion(),
                                                      SystemInfo::hardwareModel()}),
         supportAddress(), AddressKind::mail);
}

void AboutSettingsTab::sendFeedback() {
    open(SupportMail::feedbackURL(supportAddress(), {version(), buildNumber(), {}, {}}), supportAddress(), AddressKind::mail);
}

void AboutSettingsTab::openProjectPage() { open(projectURL(), projectURL(), AddressKind::web); }

void AboutSettingsTab::openQuestions() {
    if (services_.alerts) services_.alerts->openHelpPage(kQuestionsSection);
}

} // namespace orvessa
