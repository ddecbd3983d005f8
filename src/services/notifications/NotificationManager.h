#pragma once
// The state of the toast: a short message that confirms a result or a refusal and hides itself
// after three seconds. The toast window observes it and draws it.
#include "models/Color.h"
#include "platform/foundation/Published.h"
#include "platform/foundation/Scheduler.h"

#include <memory>
#include <string>

namespace orvessa {

class NotificationManager : public ObservableObject {
public:
    static constexpr Color successBackgroundColor = Color::fromRGB255(36, 55, 48);
    static constexpr Color successTextColor = Color::fromRGB255(95, 207, 146);
    static constexpr Color errorBackgroundColor = Color::fromRGB255(95, 31, 31);
    static constexpr Color errorTextColor = Color::fromRGB255(255, 143, 143);

    static NotificationManager& shared();

    NotificationManager();
    ~NotificationManager();
    NotificationManager(const NotificationManager&) = delete;
    NotificationManager& operator=(const NotificationManager&) = delete;

    Published<bool> showToast{false, this};
    Published<std::string> toastMessage{std::string(), this};
    Published<Color> toastBackgroundColor{successBackgroundColor, this};
    Published<Color> toastTextColor{successTextColor, this};

    // Shows `message` (already localised) and hides it 3 s later on the main queue. Each call
    // schedules its own hide and cancels none: a toast shown 2 s after another goes with the
    // first one's hide, 1 s later. Main thread.
    void showNotification(const std::string& message, Color backgroundColor, Color textColor);
    void showSuccessNotification(const std::string& message);
    void showErrorNotification(const std::string& message);

private:
    // Lets a pending hide see that its manager is gone.
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

} // namespace orvessa
