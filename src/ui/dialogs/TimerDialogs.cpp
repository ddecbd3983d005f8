#include "TimerDialogs.h"

#include "TimerCompletedDialog.h"
#include "TimerIntervalDialog.h"

namespace orvessa {

void SharedTimerDialogs::showIntervalDialog(int initialSeconds, std::function<void(int seconds)> onStart) {
    TimerIntervalDialog::shared().show(std::move(onStart), initialSeconds);
}

// The countdown asks for nothing when the notice is dismissed.
void SharedTimerDialogs::showCompletedDialog() { TimerCompletedDialog::shared().show(); }

} // namespace orvessa
