#pragma once
// The frame overlay of the state and the toolbar's window, as the application has them: the real
// FrameOverlay with its windows, its pointers, keystrokes and countdown from the presenter parts,
// and the frame hint.
#include "state/SessionParts.h"

#include "ui/views/FrameViewParts.h"

#include <memory>

namespace orvessa {

class FrameOverlay;
class PresenterParts;
class SharedTimerDialogs;

class FrameOverlayParts : public SessionParts {
public:
    // `displays` places the windows; `viewParts` (when given) outlives these parts.
    explicit FrameOverlayParts(DisplayList& displays, FrameViewParts* viewParts = nullptr);
    ~FrameOverlayParts() override;

    FrameOverlay* frameOverlay() const { return overlay_.get(); }
    FrameToolbarWindow* toolbarWindow() const { return toolbarWindow_.get(); }

    bool hasFrameOverlay() override { return overlay_ != nullptr; }
    void makeFrameOverlay(AppState& state, const FrameOverlaySettings& settings,
                          std::optional<FrameAnnotations::DrawingState> drawings) override;
    void updateFrameOverlay(const FrameOverlaySettings& settings) override;
    void closeFrameOverlay() override;
    bool hasToolbarWindow() override { return toolbarWindow_ != nullptr; }
    void makeToolbarWindow(AppState& state, const RectL& displayBounds, DisplayID display) override;
    void updateToolbarWindowDisplay(DisplayID display, const RectL& displayBounds) override;
    void showToolbarWindow(bool front) override;
    void showFrameHintIfNeeded(DefaultsStore& store) override;

    std::optional<RectL> calculateFrameRect() override;
    void clearDrawings() override;
    void resetFramePosition() override;
    void handleToolbarAction(const ToolbarAction& action) override;
    void setFrameViewNeedsDisplay() override;
    std::optional<FrameAnnotations::DrawingState> getDrawingState() override;
    void closeAllToolbarMenus() override;
    std::optional<std::int64_t> frameOverlayWindowNumber() override;

private:
    DisplayList& displays_;
    std::unique_ptr<SharedTimerDialogs> timerDialogs_;
    std::unique_ptr<PresenterParts> ownViewParts_;
    FrameViewParts& viewParts_;
    std::unique_ptr<FrameToolbarWindow> toolbarWindow_;
    std::unique_ptr<FrameOverlay> overlay_;
};

} // namespace orvessa
