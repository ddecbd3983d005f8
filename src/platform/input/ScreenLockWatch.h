#pragma once
// Whether the desktop's screen saver or locker is active, as the session bus's
// org.freedesktop.ScreenSaver (GetActive) and logind's session (LockedHint) tell it, asked once a
// second while this object exists. Either one saying so counts. Main thread.
#include <functional>
#include <memory>

namespace orvessa {

class Timer;

class ScreenLockWatch {
public:
    // `changed` runs on the main thread whenever the answer changes.
    explicit ScreenLockWatch(std::function<void(bool locked)> changed);
    ~ScreenLockWatch();
    ScreenLockWatch(const ScreenLockWatch&) = delete;
    ScreenLockWatch& operator=(const ScreenLockWatch&) = delete;

    bool isLocked() const { return screenSaverActive_ || sessionLocked_; }

private:
    void ask();
    void update(bool* field, bool value);

    std::function<void(bool)> changed_;
    bool screenSaverActive_ = false, sessionLocked_ = false;
    std::shared_ptr<Timer> timer_;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

} // namespace orvessa
