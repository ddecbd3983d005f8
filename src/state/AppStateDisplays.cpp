// The displays the state knows, the display preference per set of displays, display changes, and
// the frame rectangles in points and as fractions of a display.
#include "AppState.h"
#include "AppStateCoding.h"

#include "services/capture/PartialScreenCaptureController.h"

#include <algorithm>
#include <cmath>

namespace orvessa {

void AppState::loadAvailableDisplays() {
    const DisplaySnapshot snapshot = displays_.snapshot();
    std::vector<DisplayID> ids;
    for (const Display& display : snapshot.displays) ids.push_back(display.id);
    if (ids.empty()) ids.push_back(snapshot.mainDisplayID);
    availableDisplays = std::move(ids);
}

std::string AppState::setupKey(const std::vector<DisplayID>& displays) {
    std::vector<DisplayID> sorted = displays;
    std::sort(sorted.begin(), sorted.end());
    std::string key;
    for (DisplayID id : sorted) {
        if (!key.empty()) key += ',';
        key += std::to_string(id);
    }
    return key;
}

std::optional<DisplayID> AppState::preferredDisplayForCurrentSetup() const {
    auto it = displaySetupPreferences.find(setupKey(availableDisplays.get()));
    if (it == displaySetupPreferences.end()) return std::nullopt;
    const auto& available = availableDisplays.get();
    if (std::find(available.begin(), available.end(), it->second) == available.end()) return std::nullopt;
    return it->second;
}

void AppState::savePreferredDisplayForCurrentSetup(DisplayID display) {
    displaySetupPreferences.insert_or_assign(setupKey(availableDisplays.get()), display);
    saveSettings();
}

void AppState::handleDisplayChange() {
    const std::vector<DisplayID> before = availableDisplays.get();
    loadAvailableDisplays();
    const std::vector<DisplayID> after = availableDisplays.get();
    auto contains = [](const std::vector<DisplayID>& list, DisplayID id) {
        return std::find(list.begin(), list.end(), id) != list.end();
    };
    if (!contains(after, selectedDisplay.get())) {
        selectedDisplay = displays_.snapshot().mainDisplayID;
        frameRect = std::nullopt;
    }
    // While idle the display set may bring back the display the user wants for it; a run keeps its
    // display unless it went away.
    if (!isMirroring.get()) {
        const std::string afterKey = setupKey(after);
        std::optional<DisplayID> candidate;
        if (auto preferred = displaySetupPreferences.find(afterKey);
            setupKey(before) != afterKey && preferred != displaySetupPreferences.end()) {
            candidate = preferred->second;
        } else if (lastSelectedDisplayID && !contains(before, *lastSelectedDisplayID) &&
                   contains(after, *lastSelectedDisplayID)) {
            candidate = lastSelectedDisplayID;
        }
        if (candidate && contains(after, *candidate) && *candidate != selectedDisplay.get()) {
            selectedDisplay = *candidate;
            frameRect = storedFrameRectForSelectedRatio();
        }
    }
    if (showFrame.get() || isMirroring.get()) {
        removeFrameOverlayKeepingDrawings();
        createFrameOverlay();
    }
    if (isMirroring.get()) moveCaptureToSelectedDisplay();
    saveSettings();
}

void AppState::updateDisplayWhileMirroring(DisplayID) {
    disableDrawingAndPointers();
    removeFrameOverlay();
    createFrameOverlay();
    moveCaptureToSelectedDisplay();
    if (showOverlay.get()) createFrameOverlay();
}

void AppState::moveCaptureToSelectedDisplay() {
    const RectL rect = calculateCaptureRect();
    if (captureController) captureController->updateDisplay(selectedDisplay.get(), rect);
    else startCaptureController(rect);
}

RectL AppState::getDisplayBounds(DisplayID display) const {
    const DisplaySnapshot snapshot = displays_.snapshot();
    const Display* found = snapshot.find(display);
    if (!found) return {};
    return RectL(0, 0, found->modeSize.width, found->modeSize.height);
}

std::optional<RectD> AppState::absoluteToRelativeRect(const RectL& rect, DisplayID display) const {
    const RectL bounds = getDisplayBounds(display);
    // A display without a mode (just disconnected) has no size to divide by.
    if (!(bounds.width > 0) || !(bounds.height > 0)) return std::nullopt;
    const RectD relative{rect.x / bounds.width, rect.y / bounds.height, std::fabs(rect.width) / bounds.width,
                         std::fabs(rect.height) / bounds.height};
    if (!appstate::isFinite(relative)) return std::nullopt;
    return relative;
}

RectL AppState::relativeToAbsoluteRect(const RectD& rect, DisplayID display) const {
    const RectL bounds = getDisplayBounds(display);
    return RectL(rect.x * bounds.width, rect.y * bounds.height, rect.width * bounds.width,
                 rect.height * bounds.height);
}

std::map<std::string, RectD> AppState::migrateFrameRectsToRelativeCoordinates(
    const std::map<std::string, RectD>& rects) {
    std::map<std::string, RectD> migrated;
    for (const auto& [id, rect] : rects) {
        if (!appstate::isFinite(rect)) continue;
        const bool inPoints = rect.x > 1 || rect.y > 1 || std::fabs(rect.width) > 1 || std::fabs(rect.height) > 1;
        std::optional<RectD> relative;
        if (inPoints) relative = absoluteToRelativeRect(RectL(rect), selectedDisplay.get());
        // Entries in points stay as they are until a display with a size can convert them.
        migrated.emplace(id, relative.value_or(rect));
    }
    if (migrated != rects) store_.set(kFrameRectByRatioKey, appstate::archived(migrated));
    return migrated;
}

} // namespace orvessa
