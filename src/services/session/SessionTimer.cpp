#include "SessionTimer.h"

#include "platform/foundation/Scheduler.h"

#include <chrono>
#include <cstdio>

namespace orvessa {

SessionTimer::~SessionTimer() {
    if (timer_) timer_->invalidate();
}

std::string SessionTimer::format(long long seconds) {
    if (seconds < 0) seconds = 0;
    char text[32];
    std::snprintf(text, sizeof text, "%02lld:%02lld:%02lld", seconds / 3600, (seconds % 3600) / 60, seconds % 60);
    return text;
}

void SessionTimer::start() {
    startTime_ = Clock::now();
    if (timer_) timer_->invalidate();
    updateElapsedTime();
    std::weak_ptr<SessionTimer> weak = weak_from_this();
    timer_ = Timer::scheduled(1.0, true, [weak](Timer&) {
        if (auto self = weak.lock()) self->updateElapsedTime();
    });
}

void SessionTimer::stop() {
    if (timer_) timer_->invalidate();
    timer_.reset();
    startTime_.reset();
    elapsedTime = kZero;
    lastUpdateValue_ = kZero;
}

void SessionTimer::updateElapsedTime() {
    if (!startTime_) {
        if (elapsedTime.get() != kZero) publish(kZero);
        return;
    }
    const auto elapsed = std::chrono::duration_cast<std::chrono::seconds>(Clock::now() - *startTime_).count();
    std::string text = format(elapsed);
    if (text == lastUpdateValue_) return;
    lastUpdateValue_ = text;
    publish(std::move(text));
}

void SessionTimer::publish(std::string text) {
    std::weak_ptr<SessionTimer> weak = weak_from_this();
    MainQueue::async([weak, text = std::move(text)] {
        if (auto self = weak.lock()) self->elapsedTime = text;
    });
}

} // namespace orvessa
