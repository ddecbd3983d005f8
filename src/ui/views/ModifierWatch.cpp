#include "ModifierWatch.h"

#include "platform/foundation/Scheduler.h"

namespace orvessa {
namespace {
ModifierWatch::Query& query() {
    static ModifierWatch::Query current;
    return current;
}
} // namespace

ModifierWatch::ModifierWatch(std::function<void(bool)> changed) : changed_(std::move(changed)) {}

ModifierWatch::~ModifierWatch() { stop(); }

void ModifierWatch::setQueryForTesting(Query q) { query() = std::move(q); }

void ModifierWatch::start(bool alt) {
    alt_ = alt;
    if (timer_) return;
    // The timer is invalidated before the watch goes, so it never reaches a watch that is gone.
    timer_ = Timer::scheduled(kInterval, true, [this](Timer&) {
        const Qt::KeyboardModifiers modifiers = query() ? query()() : QGuiApplication::queryKeyboardModifiers();
        const bool alt = modifiers.testFlag(Qt::AltModifier);
        if (alt == alt_) return;
        alt_ = alt;
        changed_(alt);
    });
}

void ModifierWatch::stop() {
    if (!timer_) return;
    timer_->invalidate();
    timer_.reset();
}

} // namespace orvessa
