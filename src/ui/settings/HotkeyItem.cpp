#include "HotkeyItem.h"

#include "SettingsPageParts.h"

#include "models/HotkeyFunction.h"
#include "models/Localization.h"
#include "platform/foundation/Scheduler.h"
#include "platform/input/HotkeyRecorder.h"
#include "platform/ui/SymbolPainter.h"
#include "state/AppState.h"
#include "ui/components/PaintedButton.h"
#include "ui/components/SettingsColors.h"
#include "ui/components/Typography.h"

#include <QAbstractButton>
#include <QEnterEvent>
#include <QFontMetricsF>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

namespace orvessa {
namespace {

// The row that records now: at most one in the process.
std::optional<std::string>& recordingKey() {
    static std::optional<std::string> key;
    return key;
}

// The red × beside the shortcut: a 13 px disc, grown to 1.15 under the pointer.
class DeleteButton final : public QAbstractButton {
public:
    explicit DeleteButton(QWidget* parent) : QAbstractButton(parent) {
        setObjectName(QStringLiteral("delete_hotkey"));
        setFocusPolicy(Qt::NoFocus);
        setFixedSize(16, 16); // the disc and its growth
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const QPointF centre = QRectF(rect()).center();
        painter.translate(centre);
        if (underMouse()) painter.scale(1.15, 1.15);
        const QRectF disc(-6.5, -6.5, 13, 13);
        painter.setPen(Qt::NoPen);
        painter.setBrush(QColor(0xFF, 0x3B, 0x30));
        painter.drawEllipse(disc);
        SymbolPainter::draw("xmark", painter, QRectF(-4.5, -4.5, 9, 9), Qt::white, true);
    }
    void enterEvent(QEnterEvent* event) override {
        update();
        QAbstractButton::enterEvent(event);
    }
    void leaveEvent(QEvent* event) override {
        update();
        QAbstractButton::leaveEvent(event);
    }
};

// The record button: grey at 20 %, and red with a red rim while it records.
class RecordButton final : public PaintedButton {
public:
    explicit RecordButton(QWidget* parent) : PaintedButton(parent) {
        setObjectName(QStringLiteral("record_hotkey"));
        setFont(Typography::font(Typography::body, QFont::Medium));
        setCornerRadius(4);
        setHorizontalPadding(8);
        setHoverScale(1.0);
        setMinimumContentHeight(int(QFontMetricsF(font()).height()) + 8);
        setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    }
    void setRecording(bool recording, bool dark) {
        recording_ = recording;
        Colors look;
        const QColor red = SettingsColors::red(dark);
        look.background = look.hoverBackground = recording ? QColor(red.red(), red.green(), red.blue(), 51) : QColor(128, 128, 128, 51);
        look.text = SettingsColors::primaryText(dark);
        setColors(look);
        update();
    }

protected:
    void paintEvent(QPaintEvent* event) override {
        PaintedButton::paintEvent(event);
        if (!recording_) return;
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        QColor rim = colors().background;
        rim.setAlphaF(0.6);
        painter.setPen(QPen(rim, 1.5));
        painter.drawRoundedRect(QRectF(rect()).adjusted(0.75, 0.75, -0.75, -0.75), 4, 4);
    }

private:
    bool recording_ = false;
};

} // namespace

// The function's symbol on a disc of its colour at 15 %.
class HotkeyItem::IconView final : public QWidget {
public:
    IconView(std::string name, QColor color, QWidget* parent) : QWidget(parent), name_(std::move(name)), color_(std::move(color)) {
        setObjectName(QStringLiteral("hotkey_icon"));
        setFixedSize(36, 36);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        QColor disc = color_;
        disc.setAlphaF(0.15);
        painter.setPen(Qt::NoPen);
        painter.setBrush(disc);
        painter.drawEllipse(QRectF(rect()));
        SymbolPainter::draw(name_, painter, QRectF(10, 10, 16, 16), color_, false);
    }

private:
    std::string name_;
    QColor color_;
};

HotkeyItem::HotkeyItem(AppState& appState, std::string storageKey, std::string iconName, QColor iconColor,
                       RegistrationCheck isRegistered, QWidget* parent)
    : QWidget(parent), appState_(appState), storageKey_(std::move(storageKey)), isRegistered_(std::move(isRegistered)),
      currentKey_(appState.getHotkeyLetter(storageKey_)) {
    setObjectName(QStringLiteral("hotkey_") + QString::fromStdString(storageKey_));
    recorder_ = std::make_unique<HotkeyRecorder>(
        [this](const HotkeyRecorder::Key& key) { return handleKey(key.escape, key.text); });

    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 8, 0, 8);
    row->setSpacing(16);
    icon_ = new IconView(std::move(iconName), std::move(iconColor), this);
    row->addWidget(icon_, 0, Qt::AlignVCenter);

    auto* column = new QVBoxLayout();
    column->setSpacing(2);
    title_ = plainLabel(this, Typography::font(15), true);
    title_->setObjectName(QStringLiteral("hotkey_title"));
    column->addWidget(title_);
    shortcutLine_ = new QWidget(this);
    auto* line = new QHBoxLayout(shortcutLine_);
    line->setContentsMargins(0, 0, 0, 0);
    line->setSpacing(4);
    shortcut_ = plainLabel(shortcutLine_, Typography::font(12), false);
    shortcut_->setObjectName(QStringLiteral("hotkey_shortcut"));
    line->addWidget(shortcut_);
    delete_ = new DeleteButton(shortcutLine_);
    connect(delete_, &QAbstractButton::clicked, this, [this] { deleteHotkey(); });
    line->addWidget(delete_, 0, Qt::AlignVCenter);
    line->addStretch(1);
    column->addWidget(shortcutLine_);
    row->addLayout(column, 1);

    auto* trailing = new QVBoxLayout();
    trailing->setSpacing(2);
    button_ = new RecordButton(this);
    connect(button_, &QAbstractButton::clicked, this, [this] { startAction(); });
    trailing->addWidget(button_, 0, Qt::AlignRight);
    warning_ = plainLabel(this, Typography::font(Typography::caption), false);
    warning_->setObjectName(QStringLiteral("hotkey_warning"));
    warning_->setContentsMargins(0, 2, 0, 0);
    warning_->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    warning_->hide();
    trailing->addWidget(warning_, 0, Qt::AlignRight);
    row->addLayout(trailing);

    NotificationCenter& center = appState_.notificationCenter();
    updateHotkeyObserver_ = center.addObserver("UpdateHotkey", nullptr, [this](const Notification& notification) {
        if (const auto* key = notification.value<std::string>("object"); key && *key == storageKey_)
            setCurrentKey(appState_.getHotkeyLetter(storageKey_));
        checkForDuplicateHotkey();
    });
    updateHotkeysObserver_ = center.addObserver("UpdateHotkeys", nullptr, [this](const Notification&) {
        setCurrentKey(appState_.getHotkeyLetter(storageKey_));
        checkForDuplicateHotkey();
    });
    cancelObserver_ = center.addObserver("CancelHotkeyRecording", nullptr, [this](const Notification& notification) {
        if (const auto* key = notification.value<std::string>("object"); key && *key == storageKey_ && isRecording_)
            setRecording(false);
    });
    checkForDuplicateHotkey();
    updateLook();
}

HotkeyItem::~HotkeyItem() {
    *alive_ = false;
    leaveRecording();
}

std::optional<std::string> HotkeyItem::currentlyRecording() { return recordingKey(); }

QString HotkeyItem::description() const { return title_->text(); }

QString HotkeyItem::warningText() const { return warning_->isHidden() ? QString() : warning_->text(); }

QString HotkeyItem::hotkeyDisplay() const {
    return QString::fromStdString(hotkeyDisplayText(appState_.hotkeyModifiers(), currentKey_));
}

void HotkeyItem::refresh(const QString& description, bool dark) {
    dark_ = dark;
    if (title_->text() != description) title_->setText(description);
    setTextColor(title_, SettingsColors::primaryText(dark));
    setTextColor(shortcut_, SettingsColors::secondaryText(dark));
    updateLook();
}

void HotkeyItem::updateLook() {
    const QString shortcut = hotkeyDisplay();
    if (shortcut_->text() != shortcut) shortcut_->setText(shortcut);
    shortcutLine_->setVisible(!currentKey_.empty());
    auto* button = static_cast<RecordButton*>(button_);
    button->setRecording(isRecording_, dark_);
    const QString label = isRecording_ ? localizedText("press_key", "Press Key...")
                          : currentKey_.empty() ? localizedText("set_hotkey", "Set Hotkey")
                                                : QString::fromStdString(currentKey_);
    if (button->label() != label) {
        button->setLabel(label);
        button->setFixedWidth(button->sizeHint().width());
    }
    QString warning;
    if (showDuplicateWarning_) warning = localizedText("Conflict with another hotkey", "Conflict with another hotkey");
    else if (unavailable_) warning = localizedText("hotkey_unavailable", "Used by another program");
    if (warning_->text() != warning) warning_->setText(warning);
    setTextColor(warning_, SettingsColors::red(dark_));
    warning_->setVisible(!warning.isEmpty());
}

void HotkeyItem::startAction() {
    if (isRecording_) return;
    auto& recording = recordingKey();
    if (recording && *recording != storageKey_) {
        const std::string other = *recording;
        appState_.notificationCenter().post("CancelHotkeyRecording", this, {{"object", other}});
    }
    recording = storageKey_;
    setRecording(true);
    // The keys reach the application while its settings window is active.
    if (QWidget* top = window()) {
        top->raise();
        top->activateWindow();
    }
}

void HotkeyItem::setRecording(bool recording) {
    if (recording == isRecording_) return;
    isRecording_ = recording;
    if (recording) {
        startRecording();
    } else {
        stopRecording();
        if (recordingKey() == storageKey_) recordingKey().reset();
        checkForDuplicateHotkey();
    }
    updateLook();
}

void HotkeyItem::startRecording() {
    stopRecording();
    finishing_ = false;
    recorder_->start();
}

void HotkeyItem::stopRecording() { recorder_->stop(); }

void HotkeyItem::leaveRecording() {
    if (isRecording_) {
        isRecording_ = false;
        stopRecording();
    }
    if (recordingKey() == storageKey_) recordingKey().reset();
}

bool HotkeyItem::handleKey(bool escape, const std::optional<std::string>& text) {
    // A key after the one that ended the recording goes on to the window.
    if (finishing_) return false;
    if (escape) {
        finishRecordingSoon();
        return true;
    }
    if (!text) return false;
    setCurrentKey(*text);
    // The state saves it and tells the hotkey manager and every row.
    appState_.updateHotkeyLetter(storageKey_, *text);
    finishRecordingSoon();
    return true;
}

void HotkeyItem::finishRecordingSoon() {
    finishing_ = true;
    std::weak_ptr<bool> alive = alive_;
    MainQueue::async([this, alive] {
        if (auto living = alive.lock(); living && *living) setRecording(false);
    });
}

void HotkeyItem::deleteHotkey() {
    setCurrentKey({});
    appState_.updateHotkeyLetter(storageKey_, {});
}

void HotkeyItem::setCurrentKey(const std::string& key) {
    if (key == currentKey_) return;
    currentKey_ = key;
    checkForDuplicateHotkey();
}

void HotkeyItem::checkForDuplicateHotkey() {
    showDuplicateWarning_ = false;
    if (!currentKey_.empty())
        for (const auto& [key, letter] : appState_.hotkeyLetters.get())
            if (letter == currentKey_ && key != storageKey_) {
                showDuplicateWarning_ = true;
                break;
            }
    if (showDuplicateWarning_ || currentKey_.empty()) unavailable_ = false;
    updateLook();
    checkAvailabilitySoon();
}

void HotkeyItem::checkAvailabilitySoon() {
    if (!isRegistered_) return;
    std::weak_ptr<bool> alive = alive_;
    // One turn later: the hotkey manager has taken the change by then, whoever heard of it first.
    MainQueue::async([this, alive] {
        if (auto living = alive.lock(); !living || !*living) return;
        const bool unavailable = !currentKey_.empty() && !showDuplicateWarning_ && !isRegistered_(storageKey_);
        if (unavailable == unavailable_) return;
        unavailable_ = unavailable;
        updateLook();
    });
}

void HotkeyItem::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    checkForDuplicateHotkey();
}

void HotkeyItem::hideEvent(QHideEvent* event) {
    QWidget::hideEvent(event);
    // A row off the screen listens no more.
    if (isRecording_) setRecording(false);
    if (recordingKey() == storageKey_) recordingKey().reset();
}

} // namespace orvessa
