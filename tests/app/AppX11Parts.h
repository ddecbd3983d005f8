#pragma once
// What the tests of the running application on the test X server share: the frame overlay's
// stand-in, alerts that answer as closed and the user's clicks through xdotool.
#include "state/AlertPresenter.h"
#include "state/AppState.h"
#include "state/SessionParts.h"
#include "services/capture/PartialScreenCaptureController.h"
#include "support/Process.h"
#include "support/QtApplication.h"

#include <QWidget>

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace orvessa::test {

// Stands in for the frame overlay, which is not part of the application yet: the live frame is
// the state's frame rectangle.
class StateFrame final : public SessionParts {
public:
    void bindWindowTracker(AppState& state) override { state_ = &state; }
    std::optional<RectL> calculateFrameRect() override { return state_ ? state_->frameRect.get() : std::nullopt; }

private:
    AppState* state_ = nullptr;
};

// Answers every alert as closed, without showing it.
class NoAlerts final : public AlertPresenter {
public:
    int runModal(const AlertContent&) override { return -1; }
    void openHelpPage(const std::string&) override {}
};

// Runs an xdotool command; our events go on meanwhile (a loaded machine may take a while).
inline void run(const std::vector<std::string>& command) {
    Process process(command);
    ASSERT_TRUE(processEventsUntil([&] { return !process.running(); }, std::chrono::seconds(30))) << command[1] << " hangs";
    ASSERT_EQ(process.wait(std::chrono::seconds(0)), 0);
}

// Moves the pointer to a point of the root and clicks there.
inline void clickAt(QPoint at) {
    run({"xdotool", "mousemove", std::to_string(at.x()), std::to_string(at.y())});
    run({"xdotool", "click", "1"});
}

inline void click(QWidget* widget) { clickAt(widget->mapToGlobal(widget->rect().center())); }

// Ends a run with `stop` (as quitting does) and waits until its capture controller is gone: a
// stopped controller lets go of its stream in the background and reads the displays until then.
inline void stopAndAwaitCapture(AppState* state, const std::function<void()>& stop) {
    std::weak_ptr<PartialScreenCaptureController> controller = state ? state->captureController : nullptr;
    stop();
    EXPECT_TRUE(processEventsUntil([&] { return controller.expired(); })) << "the stopped capture never let go";
}

} // namespace orvessa::test
