#include "ToolbarTimer.h"

#include "platform/foundation/Scheduler.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace orvessa {

int timerDialogInitialSeconds(double last) {
    if (!std::isfinite(last)) return 60;
    if (last < 0) return 0;
    if (last >= 86400) return 86399;
    return static_cast<int>(last);
}

std::string formattedTime(long long s) {
    const long long hours = s / 3600, minutes = (s % 3600) / 60, secs = s % 60;
    char text[48];
    if (s < 3600) std::snprintf(text, sizeof text, "%02lld:%02lld", minutes, secs);
    else std::snprintf(text, sizeof text, "%02lld:%02lld:%02lld", hours, minutes, secs);
    return text;
}

CountdownDisplay countdownDisplay(double remaining, double interval) {
    CountdownDisplay display;
    // Whole seconds, fractions dropped; a value beyond any countdown is held at a large bound.
    const double clamped = std::isfinite(remaining) ? std::clamp(remaining, 0.0, 1e9) : 0.0;
    const long long s = static_cast<long long>(clamped);
    display.text = formattedTime(s);
    display.redText = remaining <= 10;
    display.ringColor = remaining <= 10   ? CountdownDisplay::RingColor::red
                        : remaining <= 30 ? CountdownDisplay::RingColor::amber
                                          : CountdownDisplay::RingColor::accent;
    const double total = std::isfinite(interval) ? std::trunc(interval) : 60;
    display.spanDegrees = total < 1 ? 0 : 360.0 * static_cast<double>(s) / total;
    return display;
}

ToolbarTimer::~ToolbarTimer() {
    if (countdownTimer_) countdownTimer_->invalidate();
}

double ToolbarTimer::totalSeconds() const { return appState_ ? appState_->countdownTimerInterval.get() : 60; }

void ToolbarTimer::notify() {
    if (onTimerTick_) onTimerTick_();
}

void ToolbarTimer::showTimerIntervalDialog() {
    if (!appState_ || !dialogs_) return;
    dialogs_->showIntervalDialog(timerDialogInitialSeconds(appState_->lastUsedTimerInterval.get()),
                                 [weak = weak_from_this()](int seconds) {
                                     auto self = weak.lock();
                                     if (!self || !self->appState_) return;
                                     // Kept for the next time only once a countdown starts with it.
                                     self->appState_->lastUsedTimerInterval = seconds;
                                     if (self->appState_->saveSettings) self->appState_->saveSettings();
                                     self->startTimer(seconds);
                                 });
}

void ToolbarTimer::startTimer(double interval) {
    if (!appState_) return;
    appState_->countdownTimerInterval = interval;
    appState_->countdownTimerRemaining = interval;
    appState_->isCountdownTimerActive = true;
    if (countdownTimer_) countdownTimer_->invalidate();
    countdownTimer_ = Timer::scheduled(1.0, true, [weak = weak_from_this()](Timer&) {
        if (auto self = weak.lock()) self->tick();
    });
    notify();
}

void ToolbarTimer::tick() {
    if (!appState_) return;
    const double remaining = appState_->countdownTimerRemaining.get();
    if (remaining > 0) {
        appState_->countdownTimerRemaining = remaining - 1;
        notify();
        return;
    }
    stopTimer();
    if (dialogs_) dialogs_->showCompletedDialog();
}

void ToolbarTimer::stopTimer() {
    if (countdownTimer_) countdownTimer_->invalidate();
    countdownTimer_.reset();
    if (appState_) {
        appState_->isCountdownTimerActive = false;
        appState_->countdownTimerRemaining = 0;
    }
    notify();
}

} // namespace orvessa
