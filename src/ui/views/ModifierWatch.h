#pragma once
// Alt as the desktop has it now, for windows that never have the keyboard focus and so get no key
// events: while running, the keyboard's modifiers are read every 50 ms (no key is read) and every
// change of Alt is reported. Main thread, on the main scheduler.
#include <QGuiApplication>

#include <functional>
#include <memory>

namespace orvessa {

class Timer;

class ModifierWatch {
public:
    using Query = std::function<Qt::KeyboardModifiers()>;
    static constexpr double kInterval = 0.05;

    // `changed` gets the new state of Alt.
    explicit ModifierWatch(std::function<void(bool alt)> changed);
    ~ModifierWatch();
    ModifierWatch(const ModifierWatch&) = delete;
    ModifierWatch& operator=(const ModifierWatch&) = delete;

    // Starts from `alt` as the caller knows it; running already, it only takes that state.
    void start(bool alt);
    void stop();
    bool isRunning() const { return static_cast<bool>(timer_); }

    // Where every watch reads the modifiers (QGuiApplication::queryKeyboardModifiers unless set).
    static void setQueryForTesting(Query query);

private:
    std::function<void(bool)> changed_;
    std::shared_ptr<Timer> timer_;
    bool alt_ = false;
};

} // namespace orvessa
