#include "platform/foundation/ManualScheduler.h"
#include "services/notifications/NotificationManager.h"

#include <gtest/gtest.h>

using namespace orvessa;

TEST(NotificationManager, ShowsAToastForThreeSeconds) {
    ManualScheduler scheduler;
    NotificationManager manager;
    EXPECT_FALSE(manager.showToast.get());
    EXPECT_EQ(manager.toastBackgroundColor.get(), NotificationManager::successBackgroundColor);

    std::vector<std::string> order;
    auto shown = manager.showToast.publisher().sink([&](const bool& on) {
        // The message and colours are in place before the toast shows.
        order.push_back(on ? "show:" + manager.toastMessage.get() : "hide");
    });
    manager.showErrorNotification("Not allowed");
    EXPECT_EQ(manager.toastBackgroundColor.get(), Color::fromRGB255(95, 31, 31));
    EXPECT_EQ(manager.toastTextColor.get(), Color::fromRGB255(255, 143, 143));
    scheduler.advance(2.999);
    EXPECT_TRUE(manager.showToast.get());
    scheduler.advance(0.001);
    EXPECT_FALSE(manager.showToast.get());
    // Hiding keeps the last message and colours.
    EXPECT_EQ(manager.toastMessage.get(), "Not allowed");
    EXPECT_EQ(manager.toastTextColor.get(), NotificationManager::errorTextColor);
    EXPECT_EQ(order, (std::vector<std::string>{"hide", "show:Not allowed", "hide"}));

    manager.showSuccessNotification("Mirroring started");
    EXPECT_EQ(manager.toastBackgroundColor.get(), Color::fromRGB255(36, 55, 48));
    EXPECT_EQ(manager.toastTextColor.get(), Color::fromRGB255(95, 207, 146));
}

TEST(NotificationManager, TheFirstToastsHideAlsoHidesASecondOne) {
    ManualScheduler scheduler;
    NotificationManager manager;
    manager.showSuccessNotification("First");
    scheduler.advance(2.0);
    manager.showSuccessNotification("Second");
    scheduler.advance(0.999);
    EXPECT_TRUE(manager.showToast.get());
    scheduler.advance(0.001); // 3 s after the first
    EXPECT_FALSE(manager.showToast.get());
    EXPECT_EQ(manager.toastMessage.get(), "Second");
    scheduler.advance(2.0); // the second call's hide finds it hidden
    EXPECT_FALSE(manager.showToast.get());
    EXPECT_EQ(scheduler.pendingCount(), 0u);
}

TEST(NotificationManager, APendingHideOutlivesItsManagerHarmlessly) {
    ManualScheduler scheduler;
    {
        NotificationManager manager;
        manager.showSuccessNotification("Bye");
    }
    scheduler.advance(3.0);
    EXPECT_EQ(scheduler.pendingCount(), 0u);
}
