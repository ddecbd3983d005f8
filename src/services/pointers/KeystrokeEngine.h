#pragma once
// The keystroke display's state without a display: key labels grouped into rows as they are typed,
// the held modifiers, their fade-in and fade-out on a chain of one-shot timers that runs only while
// something changes, and the rows laid out as keycaps at the bottom of the frame. Times come from
// Clock, timers from the main scheduler, so tests run it on a manual clock. Main thread.
#include "models/Annotations.h"
#include "platform/display/Rects.h"
#include "platform/foundation/Clock.h"

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace orvessa {

class Timer;

class KeystrokeEngine {
public:
    struct KeyGroup {
        Clock::time_point lastKeyTime;
        Clock::time_point appearedAt;
        std::vector<std::string> labels;
    };
    struct Row {
        std::vector<std::string> labels;
        std::optional<std::size_t> groupIndex; // none: the held modifiers alone
    };
    struct Keycap {
        RectL rect;
        std::string label;
    };
    // One row ready to paint: its keycaps (equal widths), its opacity, the font scale of its labels
    // and whether it shows the held modifiers (a lighter keycap).
    struct PaintedRow {
        std::vector<Keycap> keycaps;
        double alpha = 1;
        double fontScale = 1;
        bool heldModifiers = false;
    };

    static constexpr double redrawInterval = 1.0 / 30, groupWindow = 0.75, keyLifetime = 2.0, fadeDuration = 0.5,
                            fadeInDuration = 0.15;
    static constexpr std::size_t maxGroups = 6, maxKeysPerGroup = 10;
    static constexpr double keycapPaddingX = 12, keycapPaddingY = 6, keycapSpacing = 6, keycapCornerRadius = 6,
                            rowSpacing = 8, bottomMargin = 20, topMargin = 16, sideMargin = 16, fontSize = 16;

    // `needsDisplay` redraws the frame view.
    explicit KeystrokeEngine(std::function<void()> needsDisplay);
    ~KeystrokeEngine();
    KeystrokeEngine(const KeystrokeEngine&) = delete;
    KeystrokeEngine& operator=(const KeystrokeEngine&) = delete;

    // Whether keystrokes are shown; read by every handler.
    std::function<bool()> isEnabled = [] { return true; };

    // A key pressed (`isRepeat`: the key was already down) with its label.
    void handleKeyDown(const std::string& label, bool isRepeat);
    // The held modifiers now, by name ("Ctrl", "Alt", "Super", "Shift" in any order); they are shown
    // in that order, in the interface language's words.
    void handleFlagsChanged(const std::vector<std::string>& modifiers);
    // Whether a key other than a modifier is held down. X repeats no raw key, so while one is held
    // every redraw tick keeps its group from fading, as repeats would.
    void setKeyHeld(bool held) { keyHeld_ = held; }
    // Forgets every group and held modifier (a screen saver or locker came up).
    void clear();

    // The rows to paint in `frame` now (draw steps 2 to 12): expired groups and the oldest ones that
    // do not fit are dropped. Nothing when there is nothing to show or no room at all.
    std::vector<PaintedRow> layout(const RectL& frame, const TextMeasurer& measurer, bool reduceMotion);
    // The label attributes at a font scale.
    static TextAttributes textAttributes(double fontScale);

    const std::vector<KeyGroup>& groups() const { return groups_; }
    const std::vector<std::string>& heldModifiers() const { return heldModifiers_; }
    bool modifiersConsumed() const { return modifiersConsumed_; }
    bool isRedrawScheduled() const;
    std::optional<double> nextRedrawDelay(Clock::time_point now) const;
    std::vector<Row> buildRows() const;
    double rowAlpha(const Row& row, Clock::time_point now, bool reduceMotion) const;

private:
    void scheduleRedrawTimerIfNeeded();
    void stopRedrawTimer();
    void redrawTick();
    void removeExpired(Clock::time_point now);
    void capAndFitGroups();
    bool removeOldestGroup();
    std::pair<std::vector<double>, std::vector<double>> measure(const std::vector<Row>& rows, double fontScale,
                                                                const TextMeasurer& measurer);
    static double totalStackHeight(const std::vector<double>& heights);

    std::function<void()> needsDisplay_;
    std::vector<std::string> heldModifiers_;
    std::vector<KeyGroup> groups_;
    Clock::time_point modifiersAppearedAt_{};
    bool modifiersConsumed_ = false;
    bool keyHeld_ = false;
    std::shared_ptr<Timer> redrawTimer_;
    std::map<std::string, SizeD> labelSizeCache_;
    const TextMeasurer* cachedMeasurer_ = nullptr;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

} // namespace orvessa
