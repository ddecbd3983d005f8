#include "TimerIntervalDialog.h"

#include "models/LocalizedText.h"

#include "models/ColorQt.h"
#include "models/Localization.h"
#include "services/appearance/AccentColorManager.h"
#include "services/toolbar/ToolbarTimer.h"
#include "ui/components/DialogButtons.h"
#include "ui/components/DialogLabel.h"
#include "ui/components/DialogStyle.h"
#include "ui/components/ModernDialogManager.h"
#include "ui/components/PaintedButton.h"
#include "ui/components/Stepper.h"
#include "ui/components/Typography.h"

#include <QFontMetricsF>
#include <QHBoxLayout>
#include <QLinearGradient>
#include <QPainter>
#include <QVBoxLayout>

namespace orvessa {
namespace {


// A label whose colour is white at `darkOpacity` in dark and `lightHex` in light.
DialogLabel* tintedLabel(const QString& title, int pixelSize, qreal darkOpacity, std::string_view lightHex, Qt::Alignment alignment) {
    auto* label = new DialogLabel(title, pixelSize, QFont::Medium, DialogLabel::Tone::primary, alignment, false);
    label->setColorSource([darkOpacity, lightHex](bool dark) {
        return dark ? DialogStyle::faded(Qt::white, darkOpacity) : DialogStyle::hex(lightHex);
    });
    return label;
}

} // namespace

TimerDuration TimerDuration::split(int t) { return {t / 3600, (t % 3600) / 60, (t % 3600) % 60}; }

TimerGaugeView::TimerGaugeView(AccentColorManager* accent, QWidget* parent)
    : QWidget(parent), accent_(accent ? *accent : AccentColorManager::shared()) {
    setObjectName(QStringLiteral("timer_gauge"));
    setFixedHeight(190);
    setMinimumWidth(160);
    // Told before the colour changes: the ring reads it at the next paint.
    accentObserver_ = accent_.objectWillChange.sink([this] { update(); });
}

void TimerGaugeView::setTotalSeconds(int seconds) {
    if (seconds == totalSeconds_) return;
    totalSeconds_ = seconds;
    update();
}

QString TimerGaugeView::formattedTime() const { return QString::fromStdString(orvessa::formattedTime(totalSeconds_)); }

QColor TimerGaugeView::ringColor() const { return toQColor(accent_.currentAccentColor()); }

void TimerGaugeView::paintEvent(QPaintEvent*) {
    const bool dark = DialogStyle::isDark(*this);
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF circle(width() / 2.0 - 80, height() / 2.0 - 80, 160, 160);
    QLinearGradient fill(circle.topLeft(), circle.bottomRight());
    fill.setColorAt(0, DialogStyle::faded(DialogStyle::named(SystemColor::blue, dark), 0.1));
    fill.setColorAt(1, DialogStyle::faded(DialogStyle::named(SystemColor::purple, dark), 0.05));
    painter.setPen(Qt::NoPen);
    painter.setBrush(fill);
    painter.drawEllipse(circle);
    painter.setBrush(Qt::NoBrush);
    painter.setPen(QPen(DialogStyle::faded(DialogStyle::named(SystemColor::gray, dark), 0.2), 8, Qt::SolidLine, Qt::FlatCap));
    painter.drawEllipse(circle);
    // The whole ring, whatever the length, starting at the top.
    painter.setPen(QPen(ringColor(), 8, Qt::SolidLine, Qt::RoundCap));
    painter.drawArc(circle, 90 * 16, -360 * 16);

    const QFont time = Typography::monospaced(28, QFont::Bold);
    const QFont caption = DialogStyle::font(10, QFont::Medium);
    const qreal timeHeight = QFontMetricsF(time).height(), captionHeight = QFontMetricsF(caption).height();
    const qreal top = circle.center().y() - (timeHeight + 4 + captionHeight) / 2;
    painter.setFont(time);
    painter.setPen(DialogStyle::primaryLabel(dark));
    painter.drawText(QRectF(circle.left(), top, circle.width(), timeHeight), Qt::AlignCenter, formattedTime());
    painter.setFont(caption);
    painter.setPen(DialogStyle::secondaryLabel(dark));
    painter.drawText(QRectF(circle.left(), top + timeHeight + 4, circle.width(), captionHeight), Qt::AlignCenter,
                     localizedText("timer_duration", "Duration"));
}

TimerIntervalView::TimerIntervalView(int initialSeconds, std::function<void(int seconds)> onStart,
                                     std::function<void()> onCancel, AccentColorManager* accent, QWidget* parent)
    : QWidget(parent), onStart_(std::move(onStart)), gauge_(new TimerGaugeView(accent)) {
    setObjectName(QStringLiteral("timer_interval"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(24);
    column->addWidget(gauge_);

    auto* pickers = new QHBoxLayout();
    pickers->setSpacing(30);
    pickers->addStretch(1);
    const std::pair<const char*, const char*> labels[] = {{"hours", "Hours"}, {"minutes", "Minutes"}, {"seconds", "Seconds"}};
    const int upper[] = {23, 59, 59};
    for (int i = 0; i < 3; ++i) {
        auto* picker = new QVBoxLayout();
        picker->setSpacing(12);
        picker->addWidget(tintedLabel(localizedText(labels[i].first, labels[i].second), 14, 0.8, "#555555", Qt::AlignCenter),
                          0, Qt::AlignHCenter);
        auto* stepper = new Stepper(StepperGrid{0, double(upper[i]), 1}, [](double value) {
            return QString::asprintf("%02d", int(value));
        }, 70, 30);
        stepper->setObjectName(QString::fromLatin1(labels[i].first));
        stepper->onValueChange = [this, i](double value) {
            TimerDuration changed = duration_;
            (i == 0 ? changed.hours : i == 1 ? changed.minutes : changed.seconds) = int(value);
            setDuration(changed);
        };
        steppers_[std::size_t(i)] = stepper;
        picker->addWidget(stepper, 0, Qt::AlignHCenter);
        pickers->addLayout(picker);
    }
    pickers->addStretch(1);
    column->addLayout(pickers);

    auto* presets = new QVBoxLayout();
    presets->setSpacing(8);
    presets->addWidget(tintedLabel(localizedText("quick_presets", "Quick Presets"), 13, 0.6, "#888888", Qt::AlignLeading));
    auto* row = new QHBoxLayout();
    row->setSpacing(8);
    for (std::size_t i = 0; i < kPresets.size(); ++i) {
        auto* preset = new PaintedButton();
        preset->setObjectName(QString::fromLatin1(kPresets[i].first));
        preset->setLabel(QString::fromLatin1(kPresets[i].first));
        preset->setFont(DialogStyle::font(12, QFont::Medium));
        preset->setCornerRadius(6);
        preset->setMinimumContentHeight(26);
        preset->setHoverScale(1.0);
        preset->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
        const int seconds = kPresets[i].second;
        connect(preset, &QAbstractButton::clicked, this, [this, seconds] { setDuration(TimerDuration::split(seconds)); });
        presets_[i] = preset;
        row->addWidget(preset, 1);
    }
    presets->addLayout(row);
    column->addLayout(presets);

    auto* buttons = new QHBoxLayout();
    buttons->setSpacing(12);
    cancel_ = new SecondaryDialogButton(localizedText("cancel", "Cancel"), DialogButtonWidth::flexible(), std::move(onCancel));
    cancel_->setObjectName(QStringLiteral("cancel"));
    start_ = new PrimaryDialogButton(localizedText("start", "Start"), DialogButtonWidth::flexible(), false, [this] { start(); });
    start_->setObjectName(QStringLiteral("start"));
    buttons->addWidget(cancel_);
    buttons->addWidget(start_);
    column->addLayout(buttons);

    setDuration(TimerDuration::split(initialSeconds));
}

void TimerIntervalView::setDuration(const TimerDuration& duration) {
    duration_ = duration;
    steppers_[0]->setCurrentValue(duration.hours);
    steppers_[1]->setCurrentValue(duration.minutes);
    steppers_[2]->setCurrentValue(duration.seconds);
    gauge_->setTotalSeconds(duration.totalSeconds());
}

void TimerIntervalView::start() {
    const int seconds = duration_.totalSeconds();
    if (seconds < 1) return; // no countdown of nothing: the dialog stays
    if (onStart_) onStart_(seconds);
}

TimerIntervalDialog& TimerIntervalDialog::shared() {
    static TimerIntervalDialog dialog;
    return dialog;
}

TimerIntervalDialog::TimerIntervalDialog() : dialogManager_(std::make_unique<ModernDialogManager>()) {}
TimerIntervalDialog::~TimerIntervalDialog() = default;

void TimerIntervalDialog::show(std::function<void(int seconds)> onStart, int initialSeconds) {
    auto* view = new TimerIntervalView(
        initialSeconds,
        [this, onStart = std::move(onStart)](int seconds) {
            close();
            if (onStart) onStart(seconds);
        },
        [this] { close(); });
    dialogManager_->showCard("TimerIntervalDialog", "timer", localizedText("timer_interval_title", "Set Timer Duration"), std::nullopt,
                   400, view);
}

void TimerIntervalDialog::close() { dialogManager_->close(); }

ModernDialogWindow* TimerIntervalDialog::window() const { return dialogManager_->window(); }

TimerIntervalView* TimerIntervalDialog::view() const { return dynamic_cast<TimerIntervalView*>(dialogManager_->cardContent()); }

} // namespace orvessa
