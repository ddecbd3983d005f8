#include "ModifierKeySelector.h"

#include "SettingsPageParts.h"

#include "models/ColorQt.h"
#include "models/HotkeyFunction.h"
#include "models/Localization.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/Scheduler.h"
#include "platform/ui/SymbolPainter.h"
#include "state/AppState.h"
#include "ui/components/SettingsColors.h"
#include "ui/components/Typography.h"

#include <QFontMetricsF>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QVBoxLayout>

#include <cmath>

namespace orvessa {
namespace {

constexpr int kCircle = 32;
constexpr int kLabelGap = 6;

// The system's control background and separator colours.
QColor controlBackground(bool dark) { return dark ? QColor(0x1E, 0x1E, 0x1E) : QColor(Qt::white); }
QColor separator(bool dark) { return dark ? QColor(255, 255, 255, 26) : QColor(0, 0, 0, 26); }

} // namespace

ModifierKeyToggle::ModifierKeyToggle(QColor color, QWidget* parent) : QAbstractButton(parent), color_(std::move(color)) {
    setFocusPolicy(Qt::NoFocus);
    setFont(Typography::font(Typography::caption, QFont::Medium));
    connect(this, &QAbstractButton::clicked, this, [this] {
        if (onToggle) onToggle(!selected_);
    });
}

void ModifierKeyToggle::setSelected(bool selected) {
    if (selected == selected_) return;
    selected_ = selected;
    update();
}

void ModifierKeyToggle::setDark(bool dark) {
    if (dark == dark_) return;
    dark_ = dark;
    update();
}

void ModifierKeyToggle::setName(const QString& name) {
    if (name == name_) return;
    name_ = name;
    setAccessibleName(name);
    updateGeometry();
    update();
}

QSize ModifierKeyToggle::sizeHint() const {
    const QFontMetricsF metrics(font());
    // Room for the 1.05 growth of a chosen toggle.
    const int width = int(std::ceil(std::max<qreal>(kCircle * 1.05, metrics.horizontalAdvance(name_)))) + 2;
    return QSize(width, int(std::ceil(kCircle * 1.05 + kLabelGap + metrics.height())) + 2);
}

void ModifierKeyToggle::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QFontMetricsF metrics(font());
    const qreal contentHeight = kCircle + kLabelGap + metrics.height();
    const QPointF centre(width() / 2.0, height() / 2.0);
    if (selected_) {
        painter.translate(centre);
        painter.scale(1.05, 1.05);
        painter.translate(-centre);
    }
    const qreal top = (height() - contentHeight) / 2;
    const QRectF circle(centre.x() - kCircle / 2.0, top, kCircle, kCircle);
    const QColor secondary = SettingsColors::secondaryText(dark_);
    painter.setPen(QPen(selected_ ? color_ : separator(dark_), 1.5));
    painter.setBrush(selected_ ? color_ : controlBackground(dark_));
    painter.drawEllipse(circle.adjusted(0.75, 0.75, -0.75, -0.75));
    if (selected_) SymbolPainter::draw("checkmark", painter, circle.adjusted(8, 8, -8, -8), readableColorOn(color_), true);
    painter.setFont(font());
    painter.setPen(selected_ ? color_ : secondary);
    painter.drawText(QRectF(0, top + kCircle + kLabelGap, width(), metrics.height()), Qt::AlignCenter | Qt::TextSingleLine, name_);
}

ModifierKeySelector::ModifierKeySelector(AppState& appState, QWidget* parent) : QWidget(parent), appState_(appState) {
    setObjectName(QStringLiteral("modifier_keys"));
    column_ = new QVBoxLayout(this);
    column_->setContentsMargins(5, 10, 10, 14);
    column_->setSpacing(12);
    auto* row = new QHBoxLayout();
    row->setSpacing(12);
    struct Toggle {
        ModifierType type;
        const char* id; // the stored flag's name
        QColor color;
    };
    const Toggle toggles[] = {
        {ModifierType::command, "command", QColor(0x43, 0x87, 0xFF)},
        {ModifierType::option, "option", QColor(0xFF, 0xB3, 0x40)},
        {ModifierType::control, "control", QColor(0x5F, 0xCF, 0x92)},
        {ModifierType::shift, "shift", QColor(0xFF, 0x7B, 0x71)},
    };
    for (const Toggle& t : toggles) {
        auto* toggle = new ModifierKeyToggle(t.color, this);
        toggle->setObjectName(QStringLiteral("modifier_") + QString::fromLatin1(t.id));
        const ModifierType type = t.type;
        toggle->onToggle = [this, type](bool selected) { updateModifierKey(type, selected); };
        row->addWidget(toggle);
        toggles_[std::size_t(type)] = toggle;
    }
    row->addStretch(1);
    column_->addLayout(row);
    message_ = plainLabel(this, Typography::font(Typography::subheadline), true);
    message_->setObjectName(QStringLiteral("modifier_refusal"));
    message_->hide();
    column_->addWidget(message_);
    refresh(false);
}

ModifierKeySelector::~ModifierKeySelector() { *alive_ = false; }

void ModifierKeySelector::refresh(bool dark) {
    dark_ = dark;
    const HotkeyModifiers flags = appState_.hotkeyModifiers();
    const bool selected[] = {flags.command, flags.option, flags.control, flags.shift};
    const std::string tooltip = localizedString("modifier_key_tooltip", "Use %@ in every hotkey");
    for (std::size_t i = 0; i < toggles_.size(); ++i) {
        const std::string name = modifierName(ModifierType(i));
        toggles_[i]->setName(QString::fromStdString(name));
        toggles_[i]->setToolTip(QString::fromStdString(fillPlaceholders(tooltip, {name})).toHtmlEscaped());
        toggles_[i]->setSelected(selected[i]);
        toggles_[i]->setDark(dark);
    }
    setTextColor(message_, SettingsColors::red(dark));
}

QString ModifierKeySelector::validationErrorMessage() const { return showValidationError_ ? message_->text() : QString(); }

void ModifierKeySelector::updateModifierKey(ModifierType type, bool isSelected) {
    HotkeyModifiers proposed = appState_.hotkeyModifiers();
    switch (type) {
    case ModifierType::command: proposed.command = isSelected; break;
    case ModifierType::option: proposed.option = isSelected; break;
    case ModifierType::control: proposed.control = isSelected; break;
    case ModifierType::shift: proposed.shift = isSelected; break;
    }
    if (const auto refusal = modifierRefusal(proposed)) return showValidationError(QString::fromStdString(*refusal));
    appState_.updateModifierKeys(proposed.command, proposed.option, proposed.control, proposed.shift);
    appState_.saveSettings();
    appState_.notificationCenter().post("UpdateHotkeys", this, {{"object", appState_.hotkeyLetters.get()}});
    hideValidationError();
    refresh(dark_);
}

void ModifierKeySelector::showValidationError(const QString& message) {
    message_->setText(message);
    message_->show();
    showValidationError_ = true;
    column_->setSpacing(0);
    column_->setContentsMargins(5, 10, 10, 0);
    // Each refusal ends after its own 3 s; an earlier one's end also ends a later message.
    std::weak_ptr<bool> alive = alive_;
    MainQueue::after(kMessageSeconds, [this, alive] {
        if (auto living = alive.lock(); living && *living) hideValidationError();
    });
}

void ModifierKeySelector::hideValidationError() {
    showValidationError_ = false;
    message_->clear();
    message_->hide();
    column_->setSpacing(12);
    column_->setContentsMargins(5, 10, 10, 14);
}

} // namespace orvessa
