#pragma once
// The custom accent colour's picker: one round swatch of the colour, and beside it, while open, a
// hue and saturation wheel with a marker and two sliders for brightness and opacity. A click on the
// swatch runs its action (the Appearance tab selects the custom accent) and opens or closes the
// editor; the editor opens by itself when shown while the custom accent is the chosen one. Every
// change goes to `onColorChange` at once; it is marked to be stored when a press or a release
// ends it, not while the pointer drags. Also the swatch look of the tab's other accent buttons.
// Main thread.
#include "models/Color.h"

#include <QAbstractButton>
#include <QImage>

#include <functional>
#include <vector>

class QLabel;
class QSlider;

namespace orvessa {

class AccentColorManager;

// A 40 px disc of a colour on a rounded outline (in the colour while chosen, with a white check
// mark on the disc), 56 px square. The colour is asked for at every paint.
class ColorSwatch final : public QAbstractButton {
public:
    ColorSwatch(std::function<QColor()> color, QWidget* parent = nullptr);
    void setChosen(bool chosen);
    bool isChosen() const { return chosen_; }
    QColor color() const { return color_(); }
    QSize sizeHint() const override { return {56, 56}; }
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    std::function<QColor()> color_;
    bool chosen_ = false;
};

// The hue and saturation wheel at one brightness: 360 wedges of the pure hues under a white centre
// fading out towards the rim.
class ColorWheelView final : public QWidget {
public:
    explicit ColorWheelView(QWidget* parent = nullptr);
    void setBrightness(double brightness);
    double brightness() const { return brightness_; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    double brightness_ = 1;
    QImage cache_;
    double cachedBrightness_ = -1;
};

class CustomColorPicker final : public QWidget {
public:
    struct Values {
        double hue = 0;
        double saturation = 1;
        double brightness = 1;
        double opacity = 1;
    };

    // Edits `color`, starting from `start` until shown.
    CustomColorPicker(AccentColorManager& accentColors, Color color, Values start, int wheelSize, QWidget* parent = nullptr);

    std::function<void()> onCircleClick;
    // The new colour, and whether it is to be stored now.
    std::function<void(const Color& color, bool store)> onColorChange;

    void setExpanded(bool expanded);
    bool isExpanded() const;
    // The swatch's choice and the texts' colours.
    void refresh(bool dark);

    Color selectedColor() const { return selectedColor_; }
    Values values() const { return values_; }
    // The marker's centre in the wheel's coordinates.
    QPointF selectedPosition() const { return selectedPosition_; }
    ColorSwatch* swatch() const { return swatch_; }
    QWidget* wheelArea() const { return wheelArea_; }
    ColorWheelView* wheel() const { return wheel_; }
    QSlider* brightnessSlider() const { return brightnessSlider_; }
    QSlider* opacitySlider() const { return opacitySlider_; }
    QLabel* brightnessValue() const { return brightnessValue_; }
    QLabel* opacityValue() const { return opacityValue_; }

protected:
    void showEvent(QShowEvent* event) override;

private:
    class WheelArea;

    QWidget* sliderGroup(const char* symbol, const char* key, const char* name, QSlider*& slider, QLabel*& value);
    void handleColorWheelSelection(QPointF point, bool store);
    void sliderMoved(QSlider* slider, int value);
    void updateColor(bool store);
    void extractColorComponents();
    void updateSelectedPosition();
    void showValues();

    AccentColorManager& accentColors_;
    Color selectedColor_;
    Values values_;
    int wheelSize_;
    QPointF selectedPosition_;
    ColorSwatch* swatch_ = nullptr;
    QWidget* editor_ = nullptr;
    QWidget* wheelArea_ = nullptr;
    ColorWheelView* wheel_ = nullptr;
    QSlider* brightnessSlider_ = nullptr;
    QSlider* opacitySlider_ = nullptr;
    QLabel* brightnessValue_ = nullptr;
    QLabel* opacityValue_ = nullptr;
    std::vector<QLabel*> captions_;
    std::vector<QWidget*> symbols_;
};

} // namespace orvessa
