#include "LanguageSettingsTab.h"

#include "SettingsPageParts.h"

#include "models/ColorQt.h"
#include "services/appearance/AccentColorManager.h"
#include "services/appearance/Theme.h"
#include "state/AppState.h"
#include "ui/components/SettingsColors.h"
#include "ui/components/Typography.h"

#include <QFontDatabase>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

namespace orvessa {
namespace {

constexpr const char* kEmojiFamily = "Noto Color Emoji";

// The two letters of a flag's regional indicator symbols ("US" for 🇺🇸).
QString flagLetters(const QString& flag) {
    QString letters;
    for (char32_t point : flag.toUcs4())
        if (point >= 0x1F1E6 && point <= 0x1F1FF) letters += QChar(char16_t(u'A' + (point - 0x1F1E6)));
    return letters;
}

} // namespace

bool LanguageSettingsTab::hasFlagFont() {
    static const bool has = QFontDatabase::families().contains(QString::fromLatin1(kEmojiFamily));
    return has;
}

LanguageOptionView::LanguageOptionView(SupportedLanguage language, QWidget* parent)
    : QAbstractButton(parent), language_(language) {
    setObjectName(QStringLiteral("language_") + QString::fromLatin1(rawValue(language).data()));
    setFocusPolicy(Qt::NoFocus);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(12, 12, 12, 12);
    row->setSpacing(12);
    flag_ = new QLabel(this);
    flag_->setTextFormat(Qt::PlainText);
    QFont flagFont = Typography::font(20);
    if (LanguageSettingsTab::hasFlagFont()) flagFont.setFamilies({QString::fromLatin1(kEmojiFamily)});
    else flagFont = Typography::font(15, QFont::DemiBold);
    flag_->setFont(flagFont);
    flag_->setText(flagText());
    row->addWidget(flag_, 0, Qt::AlignVCenter);
    auto* names = new QVBoxLayout();
    names->setSpacing(2);
    name_ = plainLabel(this, Typography::font(14, QFont::Medium), false);
    name_->setText(QString::fromStdString(std::string(displayName(language))));
    code_ = plainLabel(this, Typography::font(Typography::subheadline), false);
    code_->setText(QString::fromLatin1(rawValue(language).data()).toUpper());
    names->addWidget(name_);
    names->addWidget(code_);
    row->addLayout(names);
    row->addStretch(1);
    check_ = new SymbolView("checkmark.circle.fill", 16, this);
    row->addWidget(check_, 0, Qt::AlignVCenter);
    // The labels let the clicks through to the row.
    for (QWidget* child : {static_cast<QWidget*>(flag_), static_cast<QWidget*>(name_), static_cast<QWidget*>(code_),
                           static_cast<QWidget*>(check_)})
        child->setAttribute(Qt::WA_TransparentForMouseEvents);
}

QString LanguageOptionView::flagText() const {
    const QString flag = QString::fromStdString(orvessa::flag(language_));
    return LanguageSettingsTab::hasFlagFont() ? flag : flagLetters(flag);
}

QSize LanguageOptionView::sizeHint() const { return layout()->sizeHint(); }

QSize LanguageOptionView::minimumSizeHint() const { return layout()->minimumSize(); }

void LanguageOptionView::setLook(bool selected, bool dark, const QColor& accent) {
    selected_ = selected;
    dark_ = dark;
    accent_ = accent;
    setTextColor(name_, dark ? QColor(Qt::white) : SettingsColors::primaryText(false));
    setTextColor(code_, SettingsColors::secondaryText(dark));
    setTextColor(flag_, SettingsColors::primaryText(dark));
    check_->setColor(accent);
    check_->setVisible(selected);
    update();
}

void LanguageOptionView::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath card;
    card.addRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 8, 8);
    QColor fill = SettingsColors::card(dark_);
    if (selected_) {
        fill = accent_;
        fill.setAlphaF(dark_ ? 0.2 : 0.1);
    }
    painter.fillPath(card, fill);
    if (selected_) painter.strokePath(card, QPen(accent_, 1));
}

LanguageSettingsTab::LanguageSettingsTab(AppState& appState, SettingsServices services, QWidget* parent)
    : SettingsPage(parent), appState_(appState), services_(std::move(services)) {
    setObjectName(QStringLiteral("language_tab"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(24, 24, 24, 24);
    column->setSpacing(20);
    auto* header = new QVBoxLayout();
    header->setSpacing(12);
    title_ = plainLabel(this, Typography::font(Typography::headline, QFont::DemiBold), true);
    description_ = plainLabel(this, Typography::font(12), true);
    header->addWidget(title_);
    header->addWidget(description_);
    column->addLayout(header);
    auto* list = new QVBoxLayout();
    list->setSpacing(8);
    for (SupportedLanguage language : allCases<SupportedLanguage>()) {
        auto* row = new LanguageOptionView(language, this);
        connect(row, &QAbstractButton::clicked, this, [this, language] { selectLanguage(language); });
        list->addWidget(row);
        rows_.push_back(row);
    }
    column->addLayout(list);
    column->addStretch(1);
    refresh();
}

void LanguageSettingsTab::selectLanguage(SupportedLanguage language) {
    services_.localization.setCurrentLanguage(language);
    appState_.selectedLanguage = std::string(rawValue(language));
    appState_.saveSettings();
}

void LanguageSettingsTab::refresh() {
    const bool dark = services_.theme.isDark();
    title_->setText(localizedText("select_language", "Select Language"));
    description_->setText(localizedText("language_description",
                                        "Choose your preferred language for the app interface. Changes will take effect "
                                        "immediately."));
    setTextColor(title_, SettingsColors::heading(dark));
    setTextColor(description_, SettingsColors::secondaryText(dark));
    const QColor accent = toQColor(services_.accentColors.currentAccentColor());
    const SupportedLanguage current = services_.localization.currentLanguage();
    for (LanguageOptionView* row : rows_) row->setLook(row->language() == current, dark, accent);
}

} // namespace orvessa
