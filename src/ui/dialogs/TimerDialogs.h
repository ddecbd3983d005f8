#pragma once
// The countdown's two dialogs as the toolbar's timer asks for them: the shared duration dialog and
// the shared notice that the time is up. Main thread.
#include "services/toolbar/ToolbarTimer.h"

namespace orvessa {

class SharedTimerDialogs final : public TimerDialogs {
public:
    void showIntervalDialog(int initialSeconds, std::function<void(int seconds)> onStart) override;
    void showCompletedDialog() override;
};

} // namespace orvessa
