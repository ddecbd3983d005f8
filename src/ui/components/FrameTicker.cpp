#include "FrameTicker.h"

#include "platform/foundation/Published.h"

#include <QTimer>

#include <chrono>
#include <memory>

namespace orvessa::FrameTicker {
namespace {

struct Ticker {
    detail::SubscriberList<> listeners;
    int count = 0;
    std::unique_ptr<QTimer> timer;
};

Ticker& ticker() {
    static Ticker* const shared = new Ticker; // lives as long as the program: timers end with the event loop
    return *shared;
}

} // namespace

Cancellable subscribe(std::function<void()> tick) {
    Ticker& t = ticker();
    auto inner = std::make_shared<Cancellable>(t.listeners.add(std::move(tick)));
    if (t.count++ == 0) {
        if (!t.timer) {
            t.timer = std::make_unique<QTimer>();
            t.timer->setTimerType(Qt::PreciseTimer);
            t.timer->setInterval(1000 / kFramesPerSecond);
            QObject::connect(t.timer.get(), &QTimer::timeout, [] { ticker().listeners.send(); });
        }
        t.timer->start();
    }
    return Cancellable([inner] {
        inner->cancel();
        Ticker& t = ticker();
        if (--t.count == 0 && t.timer) t.timer->stop();
    });
}

double now() {
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

bool isRunning() { return ticker().timer && ticker().timer->isActive(); }

} // namespace orvessa::FrameTicker
