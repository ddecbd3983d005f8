// The popup's nested views: section header, size field, option row and saved-ratio cell.
#include "MenuBarViewParts.h"

#include "models/LocalizedText.h"

#include "controllers/MenuBarActions.h"
#include "controllers/SessionActions.h"
#include "models/ColorQt.h"
#include "models/Localization.h"
#include "platform/foundation/Scheduler.h"
#include "platform/ui/PlainMessageBox.h"
#include "platform/ui/SymbolPainter.h"
#include "state/AppState.h"
#include "ui/components/PaintedButton.h"
#include "ui/components/Typography.h"
#include "ui/components/WrappingLabel.h"

#include <QEnterEvent>
#include <QFontMetricsF>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMessageBox>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>
#include <QVariantAnimation>

namespace orvessa {
namespace {
} // namespace

// Section header.

MenuBarView::CollapsibleSectionHeader::CollapsibleSectionHeader(QWidget* parent)
    : HoverButton(parent), turnAnimation_(new QVariantAnimation(this)) {
    setFocusPolicy(Qt::NoFocus);
    turnAnimation_->setDuration(200);
    turnAnimation_->setEasingCurve(QEasingCurve::InOutQuad);
    connect(turnAnimation_, &QVariantAnimation::valueChanged, this, [this](const QVariant& value) {
        turn_ = value.toReal();
        update();
    });
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    connect(this, &QAbstractButton::clicked, this, [this] { setExpanded(!expanded_); });
}

void MenuBarView::CollapsibleSectionHeader::setTitle(const QString& title) {
    if (title == title_) return;
    title_ = title;
    setAccessibleName(title);
    update();
}

void MenuBarView::CollapsibleSectionHeader::setExpanded(bool expanded) {
    if (expanded == expanded_) return;
    expanded_ = expanded;
    animate(turnAnimation_, turn_, expanded ? 1.0 : 0.0);
}

QFont MenuBarView::CollapsibleSectionHeader::titleFont() const {
    return Typography::font(Typography::title3, expanded_ ? QFont::DemiBold : QFont::Normal);
}

QSize MenuBarView::CollapsibleSectionHeader::sizeHint() const {
    return QSize(100, 7 + int(std::ceil(QFontMetricsF(titleFont()).height())));
}

QRectF MenuBarView::CollapsibleSectionHeader::titleRect() const {
    return QRectF(12 + 8, 7, std::max(0, width() - 20), height() - 7);
}

void MenuBarView::CollapsibleSectionHeader::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setOpacity(isHovering() ? 0.8 : 1.0);
    const QRectF chevron(0, 7 + (height() - 7 - 12) / 2.0, 12, 12);
    painter.save();
    painter.translate(chevron.center());
    painter.rotate(90 * turn_);
    painter.translate(-chevron.center());
    SymbolPainter::draw("chevron.right", painter, chevron, palette().color(QPalette::PlaceholderText), true);
    painter.restore();
    painter.setFont(titleFont());
    painter.setPen(palette().color(QPalette::WindowText));
    const QFontMetricsF metrics(titleFont());
    painter.drawText(titleRect(), Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
                     metrics.elidedText(title_, Qt::ElideRight, titleRect().width()));
}

// Size field.

MenuBarView::DimensionInputField::DimensionInputField(QWidget* parent) : QLineEdit(parent) {
    setFrame(false);
    // Our own rounded background shows through; the style would cover it with the base colour.
    QPalette clear = palette();
    clear.setColor(QPalette::Base, Qt::transparent);
    setPalette(clear);
    setAlignment(Qt::AlignCenter);
    setFixedHeight(25);
    setFont(Typography::font(Typography::body));
    connect(this, &QLineEdit::textEdited, this, [this](const QString& t) { edited(t); });
    connect(this, &QLineEdit::returnPressed, this, [this] { submit(); });
}

MenuBarView::DimensionInputField::~DimensionInputField() {
    *alive_ = false;
    if (debounceTimer_) debounceTimer_->invalidate();
}

bool MenuBarView::DimensionInputField::hasPendingCommit() const { return debounceTimer_ && debounceTimer_->isValid(); }

void MenuBarView::DimensionInputField::setDisabledField(bool disabled) { setEnabled(!disabled); }

void MenuBarView::DimensionInputField::edited(const QString& typed) {
    if (!isEnabled()) return;
    // ASCII digits only: other numerals ("½", "٣") would reach the stored sizes.
    QString digits;
    for (QChar c : typed)
        if (c >= QLatin1Char('0') && c <= QLatin1Char('9')) digits += c;
    const int caret = cursorPosition() - int(typed.size() - digits.size());
    const std::string committed = digits.toStdString();
    if (writeValue) writeValue(committed);
    if (digits != text()) {
        setText(digits);
        setCursorPosition(std::clamp(caret, 0, int(digits.size())));
    }
    if (debounceTimer_) debounceTimer_->invalidate();
    std::weak_ptr<bool> alive = alive_;
    debounceTimer_ = Timer::scheduled(1.0, false, [this, alive, committed](Timer&) {
        if (auto living = alive.lock(); !living || !*living) return;
        const auto number = MenuBarActions::parseWholeNumber(committed);
        if (number && *number > 0 && onDebouncedChange) onDebouncedChange(committed);
    });
}

void MenuBarView::DimensionInputField::submit() {
    if (!isEnabled()) return;
    if (debounceTimer_) debounceTimer_->invalidate();
    debounceTimer_.reset();
    const std::string value = text().toStdString();
    if (writeValue) writeValue(value);
    const auto number = MenuBarActions::parseWholeNumber(value);
    if (number && *number > 0 && onDebouncedChange) onDebouncedChange(value);
}

void MenuBarView::DimensionInputField::setValueFromOutside(const QString& value) {
    // Only a change of the bound value counts, not a refresh that reads the same value again.
    if (value == boundValue_) return;
    boundValue_ = value;
    if (value == text()) return;
    const bool focused = hasFocus();
    setText(value);
    if (focused) setCursorPosition(int(value.size()));
    if (debounceTimer_) debounceTimer_->invalidate();
    debounceTimer_.reset();
}

void MenuBarView::DimensionInputField::paintEvent(QPaintEvent* event) {
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const bool dark = palette().color(QPalette::Window).lightness() < 128;
        QColor background = !isEnabled() ? QColor(128, 128, 128, 51) : dark ? QColor(255, 255, 255, 38) : QColor(0xD9, 0xD9, 0xDA);
        QPainterPath shape;
        shape.addRoundedRect(QRectF(rect()), 5, 5);
        painter.fillPath(shape, background);
    }
    QLineEdit::paintEvent(event);
}

// Option row.

MenuBarView::OptionsItem::OptionsItem(const std::string& iconName, QWidget* control, QWidget* parent)
    : QWidget(parent), description_(new WrappingLabel(this)), control_(control) {
    setObjectName(QStringLiteral("option_row"));
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 4, 0, 4);
    row->setSpacing(5);
    if (!iconName.empty()) {
        auto* icon = new QLabel(this);
        icon->setFixedWidth(20);
        QPixmap pixmap(QSize(20, 20) * devicePixelRatioF());
        pixmap.setDevicePixelRatio(devicePixelRatioF());
        pixmap.fill(Qt::transparent);
        QPainter painter(&pixmap);
        SymbolPainter::draw(iconName, painter, QRectF(3, 3, 14, 14), QColor(128, 128, 128), false);
        painter.end();
        icon->setPixmap(pixmap);
        row->addWidget(icon);
    }
    description_->setFont(Typography::font(Typography::body));
    QSizePolicy wrapping(QSizePolicy::Expanding, QSizePolicy::Preferred);
    wrapping.setHeightForWidth(true); // a new policy would drop what setWordWrap set
    description_->setSizePolicy(wrapping);
    row->addWidget(description_, 1);
    if (control_) {
        control_->setParent(this);
        control_->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
        row->addWidget(control_, 0, Qt::AlignVCenter);
    }
}

void MenuBarView::OptionsItem::setTexts(const QString& description, const QString& tooltip) {
    if (description_->text() != description) description_->setText(description);
    description_->setToolTip(tooltip.toHtmlEscaped());
}

void MenuBarView::OptionsItem::setControlDisabled(bool disabled) {
    if (control_) control_->setEnabled(!disabled);
}

// Saved ratio.

MenuBarView::SavedRatioButton::SavedRatioButton(AppState& appState, SessionActions& actions, std::string id,
                                                QWidget* parent)
    : QWidget(parent), appState_(appState), actions_(actions), id_(std::move(id)), button_(new PaintedButton(this)),
      edit_(new PaintedButton(this)), delete_(new PaintedButton(this)), renameRow_(new QWidget(this)),
      nameField_(new QLineEdit(renameRow_)), confirm_(new PaintedButton(renameRow_)) {
    setObjectName(QStringLiteral("saved_ratio"));
    PaintedButton::Colors small;
    small.background = small.hoverBackground = Qt::transparent;
    small.text = Qt::white;
    for (PaintedButton* b : {edit_, delete_, confirm_}) {
        b->setColors(small);
        b->setFixedSize(13, 13);
        b->setMinimumContentHeight(13);
        b->setHorizontalPadding(0);
        b->setHoverScale(1.0);
    }
    edit_->setSymbol("pencil", 9);
    delete_->setSymbol("xmark", 9, true);
    confirm_->setSymbol("checkmark", 9);
    auto* row = new QHBoxLayout(renameRow_);
    row->setContentsMargins(4, 4, 4, 4);
    row->setSpacing(4);
    nameField_->setFrame(false);
    nameField_->setAlignment(Qt::AlignCenter);
    nameField_->setFont(Typography::font(12));
    nameField_->setMaximumWidth(50);
    nameField_->setFixedHeight(22);
    nameField_->setPlaceholderText(localizedText("new_position_placeholder", "Name…"));
    row->addStretch();
    row->addWidget(nameField_);
    row->addWidget(confirm_);
    row->addStretch();
    connect(button_, &QAbstractButton::clicked, this, [this] {
        if (!editing_) actions_.applyRatioHotkey(id_);
    });
    connect(edit_, &QAbstractButton::clicked, this, [this] {
        for (const auto& r : appState_.savedRatios.get())
            if (r.id == id_) startEditing(QString::fromStdString(r.name));
    });
    connect(delete_, &QAbstractButton::clicked, this, [this] { confirmDelete(); });
    connect(confirm_, &QAbstractButton::clicked, this, [this] { commitEdit(); });
    connect(nameField_, &QLineEdit::returnPressed, this, [this] { commitEdit(); });
    connect(nameField_, &QLineEdit::textChanged, this, [this] { updateChildren(); });
    nameField_->installEventFilter(this);
    updateChildren();
}

QSize MenuBarView::SavedRatioButton::sizeHint() const { return button_->sizeHint(); }

void MenuBarView::SavedRatioButton::refresh(const QColor& accent) {
    const SavedRatio* ratio = nullptr;
    for (const auto& r : appState_.savedRatios.get())
        if (r.id == id_) ratio = &r;
    if (!ratio) return;
    const bool selected = appState_.selectedAspectRatio.get().id == id_;
    PaintedButton::Colors colors;
    colors.selectedBackground = accent;
    if (editing_) colors.text = colors.selectedText = Qt::transparent;
    else if (ratio->name.empty()) colors.text = colors.selectedText = palette().color(QPalette::PlaceholderText);
    button_->setColors(colors);
    button_->setSelected(selected);
    // The hover buttons are white, black over a light accent fill.
    PaintedButton::Colors small = edit_->colors();
    small.text = selected ? readableColorOn(accent) : QColor(Qt::white);
    for (PaintedButton* b : {edit_, delete_, confirm_}) b->setColors(small);
    button_->setLabel(editing_ ? QString()
                               : ratio->name.empty() ? localizedText("new_position_placeholder", "Name…")
                                                     : QString::fromStdString(ratio->name));
    nameField_->setPlaceholderText(localizedText("new_position_placeholder", "Name…"));
    edit_->setPlainToolTip(localizedText("edit_ratio", "Edit"));
    delete_->setPlainToolTip(localizedText("delete_ratio", "Delete"));
    if (appState_.pendingEditRatioID.get() == id_) {
        appState_.pendingEditRatioID = std::nullopt;
        startEditing(QString());
    }
}

void MenuBarView::SavedRatioButton::startEditing(const QString& name) {
    editing_ = true;
    nameField_->setText(name);
    updateChildren();
    QPointer<QLineEdit> field = nameField_;
    MainQueue::async([field] {
        if (field) field->setFocus(Qt::OtherFocusReason);
    });
}

void MenuBarView::SavedRatioButton::commitEdit() {
    // Only spaces and tabs are trimmed; other whitespace is part of the name.
    QString name = nameField_->text();
    while (!name.isEmpty() && (name.front() == QLatin1Char(' ') || name.front() == QLatin1Char('\t'))) name.remove(0, 1);
    while (!name.isEmpty() && (name.back() == QLatin1Char(' ') || name.back() == QLatin1Char('\t'))) name.chop(1);
    if (name.isEmpty()) return;
    for (const auto& r : appState_.savedRatios.get()) {
        if (r.id != id_) continue;
        SavedRatio renamed = r;
        renamed.name = name.toStdString();
        editing_ = false;
        updateChildren();
        actions_.updateSavedRatio(renamed);
        return;
    }
}

void MenuBarView::SavedRatioButton::cancelEdit() {
    editing_ = false;
    updateChildren();
    for (const auto& r : appState_.savedRatios.get())
        if (r.id == id_ && r.name.empty()) {
            actions_.deleteSavedRatio(id_);
            return;
        }
}

QString MenuBarView::SavedRatioButton::deleteMessage(const QString& name) {
    return QString::fromStdString(fillPlaceholders(
        localizedString("delete_ratio_message", "Are you sure you want to delete \"%@\"?"), {name.toStdString()}));
}

void MenuBarView::SavedRatioButton::confirmDelete() {
    QString name;
    for (const auto& r : appState_.savedRatios.get())
        if (r.id == id_) name = QString::fromStdString(r.name);
    if (name.isEmpty()) name = localizedText("new_position_placeholder", "Name…");
    QMessageBox box(QMessageBox::Warning, localizedText("delete_ratio_title", "Delete Ratio"), deleteMessage(name),
                    QMessageBox::NoButton, window());
    usePlainText(box);
    QPushButton* remove = box.addButton(localizedText("delete", "Delete"), QMessageBox::DestructiveRole);
    box.addButton(localizedText("cancel", "Cancel"), QMessageBox::RejectRole);
    box.exec();
    if (box.clickedButton() == remove) actions_.deleteSavedRatio(id_);
}

void MenuBarView::SavedRatioButton::updateChildren() {
    renameRow_->setVisible(editing_);
    const bool buttons = hovering_ && !editing_;
    edit_->setVisible(buttons);
    delete_->setVisible(buttons);
    QString trimmed = nameField_->text();
    trimmed.remove(QLatin1Char(' ')).remove(QLatin1Char('\t'));
    confirm_->setEnabled(!trimmed.isEmpty());
    if (editing_) button_->setLabel(QString());
}

bool MenuBarView::SavedRatioButton::eventFilter(QObject* watched, QEvent* event) {
    if (watched == nameField_ && event->type() == QEvent::KeyPress &&
        static_cast<QKeyEvent*>(event)->key() == Qt::Key_Escape) {
        cancelEdit();
        return true;
    }
    return QWidget::eventFilter(watched, event);
}

void MenuBarView::SavedRatioButton::enterEvent(QEnterEvent* event) {
    hovering_ = true;
    updateChildren();
    QWidget::enterEvent(event);
}

void MenuBarView::SavedRatioButton::leaveEvent(QEvent* event) {
    hovering_ = false;
    updateChildren();
    QWidget::leaveEvent(event);
}

void MenuBarView::SavedRatioButton::resizeEvent(QResizeEvent*) {
    button_->setGeometry(rect());
    renameRow_->setGeometry(rect());
    delete_->move(width() - 2 - 13, 2);
    edit_->move(width() - 2 - 13 - 4 - 13, 2);
    edit_->raise();
    delete_->raise();
    renameRow_->raise();
}

} // namespace orvessa
