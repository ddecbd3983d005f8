#include "CustomColorPicker.h"

#include "SettingsPageParts.h"

#include "models/ColorQt.h"
#include "models/ColorWheel.h"
#include "platform/ui/SymbolPainter.h"
#include "services/appearance/AccentColorManager.h"
#include "ui/components/SettingsColors.h"
#include "ui/components/Typography.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>
#include <QShowEvent>
#include <QSignalBlocker>
#include <QSlider>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>
#include <numbers>

namespace orvessa {
namespace {

constexpr int kSliderSteps = 1000;

// The marker: a white ring of 20 px with a soft shadow below it; the pointer goes through it.
class Marker final : public QWidget {
public:
    static constexpr int kSide = 26;
    explicit Marker(QWidget* parent) : QWidget(parent) {
        setObjectName(QStringLiteral("color_marker"));
        setAttribute(Qt::WA_TransparentForMouseEvents);
        setFixedSize(kSide, kSide);
    }
    void placeAt(QPointF centre) { move(int(std::lround(centre.x() - kSide / 2.0)), int(std::lround(centre.y() - kSide / 2.0))); }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const QPointF centre(kSide / 2.0, kSide / 2.0);
        painter.setBrush(Qt::NoBrush);
        painter.setPen(QPen(QColor(0, 0, 0, 77), 4));
        painter.drawEllipse(centre + QPointF(0, 1), 8.5, 8.5);
        painter.setPen(QPen(Qt::white, 3));
        painter.drawEllipse(centre, 8.5, 8.5);
    }
};

} // namespace

ColorSwatch::ColorSwatch(std::function<QColor()> color, QWidget* parent) : QAbstractButton(parent), color_(std::move(color)) {
    setFocusPolicy(Qt::NoFocus);
    setFixedSize(sizeHint());
}

void ColorSwatch::setChosen(bool chosen) {
    if (chosen == chosen_) return;
    chosen_ = chosen;
    update();
}

void ColorSwatch::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QColor color = color_();
    if (chosen_) {
        painter.setPen(QPen(color, 2, Qt::SolidLine, Qt::FlatCap, Qt::MiterJoin));
        painter.setBrush(Qt::NoBrush);
        painter.drawRoundedRect(QRectF(rect()).adjusted(1, 1, -1, -1), 8, 8);
    }
    painter.setPen(Qt::NoPen);
    painter.setBrush(color);
    const QRectF disc(8, 8, 40, 40);
    painter.drawEllipse(disc);
    if (chosen_) SymbolPainter::draw("checkmark", painter, QRectF(20, 20, 16, 16), readableColorOn(color), true);
}

ColorWheelView::ColorWheelView(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("color_wheel"));
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

void ColorWheelView::setBrightness(double brightness) {
    if (brightness == brightness_) return;
    brightness_ = brightness;
    update();
}

void ColorWheelView::paintEvent(QPaintEvent*) {
    const qreal ratio = devicePixelRatioF();
    const QSize pixels(int(std::ceil(width() * ratio)), int(std::ceil(height() * ratio)));
    if (cache_.size() != pixels || cachedBrightness_ != brightness_) {
        QImage colours(pixels, QImage::Format_ARGB32_Premultiplied);
        colours.setDevicePixelRatio(ratio);
        colours.fill(Qt::transparent);
        QPainter painter(&colours);
        // Square, fitted into the space.
        const qreal radius = std::min(width(), height()) / 2.0;
        const QPointF centre(width() / 2.0, height() / 2.0);
        painter.setPen(Qt::NoPen);
        // The wedges without antialiasing (hundreds of soft edges meeting at the centre would blend
        // into a moiré), a pixel past the rim: the round cut at the rim below is the one soft edge.
        for (int k = 0; k < 360; ++k) {
            const double from = k * std::numbers::pi / 180, to = (k + 1) * std::numbers::pi / 180;
            QPainterPath wedge(centre);
            wedge.lineTo(centre + QPointF(std::cos(from), std::sin(from)) * (radius + 1));
            // A hair past the next edge, so that no seam shows between wedges.
            wedge.lineTo(centre + QPointF(std::cos(to + 0.002), std::sin(to + 0.002)) * (radius + 1));
            wedge.closeSubpath();
            painter.fillPath(wedge, QColor::fromHsvF(k / 360.0, 1, brightness_, 1));
        }
        QRadialGradient white(centre, radius);
        white.setColorAt(0, Qt::white);
        white.setColorAt(1, QColor(255, 255, 255, 0));
        painter.setBrush(white);
        painter.drawEllipse(centre, radius + 1, radius + 1);
        painter.end();
        cache_ = QImage(pixels, QImage::Format_ARGB32_Premultiplied);
        cache_.setDevicePixelRatio(ratio);
        cache_.fill(Qt::transparent);
        QPainter round(&cache_);
        round.setRenderHint(QPainter::Antialiasing);
        round.setPen(Qt::NoPen);
        round.setBrush(QBrush(colours));
        round.drawEllipse(centre, radius, radius);
        cachedBrightness_ = brightness_;
    }
    QPainter(this).drawImage(QPointF(0, 0), cache_);
}

// The wheel and its marker; a press and every drag choose on the wheel.
class CustomColorPicker::WheelArea final : public QWidget {
public:
    WheelArea(CustomColorPicker& picker, int size) : QWidget(&picker), picker_(picker) {
        setObjectName(QStringLiteral("color_wheel_area"));
        setFixedSize(size, size);
        wheel = new ColorWheelView(this);
        wheel->setGeometry(rect());
        marker = new Marker(this);
    }
    ColorWheelView* wheel;
    Marker* marker;

protected:
    void mousePressEvent(QMouseEvent* event) override {
        if (event->button() != Qt::LeftButton) return;
        dragging_ = true;
        changed_ = false;
        choose(event->position(), true);
    }
    void mouseMoveEvent(QMouseEvent* event) override {
        if (dragging_) choose(event->position(), false);
    }
    void mouseReleaseEvent(QMouseEvent* event) override {
        if (event->button() != Qt::LeftButton || !dragging_) return;
        dragging_ = false;
        if (changed_) picker_.updateColor(true);
    }

private:
    void choose(QPointF point, bool store) {
        if (!ColorWheel::selectionAt({point.x(), point.y()}, width())) return;
        changed_ = !store;
        picker_.handleColorWheelSelection(point, store);
    }

    CustomColorPicker& picker_;
    bool dragging_ = false;
    bool changed_ = false; // since the press was stored
};

CustomColorPicker::CustomColorPicker(AccentColorManager& accentColors, Color color, Values start, int wheelSize, QWidget* parent)
    : QWidget(parent), accentColors_(accentColors), selectedColor_(color), values_(start), wheelSize_(wheelSize) {
    setObjectName(QStringLiteral("custom_color_picker"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(12);
    swatch_ = new ColorSwatch([this] { return toQColor(selectedColor_); }, this);
    swatch_->setObjectName(QStringLiteral("accent_custom"));
    connect(swatch_, &QAbstractButton::clicked, this, [this] {
        if (onCircleClick) onCircleClick();
        setExpanded(!isExpanded());
    });
    column->addWidget(swatch_, 0, Qt::AlignLeft);

    editor_ = new QWidget(this);
    editor_->setObjectName(QStringLiteral("custom_color_editor"));
    auto* editor = new QHBoxLayout(editor_);
    editor->setContentsMargins(0, 0, 0, 0);
    editor->setSpacing(20);
    auto* area = new WheelArea(*this, wheelSize_);
    wheelArea_ = area;
    wheel_ = area->wheel;
    area->setParent(editor_);
    editor->addWidget(area, 0, Qt::AlignTop);
    auto* sliders = new QVBoxLayout();
    sliders->setSpacing(16);
    sliders->addWidget(sliderGroup("sun.max.fill", "Brightness", "brightness", brightnessSlider_, brightnessValue_));
    sliders->addWidget(sliderGroup("circle.lefthalf.filled", "Opacity", "opacity", opacitySlider_, opacityValue_));
    sliders->addStretch(1);
    editor->addLayout(sliders, 1);
    editor_->hide();
    column->addWidget(editor_);
    updateSelectedPosition();
    showValues();
}

QWidget* CustomColorPicker::sliderGroup(const char* symbol, const char* key, const char* name, QSlider*& slider, QLabel*& value) {
    auto* group = new QWidget(editor_);
    auto* box = new QVBoxLayout(group);
    box->setContentsMargins(0, 0, 0, 0);
    box->setSpacing(4);
    auto* row = new QHBoxLayout();
    row->setSpacing(6);
    auto* icon = new SymbolView(symbol, 12, group);
    symbols_.push_back(icon);
    row->addWidget(icon);
    QLabel* caption = plainLabel(group, Typography::font(Typography::caption + 1), false);
    // The two names are keys of their own.
    caption->setText(localizedText(key, key));
    caption->setProperty("textKey", QString::fromLatin1(key));
    captions_.push_back(caption);
    row->addWidget(caption);
    row->addStretch(1);
    value = plainLabel(group, Typography::font(Typography::caption + 1), false);
    value->setObjectName(QString::fromLatin1(name) + QStringLiteral("_value"));
    captions_.push_back(value);
    row->addWidget(value);
    box->addLayout(row);
    slider = new QSlider(Qt::Horizontal, group);
    slider->setObjectName(QString::fromLatin1(name) + QStringLiteral("_slider"));
    slider->setRange(0, kSliderSteps);
    QSlider* self = slider;
    connect(slider, &QSlider::valueChanged, this, [this, self](int step) { sliderMoved(self, step); });
    connect(slider, &QSlider::sliderReleased, this, [this] { updateColor(true); });
    box->addWidget(slider);
    return group;
}

void CustomColorPicker::setExpanded(bool expanded) { editor_->setVisible(expanded); }

bool CustomColorPicker::isExpanded() const { return !editor_->isHidden(); }

void CustomColorPicker::refresh(bool dark) {
    swatch_->setChosen(accentColors_.selectedAccentColor.get() == AccentColorOption::custom);
    swatch_->update();
    const QColor secondary = SettingsColors::secondaryText(dark);
    for (QLabel* caption : captions_) {
        setTextColor(caption, secondary);
        if (const QString key = caption->property("textKey").toString(); !key.isEmpty())
            caption->setText(localizedText(key.toLatin1().constData(), key.toLatin1().constData()));
    }
    for (QWidget* symbol : symbols_) static_cast<SymbolView*>(symbol)->setColor(secondary);
}

void CustomColorPicker::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    if (event->spontaneous()) return;
    extractColorComponents();
    updateSelectedPosition();
    showValues();
    if (accentColors_.selectedAccentColor.get() == AccentColorOption::custom) setExpanded(true);
}

void CustomColorPicker::handleColorWheelSelection(QPointF point, bool store) {
    const auto selection = ColorWheel::selectionAt({point.x(), point.y()}, wheelSize_);
    if (!selection) return;
    values_.hue = selection->hue;
    values_.saturation = selection->saturation;
    updateColor(store);
    updateSelectedPosition();
}

void CustomColorPicker::sliderMoved(QSlider* slider, int step) {
    const double value = double(step) / kSliderSteps;
    if (slider == brightnessSlider_) values_.brightness = value;
    else values_.opacity = value;
    showValues();
    // While the handle is dragged the colour follows; its release stores it.
    updateColor(!slider->isSliderDown());
}

void CustomColorPicker::updateColor(bool store) {
    selectedColor_ = fromQColor(QColor::fromHsvF(values_.hue, values_.saturation, values_.brightness, values_.opacity));
    swatch_->update();
    if (onColorChange) onColorChange(selectedColor_, store);
}

void CustomColorPicker::extractColorComponents() {
    const QColor color = toQColor(selectedColor_).toHsv();
    if (!color.isValid()) return;
    // Greys have no hue (-1): they sit at hue 0.
    values_.hue = std::max<qreal>(color.hsvHueF(), 0);
    values_.saturation = color.hsvSaturationF();
    values_.brightness = color.valueF();
    values_.opacity = color.alphaF();
}

void CustomColorPicker::updateSelectedPosition() {
    const ColorWheel::Point point = ColorWheel::position(values_.hue, values_.saturation, wheelSize_);
    selectedPosition_ = QPointF(point.x, point.y);
    static_cast<WheelArea*>(wheelArea_)->marker->placeAt(selectedPosition_);
}

void CustomColorPicker::showValues() {
    const QSignalBlocker brightness(brightnessSlider_), opacity(opacitySlider_);
    brightnessSlider_->setValue(int(std::lround(values_.brightness * kSliderSteps)));
    opacitySlider_->setValue(int(std::lround(values_.opacity * kSliderSteps)));
    wheel_->setBrightness(values_.brightness);
    brightnessValue_->setText(QString::fromStdString(ColorWheel::percentText(values_.brightness)));
    opacityValue_->setText(QString::fromStdString(ColorWheel::percentText(values_.opacity)));
}

} // namespace orvessa
