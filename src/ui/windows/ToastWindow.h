#pragma once
// The toast's window: floating above every other window of ours (the toolbar, the frame's windows,
// the picture-in-picture window and the open popup), never focused, letting every click through to
// what lies below, sized to its ToastView. It fades in and out over 0.3 s (a run-loop timer stepping its
// opacity) where a compositor can show that, and appears and goes at once where none runs.
#include "OverrideRedirectWindow.h"

#include "models/Color.h"

#include <functional>
#include <memory>

namespace orvessa {

class Timer;
class ToastView;

class ToastWindow final : public OverrideRedirectWindow {
public:
    // Above the border (1002) and the open popup (1003): a toast beneath them could not be read.
    static constexpr int kLevel = 1004;
    static constexpr int kFadeMilliseconds = 300;

    ToastWindow(const QString& message, Color backgroundColor, Color textColor);
    ~ToastWindow() override;

    ToastView& view() const { return *view_; }
    // Ordered front at opacity 0, then to 1.
    void fadeIn();
    // To opacity 0, then hidden; `completion` runs after that (at once without a compositor).
    void fadeOut(std::function<void()> completion);

private:
    void animateOpacity(double to, std::function<void()> completion);

    ToastView* view_;
    std::shared_ptr<Timer> fade_;
};

} // namespace orvessa
