#pragma once
// The countdown's duration dialog: a clock face with the chosen length, hours (0–23), minutes and
// seconds (0–59) on steppers, six presets, Cancel and Start. Start from one second on closes it and
// hands over the length; below that it does nothing. One at a time: asked for while open, it only
// comes forward, keeping its values and the closures it opened with. Main thread.
#include "platform/foundation/Cancellable.h"

#include <QWidget>

#include <array>
#include <functional>

namespace orvessa {

class AccentColorManager;
class ModernDialogManager;
class ModernDialogWindow;
class PaintedButton;
class PrimaryDialogButton;
class SecondaryDialogButton;
class Stepper;

// A length in whole seconds split into the dialog's three columns (the hours not limited to a day).
struct TimerDuration {
    int hours = 0, minutes = 0, seconds = 0;

    static TimerDuration split(int totalSeconds);
    int totalSeconds() const { return hours * 3600 + minutes * 60 + seconds; }
};

// The clock face: a ring in the accent colour round the length as a clock shows it.
class TimerGaugeView : public QWidget {
public:
    explicit TimerGaugeView(AccentColorManager* accent = nullptr, QWidget* parent = nullptr);

    void setTotalSeconds(int seconds);
    QString formattedTime() const;
    QColor ringColor() const;
    QSize sizeHint() const override { return QSize(160, 190); }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    AccentColorManager& accent_;
    Cancellable accentObserver_;
    int totalSeconds_ = 0;
};

class TimerIntervalView : public QWidget {
public:
    // The presets' titles and lengths.
    static constexpr std::array<std::pair<const char*, int>, 6> kPresets{
        {{"30s", 30}, {"1m", 60}, {"5m", 300}, {"10m", 600}, {"15m", 900}, {"30m", 1800}}};

    TimerIntervalView(int initialSeconds, std::function<void(int seconds)> onStart, std::function<void()> onCancel,
                      AccentColorManager* accent = nullptr, QWidget* parent = nullptr);

    const TimerDuration& duration() const { return duration_; }
    TimerGaugeView* gauge() const { return gauge_; }
    // Hours, minutes, seconds.
    Stepper* stepper(int column) const { return steppers_[std::size_t(column)]; }
    PaintedButton* preset(int index) const { return presets_[std::size_t(index)]; }
    SecondaryDialogButton* cancelButton() const { return cancel_; }
    PrimaryDialogButton* startButton() const { return start_; }

private:
    void setDuration(const TimerDuration& duration);
    void start();

    TimerDuration duration_;
    std::function<void(int)> onStart_;
    TimerGaugeView* gauge_;
    std::array<Stepper*, 3> steppers_{};
    std::array<PaintedButton*, 6> presets_{};
    SecondaryDialogButton* cancel_ = nullptr;
    PrimaryDialogButton* start_ = nullptr;
};

class TimerIntervalDialog {
public:
    static TimerIntervalDialog& shared();
    TimerIntervalDialog();
    ~TimerIntervalDialog();

    // Opens the dialog at `initialSeconds` (0–86 399). Start closes it, then calls `onStart` with
    // the length; Cancel only closes it.
    void show(std::function<void(int seconds)> onStart, int initialSeconds);

    ModernDialogWindow* window() const;
    TimerIntervalView* view() const;

private:
    void close();

    std::unique_ptr<ModernDialogManager> dialogManager_;
};

} // namespace orvessa
