#pragma once
// A frame overlay over an application state: the state's harness (private store, fake displays,
// manual clock) with the application's overlay parts, whose frame view parts record what the views
// do with them (the pointers, the keystrokes, the countdown and the toolbar's window draw nothing).
#include "app/FrameOverlayParts.h"
#include "state/AppStateHarness.h"
#include "support/QtApplication.h"
#include "ui/views/FrameViewParts.h"

#include <string>
#include <vector>

namespace orvessa::test {

// The display the widgets tests put their frame on.
inline const RectL kDisplay(0, 0, 1440, 900);
// A blue border and the dimming the frame tests set.
inline const Color kBlue{0, 0, 1, 1};
inline const Color kDim{0, 0, 0, 0.4};

class RecordingViewParts final : public FrameViewParts {
public:
    class ToolbarWindow final : public FrameToolbarWindow {
    public:
        explicit ToolbarWindow(std::vector<std::string>& log) : log_(log) {}
        void updateFrameRect(const RectL& r) override { log_.push_back("toolbar.updateFrameRect" + text(r)); }
        void updateDisplayID(DisplayID id) override { log_.push_back("toolbar.updateDisplayID(" + std::to_string(id) + ")"); }
        void updateDisplayBounds(const RectL& r) override { log_.push_back("toolbar.updateDisplayBounds" + text(r)); }
        void orderFront() override { log_.push_back("toolbar.orderFront"); }
        void orderOut() override { log_.push_back("toolbar.orderOut"); }

    private:
        std::vector<std::string>& log_;
    };
    class Keystrokes final : public KeystrokeOverlay {
    public:
        explicit Keystrokes(RecordingViewParts& parts) : parts_(parts) {}
        void setIsEnabled(std::function<bool()> enabled) override {
            parts_.log.push_back("keystrokes.setIsEnabled");
            parts_.keystrokesEnabled = std::move(enabled);
        }

    private:
        RecordingViewParts& parts_;
    };
    class Clicks final : public MouseClickPointer {
    public:
        explicit Clicks(RecordingViewParts& parts) : parts_(parts) {}
        void setClickColor(const Color& color) override {
            parts_.log.push_back("clicks.setClickColor(" + std::to_string(color.red) + "," + std::to_string(color.blue) + ")");
        }
        void setIsEnabled(std::function<bool()> enabled) override {
            parts_.log.push_back("clicks.setIsEnabled");
            parts_.clicksEnabled = std::move(enabled);
        }

    private:
        RecordingViewParts& parts_;
    };

    static std::string text(const RectL& r) {
        std::string out = "(";
        for (const double value : {r.x, r.y, r.width, r.height}) {
            if (out.size() > 1) out += ',';
            out += std::to_string(int(value));
        }
        return out + ")";
    }

    std::unique_ptr<KeystrokeOverlay> makeKeystrokeOverlay(std::function<void()>) override {
        log.push_back("makeKeystrokeOverlay");
        return std::make_unique<Keystrokes>(*this);
    }
    std::unique_ptr<MouseClickPointer> makeMouseClickPointer(std::function<void()>) override {
        log.push_back("makeMouseClickPointer");
        return std::make_unique<Clicks>(*this);
    }
    // The pointers record what the view asks of them.
    class Pointers final : public SpotlightPointer, public LaserPointer, public ZoomPointer {
    public:
        explicit Pointers(std::vector<std::string>& log) : log_(log) {}
        void setSpotlightRadius(double r) override { log_.push_back("spotlight.radius(" + std::to_string(int(r)) + ")"); }
        void setLaserSize(double size) override { log_.push_back("laser.size(" + std::to_string(int(size)) + ")"); }
        void setZoomLevel(double level) override { log_.push_back("zoom.level(" + std::to_string(int(level * 10)) + "/10)"); }
        void startScreenshotCapture() override { log_.push_back("zoom.start"); }
        void stopScreenshotCapture() override { log_.push_back("zoom.stop"); }

    private:
        std::vector<std::string>& log_;
    };
    std::unique_ptr<SpotlightPointer> makeSpotlightPointer(std::function<void()> needsDisplay) override {
        if (realPointers) return realPointers->makeSpotlightPointer(std::move(needsDisplay));
        return std::make_unique<Pointers>(log);
    }
    std::unique_ptr<LaserPointer> makeLaserPointer(std::function<void()> needsDisplay) override {
        if (realPointers) return realPointers->makeLaserPointer(std::move(needsDisplay));
        return std::make_unique<Pointers>(log);
    }
    std::unique_ptr<ZoomPointer> makeZoomPointer(std::function<void()> needsDisplay, DisplayID display) override {
        if (realPointers) return realPointers->makeZoomPointer(std::move(needsDisplay), display);
        return std::make_unique<Pointers>(log);
    }
    std::unique_ptr<FrameToolbarWindow> makeToolbarWindow(std::shared_ptr<Toolbar> toolbar, AppState& state, const RectL& bounds,
                                                          DisplayID display) override {
        log.push_back("makeToolbarWindow" + text(bounds) + " on " + std::to_string(display));
        if (realToolbarWindow) return realToolbarWindow(std::move(toolbar), state, bounds, display);
        return std::make_unique<ToolbarWindow>(log);
    }
    void showToolboxHintIfNeeded(DefaultsStore& store) override {
        log.push_back("showToolboxHintIfNeeded");
        FrameViewParts::showToolboxHintIfNeeded(store);
    }
    void bindCountdownTimer(AppState&, std::function<void()> onTick) override {
        log.push_back("bindCountdownTimer");
        countdownTick = std::move(onTick);
    }

    std::vector<std::string> take() { return std::exchange(log, {}); }

    std::vector<std::string> log;
    std::function<bool()> keystrokesEnabled, clicksEnabled;
    std::function<void()> countdownTick;
    // When set, the laser, the spotlight and the magnifier are these parts' (the application's ones,
    // which paint), not recordings.
    FrameViewParts* realPointers = nullptr;
    // When set, the toolbar's window is this one (the application's), not a recording.
    std::function<std::unique_ptr<FrameToolbarWindow>(std::shared_ptr<Toolbar>, AppState&, const RectL&, DisplayID)>
        realToolbarWindow;
};

// The overlay's parts with following the active window recorded.
class OverlayParts final : public FrameOverlayParts {
public:
    OverlayParts(DisplayList& displays, RecordingViewParts& view) : FrameOverlayParts(displays, &view), view_(view) {}
    void startAutoFollowIfConditionsMet(AppState&) override { view_.log.push_back("startAutoFollowIfConditionsMet"); }
    void stopAutoFollowActiveWindow(AppState&) override { view_.log.push_back("stopAutoFollowActiveWindow"); }

private:
    RecordingViewParts& view_;
};

class FrameHarness : public AppStateHarness {
public:
    explicit FrameHarness(DisplaySnapshot displays = twoDisplays()) : AppStateHarness(std::move(displays)) {
        qtApplication();
        make = [this](DefaultsStore& store, DisplayList& list, NotificationCenter& notifications) {
            AppStateServices services = startupServices();
            services.parts = &parts;
            return std::make_unique<AppState>(store, list, notifications, std::move(services));
        };
    }
    ~FrameHarness() {
        state.reset();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    // Runs Qt's events and the manual scheduler's due work until `done` holds or the time is up.
    bool until(const std::function<bool()>& done, std::chrono::milliseconds timeout = std::chrono::seconds(10)) {
        return processEventsUntil(
            [&] {
                scheduler.runPending();
                return done();
            },
            timeout);
    }

    RecordingViewParts viewParts;
    OverlayParts parts{displays, viewParts};
};

} // namespace orvessa::test
