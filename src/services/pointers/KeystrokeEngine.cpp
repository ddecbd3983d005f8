#include "KeystrokeEngine.h"

#include "models/HotkeyFunction.h"
#include "platform/foundation/Scheduler.h"

#include <algorithm>

namespace orvessa {
namespace {

double secondsBetween(Clock::time_point from, Clock::time_point to) {
    return std::chrono::duration<double>(to - from).count();
}

// Long before any key: the modifiers' fade-in is over.
const Clock::time_point distantPast = Clock::time_point{} - std::chrono::hours(24 * 365 * 100);

// The held modifiers in their fixed order: Ctrl, Alt, Super, Shift, each named as the interface
// language's keyboards print it.
std::vector<std::string> orderedModifiers(const std::vector<std::string>& modifiers) {
    constexpr std::pair<const char*, HotkeyModifier> order[] = {{"Ctrl", HotkeyModifier::command},
                                                                 {"Alt", HotkeyModifier::option},
                                                                 {"Super", HotkeyModifier::control},
                                                                 {"Shift", HotkeyModifier::shift}};
    std::vector<std::string> ordered;
    for (auto [name, modifier] : order)
        if (std::find(modifiers.begin(), modifiers.end(), name) != modifiers.end()) ordered.push_back(modifierName(modifier));
    return ordered;
}

} // namespace

KeystrokeEngine::KeystrokeEngine(std::function<void()> needsDisplay)
    : needsDisplay_(std::move(needsDisplay)), modifiersAppearedAt_(distantPast) {}

KeystrokeEngine::~KeystrokeEngine() {
    *alive_ = false;
    stopRedrawTimer();
}

TextAttributes KeystrokeEngine::textAttributes(double fontScale) {
    TextAttributes attributes;
    attributes.fontSize = fontSize * fontScale;
    attributes.weight = TextAttributes::Weight::medium;
    attributes.color = Color{1, 1, 1, 1};
    return attributes;
}

void KeystrokeEngine::handleKeyDown(const std::string& label, bool isRepeat) {
    if (!isEnabled()) {
        groups_.clear();
        stopRedrawTimer();
        return;
    }
    const auto now = Clock::now();
    if (isRepeat && !groups_.empty()) {
        groups_.back().lastKeyTime = now;
    } else if (!heldModifiers_.empty()) {
        const bool extends = modifiersConsumed_ && !groups_.empty() &&
                             groups_.back().labels.size() <= maxKeysPerGroup - 1 &&
                             groups_.back().labels.size() >= heldModifiers_.size() &&
                             std::equal(heldModifiers_.begin(), heldModifiers_.end(), groups_.back().labels.begin());
        if (extends) {
            groups_.back().labels.push_back(label);
            groups_.back().lastKeyTime = now;
        } else {
            KeyGroup group{now, now, heldModifiers_};
            group.labels.push_back(label);
            groups_.push_back(std::move(group));
        }
        modifiersConsumed_ = true;
    } else if (!groups_.empty() && secondsBetween(groups_.back().lastKeyTime, now) < groupWindow &&
               groups_.back().labels.size() <= maxKeysPerGroup - 1) {
        groups_.back().labels.push_back(label);
        groups_.back().lastKeyTime = now;
    } else {
        groups_.push_back(KeyGroup{now, now, {label}});
    }
    if (needsDisplay_) needsDisplay_();
    scheduleRedrawTimerIfNeeded();
}

void KeystrokeEngine::handleFlagsChanged(const std::vector<std::string>& modifiers) {
    if (!isEnabled()) {
        heldModifiers_.clear();
        modifiersAppearedAt_ = distantPast;
        modifiersConsumed_ = false;
        stopRedrawTimer();
        return;
    }
    auto list = orderedModifiers(modifiers);
    if (list.empty() || list != heldModifiers_) modifiersConsumed_ = false;
    if (heldModifiers_.empty() && !list.empty()) modifiersAppearedAt_ = Clock::now();
    heldModifiers_ = std::move(list);
    if (needsDisplay_) needsDisplay_();
    scheduleRedrawTimerIfNeeded();
}

void KeystrokeEngine::clear() {
    const bool shown = !groups_.empty() || !heldModifiers_.empty();
    groups_.clear();
    heldModifiers_.clear();
    modifiersAppearedAt_ = distantPast;
    modifiersConsumed_ = false;
    keyHeld_ = false;
    stopRedrawTimer();
    if (shown && needsDisplay_) needsDisplay_();
}

bool KeystrokeEngine::isRedrawScheduled() const { return redrawTimer_ && redrawTimer_->isValid(); }

void KeystrokeEngine::stopRedrawTimer() {
    if (redrawTimer_) redrawTimer_->invalidate();
    redrawTimer_.reset();
}

void KeystrokeEngine::scheduleRedrawTimerIfNeeded() {
    const auto now = Clock::now();
    const bool young = std::any_of(groups_.begin(), groups_.end(),
                                   [&](const KeyGroup& g) { return secondsBetween(g.lastKeyTime, now) < keyLifetime; });
    if (heldModifiers_.empty() && !young) {
        stopRedrawTimer();
        return;
    }
    const auto delay = nextRedrawDelay(now);
    if (!delay) {
        stopRedrawTimer();
        return;
    }
    if (redrawTimer_) redrawTimer_->invalidate();
    redrawTimer_ = Timer::scheduled(*delay, false, [this, alive = std::weak_ptr<bool>(alive_)](Timer&) {
        if (alive.lock()) redrawTick();
    });
}

std::optional<double> KeystrokeEngine::nextRedrawDelay(Clock::time_point now) const {
    if (!heldModifiers_.empty() && secondsBetween(modifiersAppearedAt_, now) < fadeInDuration) return redrawInterval;
    for (const auto& g : groups_)
        if (secondsBetween(g.appearedAt, now) < fadeInDuration) return redrawInterval;
    for (const auto& g : groups_)
        if (secondsBetween(g.lastKeyTime, now) >= keyLifetime - fadeDuration) return redrawInterval;
    std::optional<Clock::time_point> earliest;
    auto consider = [&](Clock::time_point instant) {
        if (instant > now && (!earliest || instant < *earliest)) earliest = instant;
    };
    for (const auto& g : groups_) {
        consider(g.appearedAt + seconds(fadeInDuration));
        consider(g.lastKeyTime + seconds(keyLifetime - fadeDuration));
        consider(g.lastKeyTime + seconds(keyLifetime));
    }
    if (!heldModifiers_.empty()) consider(modifiersAppearedAt_ + seconds(fadeInDuration));
    if (!earliest) return std::nullopt;
    return secondsBetween(now, *earliest);
}

void KeystrokeEngine::redrawTick() {
    if (!isEnabled()) {
        heldModifiers_.clear();
        groups_.clear();
        stopRedrawTimer();
        return;
    }
    const auto now = Clock::now();
    if (keyHeld_ && !groups_.empty()) groups_.back().lastKeyTime = now;
    removeExpired(now);
    if (needsDisplay_) needsDisplay_();
    scheduleRedrawTimerIfNeeded();
}

void KeystrokeEngine::removeExpired(Clock::time_point now) {
    std::erase_if(groups_, [&](const KeyGroup& g) { return secondsBetween(g.lastKeyTime, now) > keyLifetime; });
}

void KeystrokeEngine::capAndFitGroups() {
    if (groups_.size() > maxGroups) groups_.erase(groups_.begin(), groups_.end() - static_cast<std::ptrdiff_t>(maxGroups));
}

bool KeystrokeEngine::removeOldestGroup() {
    if (groups_.size() < 2) return false;
    groups_.erase(groups_.begin());
    return true;
}

std::vector<KeystrokeEngine::Row> KeystrokeEngine::buildRows() const {
    std::vector<Row> rows;
    if (!heldModifiers_.empty() && !modifiersConsumed_) rows.push_back({heldModifiers_, std::nullopt});
    for (std::size_t i = groups_.size(); i-- > 0;) rows.push_back({groups_[i].labels, i});
    return rows;
}

std::pair<std::vector<double>, std::vector<double>> KeystrokeEngine::measure(const std::vector<Row>& rows, double s,
                                                                             const TextMeasurer& measurer) {
    if (cachedMeasurer_ != &measurer) {
        labelSizeCache_.clear();
        cachedMeasurer_ = &measurer;
    }
    const TextAttributes attributes = textAttributes(s);
    std::vector<double> widths, heights;
    for (const auto& row : rows) {
        if (row.labels.empty()) {
            widths.push_back(0);
            heights.push_back(keycapPaddingY * 2 * s);
            continue;
        }
        double w = 0, h = 0;
        for (const auto& label : row.labels) {
            SizeD size;
            if (s == 1) {
                auto it = labelSizeCache_.find(label);
                if (it == labelSizeCache_.end()) it = labelSizeCache_.emplace(label, measurer.size(label, attributes)).first;
                size = it->second;
            } else {
                size = measurer.size(label, attributes);
            }
            w = std::max(w, size.width);
            h = std::max(h, size.height);
        }
        const double n = static_cast<double>(row.labels.size());
        widths.push_back((w + 2 * keycapPaddingX * s) * n + keycapSpacing * s * (n - 1));
        heights.push_back(h + 2 * keycapPaddingY * s);
    }
    return {widths, heights};
}

double KeystrokeEngine::totalStackHeight(const std::vector<double>& heights) {
    if (heights.empty()) return 0;
    double sum = 0;
    for (double h : heights) sum += h;
    return sum + rowSpacing * static_cast<double>(heights.size() - 1);
}

double KeystrokeEngine::rowAlpha(const Row& row, Clock::time_point now, bool reduceMotion) const {
    auto fadeIn = [&](Clock::time_point since) {
        if (reduceMotion) return 1.0;
        const double t = secondsBetween(since, now);
        return t >= fadeInDuration ? 1.0 : std::max(t / fadeInDuration, 0.0);
    };
    if (!row.groupIndex) return fadeIn(modifiersAppearedAt_);
    const KeyGroup& g = groups_[*row.groupIndex];
    const double f = fadeIn(g.appearedAt);
    const double a = secondsBetween(g.lastKeyTime, now);
    return a < keyLifetime - fadeDuration ? f : f * std::max((keyLifetime - a) * 2, 0.0);
}

std::vector<KeystrokeEngine::PaintedRow> KeystrokeEngine::layout(const RectL& frame, const TextMeasurer& measurer,
                                                                 bool reduceMotion) {
    const auto now = Clock::now();
    removeExpired(now);
    if (heldModifiers_.empty() && groups_.empty()) return {};
    capAndFitGroups();
    const double availableHeight = frame.height - bottomMargin - topMargin;
    const double availableWidth = frame.width - 2 * sideMargin;
    // No room at all: nothing is drawn and nothing is dropped to make room.
    if (!(availableHeight > 0) || !(availableWidth > 0)) return {};
    auto rows = buildRows();
    auto [widths, heights] = measure(rows, 1, measurer);
    if (rows.size() >= 2) {
        while (groups_.size() > 1 && availableHeight < totalStackHeight(heights)) {
            if (!removeOldestGroup()) break;
            rows = buildRows();
            std::tie(widths, heights) = measure(rows, 1, measurer);
            if (rows.size() < 2) break;
        }
    }
    double s = 1;
    const double widest = widths.empty() ? 0 : *std::max_element(widths.begin(), widths.end());
    const double stack = totalStackHeight(heights);
    if (widest > 0 && stack > 0) s = std::min({1.0, availableWidth / widest, availableHeight / stack});
    if (s < 1) std::tie(widths, heights) = measure(rows, s, measurer);

    std::vector<PaintedRow> painted;
    const double midX = frame.x + frame.width / 2;
    double y = frame.y + bottomMargin;
    for (std::size_t r = 0; r < rows.size(); ++r) {
        PaintedRow row;
        row.alpha = rowAlpha(rows[r], now, reduceMotion);
        row.fontScale = s;
        row.heldModifiers = !rows[r].groupIndex;
        const double n = static_cast<double>(rows[r].labels.size());
        const double capWidth = n > 0 ? (widths[r] - keycapSpacing * s * (n - 1)) / n : 0;
        double x = midX - widths[r] / 2;
        for (const auto& label : rows[r].labels) {
            row.keycaps.push_back({RectL(x, y, capWidth, heights[r]), label});
            x += capWidth + keycapSpacing * s;
        }
        painted.push_back(std::move(row));
        y += heights[r] + rowSpacing * s;
    }
    return painted;
}

} // namespace orvessa
