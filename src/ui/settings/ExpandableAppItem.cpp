#include "ExpandableAppItem.h"

#include "models/LocalizedText.h"

#include "models/ColorQt.h"
#include "models/Localization.h"
#include "platform/ui/IconCache.h"
#include "ui/components/ActivityIndicator.h"
#include "ui/components/ElidedLabel.h"
#include "ui/components/PaintedButton.h"
#include "ui/components/SettingsColors.h"
#include "ui/components/RoundedField.h"
#include "ui/components/SwitchButton.h"
#include "SettingsPageParts.h"
#include "ui/components/Typography.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

namespace orvessa {
namespace {


QColor withAlpha(QColor color, qreal alpha) {
    color.setAlphaF(float(alpha));
    return color;
}


QLabel* wrappingLabel(QWidget* parent, const QFont& font) {
    auto* label = new QLabel(parent);
    label->setTextFormat(Qt::PlainText);
    label->setFont(font);
    label->setWordWrap(true);
    QSizePolicy wrapping(QSizePolicy::Expanding, QSizePolicy::Preferred);
    wrapping.setHeightForWidth(true);
    label->setSizePolicy(wrapping);
    return label;
}

QFont italic(QFont font) {
    font.setItalic(true);
    return font;
}

// The application's icon, 20 x 20, at the given opacity.
class IconView final : public QWidget {
public:
    explicit IconView(QWidget* parent) : QWidget(parent) { setFixedSize(20, 20); }
    void set(const QIcon& icon, qreal opacity) {
        icon_ = icon;
        opacity_ = opacity;
        update();
    }
    qreal opacity() const { return opacity_; }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setOpacity(opacity_);
        icon_.paint(&painter, rect());
    }

private:
    QIcon icon_;
    qreal opacity_ = 1.0;
};

// The add-rule field: a plain field on a rounded background, 22 high.
class RuleField final : public RoundedField {
public:
    explicit RuleField(QWidget* parent) : RoundedField(parent) {
        setObjectName(QStringLiteral("rule_field"));
        setFixedHeight(22);
        setTextMargins(10, 0, 10, 0);
        setFont(Typography::font(11));
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        setMinimumWidth(60);
    }
};

// A transparent button of one grey or white symbol.
PaintedButton* symbolButton(const char* name, qreal size, int side, QWidget* parent) {
    auto* button = new PaintedButton(parent);
    button->setSymbol(name, size);
    button->setHoverScale(1.0);
    button->setHorizontalPadding(0);
    button->setMinimumContentHeight(side);
    button->setFixedSize(side, side);
    return button;
}

void setSymbolColor(PaintedButton* button, const QColor& color) {
    PaintedButton::Colors colors;
    colors.background = colors.hoverBackground = Qt::transparent;
    colors.text = colors.disabledText = color;
    button->setColors(colors);
}

} // namespace

// A rounded rectangle of one colour behind its children.
class ExpandableAppItem::Panel final : public QWidget {
public:
    Panel(qreal radius, QWidget* parent) : QWidget(parent), radius_(radius) {}
    void setColor(const QColor& color) {
        if (color == color_) return;
        color_ = color;
        update();
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        QPainterPath shape;
        shape.addRoundedRect(QRectF(rect()), radius_, radius_);
        painter.fillPath(shape, color_);
    }

private:
    qreal radius_;
    QColor color_ = Qt::transparent;
};

// The header row: a click anywhere on it but its two buttons opens or closes the editor.
class ExpandableAppItem::Header final : public QWidget {
public:
    explicit Header(QWidget* parent) : QWidget(parent) { setObjectName(QStringLiteral("entry_header")); }
    void setColor(const QColor& color) {
        color_ = color;
        update();
    }
    std::function<void()> onClick;

protected:
    void paintEvent(QPaintEvent*) override { QPainter(this).fillRect(rect(), color_); }
    void mousePressEvent(QMouseEvent* event) override { event->setAccepted(event->button() == Qt::LeftButton); }
    void mouseReleaseEvent(QMouseEvent* event) override {
        if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()) && onClick) onClick();
    }

private:
    QColor color_;
};

const AppListDesign& AppListDesign::of(AppListKind kind) {
    static const AppListDesign blurred{AppListKind::blurred,
                                       "select_apps_to_blur",
                                       "Select Apps to Blur",
                                       "blur_specific_windows",
                                       "Blur Specific Windows/Tabs",
                                       "blur_specific_windows_description",
                                       "blur_specific_windows_examples",
                                       "Examples: \"WhatsApp\", \"Gmail\", \"ChatGPT\"",
                                       "add_tab_filter_placeholder",
                                       "sparkles"};
    static const AppListDesign excluded{AppListKind::excluded,
                                        "select_apps_to_exclude",
                                        "Select Apps to Exclude",
                                        "exclude_specific_windows",
                                        "Exclude Specific Windows/Tabs",
                                        "exclude_specific_windows_description",
                                        "exclude_specific_windows_examples",
                                        "Examples: \"Private\", \"Confidential\", \"Secret\"",
                                        "add_title_filter_placeholder",
                                        "eye.slash"};
    return kind == AppListKind::blurred ? blurred : excluded;
}

ExpandableAppItem::ExpandableAppItem(const AppListDesign& design, AppSelection& selection, std::string bundleID,
                                     Actions actions, IconCache& icons, QWidget* parent)
    : QWidget(parent), design_(design), selection_(selection), bundleID_(std::move(bundleID)),
      actions_(std::move(actions)), icons_(icons) {
    setObjectName(QStringLiteral("app_entry"));
    build();
}

ExpandableAppItem::~ExpandableAppItem() = default;

ExpandableExcludedAppItem::ExpandableExcludedAppItem(AppSelection& selection, std::string bundleID, Actions actions,
                                                     IconCache& icons, QWidget* parent)
    : ExpandableAppItem(AppListDesign::of(AppListKind::excluded), selection, std::move(bundleID), std::move(actions), icons,
                        parent) {}

void ExpandableAppItem::build() {
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    header_ = new Header(this);
    header_->onClick = [this] {
        if (actions_.onToggleExpand) actions_.onToggleExpand();
    };
    auto* row = new QHBoxLayout(header_);
    row->setContentsMargins(8, 8, 8, 8);
    row->setSpacing(8);

    switchFrame_ = new QWidget(header_);
    switchFrame_->setFixedSize(40, 22);
    switch_ = new SwitchButton(switchFrame_);
    switch_->setObjectName(QStringLiteral("entry_switch"));
    switch_->move(2, 0);
    switch_->onToggle = [this](bool) {
        selection_.toggleEnabled(bundleID_);
        updateHeader();
        updateRules();
    };
    row->addWidget(switchFrame_);

    auto* chevron = new SymbolView("chevron.right", 12, header_);
    chevron->setBold(true);
    chevron->setFixedWidth(16);
    chevron_ = chevron;
    row->addWidget(chevron_);

    icon_ = new IconView(header_);
    icon_->setObjectName(QStringLiteral("entry_icon"));
    row->addWidget(icon_);
    spinner_ = new ActivityIndicator(ActivityIndicator::Size::small, header_);
    spinner_->setObjectName(QStringLiteral("entry_spinner"));
    spinner_->setFixedSize(20, 20);
    row->addWidget(spinner_);

    name_ = new ElidedLabel(header_);
    name_->setObjectName(QStringLiteral("entry_name"));
    name_->setFont(Typography::font(12));
    row->addWidget(name_, 1);

    remove_ = symbolButton("xmark.circle.fill", 14, 16, header_);
    remove_->setObjectName(QStringLiteral("entry_remove"));
    connect(remove_, &QAbstractButton::clicked, this, [this] {
        if (actions_.onRemoveApp) actions_.onRemoveApp(); // may delete this entry
    });
    row->addWidget(remove_);
    column->addWidget(header_);

    buildEditor();
    column->addWidget(editor_);
    editor_->hide();
}

void ExpandableAppItem::buildEditor() {
    editor_ = new Panel(0, this);
    editor_->setObjectName(QStringLiteral("rule_editor"));
    auto* box = new QVBoxLayout(editor_);
    box->setContentsMargins(12, 8, 12, 8);
    box->setSpacing(12);

    heading_ = wrappingLabel(editor_, Typography::font(12, QFont::DemiBold));
    heading_->setObjectName(QStringLiteral("rule_heading"));
    box->addWidget(heading_);

    helpBox_ = new Panel(6, editor_);
    helpBox_->setObjectName(QStringLiteral("rule_help"));
    auto* help = new QVBoxLayout(helpBox_);
    help->setContentsMargins(10, 10, 10, 10);
    help->setSpacing(6);
    auto* explanation = new QHBoxLayout();
    explanation->setSpacing(6);
    auto* info = new SymbolView("info.circle.fill", 11, helpBox_);
    info->setBold(true);
    infoSymbol_ = info;
    infoSymbol_->setFixedSize(16, 14);
    explanation->addWidget(infoSymbol_, 0, Qt::AlignTop);
    description_ = wrappingLabel(helpBox_, Typography::font(11, QFont::Medium));
    explanation->addWidget(description_, 1);
    help->addLayout(explanation);
    examples_ = wrappingLabel(helpBox_, italic(Typography::font(10, QFont::DemiBold)));
    examples_->setContentsMargins(22, 2, 0, 0);
    help->addWidget(examples_);
    box->addWidget(helpBox_);

    ruleList_ = new QWidget(editor_);
    ruleList_->setObjectName(QStringLiteral("rule_list"));
    ruleRows_ = new QVBoxLayout(ruleList_);
    ruleRows_->setContentsMargins(0, 0, 0, 0);
    ruleRows_->setSpacing(8);
    box->addWidget(ruleList_);

    auto* addRow = new QWidget(editor_);
    auto* adding = new QHBoxLayout(addRow);
    adding->setContentsMargins(0, 0, 0, 12);
    adding->setSpacing(8);
    field_ = new RuleField(addRow);
    connect(field_, &QLineEdit::returnPressed, this, [this] { addTabFilter(); });
    connect(field_, &QLineEdit::textChanged, this, [this] { updateAddButton(); });
    adding->addWidget(field_, 1);
    add_ = new PaintedButton(addRow);
    add_->setObjectName(QStringLiteral("rule_add"));
    add_->setFont(Typography::font(10, QFont::DemiBold));
    add_->setHoverScale(1.0);
    add_->setHorizontalPadding(12);
    add_->setMinimumContentHeight(22);
    add_->setFixedHeight(22);
    add_->setCornerRadius(8);
    connect(add_, &QAbstractButton::clicked, this, [this] { addTabFilter(); });
    adding->addWidget(add_);
    box->addWidget(addRow);
}

void ExpandableAppItem::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    lookUpAppInfo();
}

void ExpandableAppItem::lookUpAppInfo() {
    // Once found, kept; a miss is asked again the next time the entry comes on screen.
    if (cachedAppInfo_ || !actions_.getAppInfo) return;
    cachedAppInfo_ = actions_.getAppInfo(bundleID_);
    if (cachedAppInfo_) updateHeader();
}

void ExpandableAppItem::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath shape;
    shape.addRoundedRect(QRectF(rect()), 6, 6);
    painter.setClipPath(shape);
    painter.fillPath(shape, dark_ ? QColor(255, 255, 255, 26) : QColor(0xEE, 0xEE, 0xEE));
}

void ExpandableAppItem::refresh(bool dark, const QColor& accent, bool expanded) {
    dark_ = dark;
    accent_ = accent;
    expanded_ = expanded;
    header_->setColor(dark ? QColor(255, 255, 255, 26) : QColor(0xEE, 0xEE, 0xEE));
    editor_->setColor(dark ? QColor(255, 255, 255, 13) : QColor(0xF5, 0xF5, 0xF5));
    editor_->setVisible(expanded);
    updateHeader();

    const QColor primary = dark ? QColor(Qt::white) : QColor(Qt::black);
    heading_->setText(localizedText(design_.headingKey, design_.heading));
    setTextColor(heading_, primary);
    helpBox_->setColor(dark ? QColor(255, 255, 255, 20) : withAlpha(SettingsColors::gray(), 0.08));
    static_cast<SymbolView*>(infoSymbol_)->setColor(accent);
    description_->setText(
        localizedText(design_.descriptionKey, "Enter text that appears in the window or browser tab title"));
    setTextColor(description_, withAlpha(primary, dark ? 0.85 : 0.75));
    examples_->setText(localizedText(design_.examplesKey, design_.examples));
    setTextColor(examples_, withAlpha(primary, dark ? 0.7 : 0.6));
    auto* field = static_cast<RuleField*>(field_);
    field->setPlaceholderText(localizedText(design_.placeholderKey, "Add window title..."));
    field->setColors(dark ? QColor(255, 255, 255, 38) : QColor(0xEE, 0xEE, 0xEE), primary, withAlpha(SettingsColors::gray(), 0.9));
    add_->setLabel(localizedText("add", "Add"));
    updateAddButton();
    updateRules();
    update();
}

void ExpandableAppItem::updateHeader() {
    const std::optional<bool> enabled = selection_.isEnabled(bundleID_);
    const bool on = enabled.value_or(false);
    // The switch stands for the application's record; without one there is nothing to switch.
    switch_->setVisible(enabled.has_value());
    switch_->setAccentColor(accent_);
    switch_->setOn(on);
    static_cast<SymbolView*>(chevron_)->setName(expanded_ ? "chevron.down" : "chevron.right");
    static_cast<SymbolView*>(chevron_)->setColor(SettingsColors::gray());

    auto* icon = static_cast<IconView*>(icon_);
    if (cachedAppInfo_) {
        spinner_->hide();
        icon->set(icons_.icon(cachedAppInfo_->iconName), on ? 1.0 : 0.5);
        icon->show();
        name_->setFullText(QString::fromStdString(cachedAppInfo_->displayName));
        setTextColor(name_, on ? (dark_ ? QColor(Qt::white) : QColor(Qt::black)) : SettingsColors::gray());
    } else {
        // Not found (yet): the spinner and the id, until a later showing finds it.
        icon->hide();
        spinner_->setColor(SettingsColors::gray());
        spinner_->show();
        name_->setFullText(QString::fromStdString(bundleID_));
        setTextColor(name_, SettingsColors::gray());
    }
    setSymbolColor(remove_, SettingsColors::gray());
}

void ExpandableAppItem::updateRules() {
    std::vector<AppSelection::Rule> rules = selection_.rules(bundleID_);
    ruleList_->setVisible(!rules.empty());
    // The rows hold nothing of their own: made again whenever what they show changed.
    const bool same = rules.size() == shownRules_.size() &&
                      std::equal(rules.begin(), rules.end(), shownRules_.begin(), [](const auto& a, const auto& b) {
                          return a.id == b.id && a.titlePattern == b.titlePattern && a.enabled == b.enabled;
                      });
    if (same && shownAccent_ == accent_) return;
    while (QLayoutItem* item = ruleRows_->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    ruleDeletes_.clear();
    for (const auto& rule : rules) {
        auto* row = new Panel(6, ruleList_);
        row->setObjectName(QStringLiteral("rule_row"));
        row->setColor(withAlpha(accent_, rule.enabled ? 1.0 : 0.5));
        const QColor ink = readableColorOn(accent_);
        auto* line = new QHBoxLayout(row);
        line->setContentsMargins(10, 8, 10, 8);
        line->setSpacing(6);
        auto* symbol = new SymbolView(design_.ruleSymbol, 10, row);
        symbol->setBold(true);
        symbol->setFixedWidth(16);
        symbol->setColor(withAlpha(ink, rule.enabled ? 1.0 : 0.5));
        line->addWidget(symbol);
        auto* pattern = new ElidedLabel(row);
        pattern->setObjectName(QStringLiteral("rule_pattern"));
        pattern->setFont(Typography::font(11, QFont::Medium));
        pattern->setFullText(QString::fromStdString(rule.titlePattern));
        setTextColor(pattern, withAlpha(ink, rule.enabled ? 1.0 : 0.5));
        line->addWidget(pattern, 1);
        auto* remove = symbolButton("xmark.circle.fill", 12, 14, row);
        remove->setObjectName(QStringLiteral("rule_delete"));
        setSymbolColor(remove, withAlpha(ink, rule.enabled ? 0.7 : 0.5));
        const Uuid id = rule.id;
        connect(remove, &QAbstractButton::clicked, this, [this, id] { removeTabFilter(id); });
        line->addWidget(remove);
        ruleRows_->addWidget(row);
        ruleDeletes_.push_back(remove);
    }
    shownRules_ = std::move(rules);
    shownAccent_ = accent_;
}

void ExpandableAppItem::updateAddButton() {
    const bool blank = AppSelection::trimmed(field_->text().toStdString()).empty();
    add_->setEnabled(!blank);
    PaintedButton::Colors colors = PaintedButton::Colors::filled(withAlpha(accent_, blank ? 0.5 : 1.0));
    colors.disabledText = withAlpha(colors.text, 0.5);
    add_->setColors(colors);
}

std::vector<PaintedButton*> ExpandableAppItem::ruleDeleteButtons() const { return ruleDeletes_; }
QWidget* ExpandableAppItem::header() const { return header_; }
QWidget* ExpandableAppItem::editor() const { return editor_; }

void ExpandableAppItem::addTabFilter() {
    if (!selection_.addRule(bundleID_, field_->text().toStdString())) return; // blank: the field keeps its text
    field_->clear();
    updateRules();
}

void ExpandableAppItem::removeTabFilter(const Uuid& id) {
    selection_.removeRule(id);
    // Not now: the click that asked for it is still being delivered to the row's button.
    QMetaObject::invokeMethod(this, [this] { updateRules(); }, Qt::QueuedConnection);
}

} // namespace orvessa
