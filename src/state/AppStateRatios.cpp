// Which aspect ratio the frame has, and the ratios the user saves. A switch of ratio keeps the
// outgoing frame for its ratio and brings back the incoming ratio's own.
#include "AppState.h"
#include "SessionParts.h"

#include "models/FrameGeometry.h"
#include "models/Uuid.h"
#include "platform/foundation/NotificationCenter.h"

#include <algorithm>

namespace orvessa {
namespace {
constexpr const char* kDeletedRatioFallback = "16:9";
} // namespace

AspectRatio AppState::getEffectiveAspectRatio() const {
    return effectiveAspectRatio(selectedAspectRatio.get(), useCustomSize.get(), customWidth.get(), customHeight.get());
}

bool AppState::isUserCreatedRatioSelected() const {
    const auto& saved = savedRatios.get();
    const std::string& id = selectedAspectRatio.get().id;
    return std::any_of(saved.begin(), saved.end(), [&](const SavedRatio& r) { return r.id == id; });
}

bool AppState::isRatioLocked() const {
    const auto& locks = lockRatioByRatio.get();
    auto entry = locks.find(selectedAspectRatio.get().id);
    return entry != locks.end() && entry->second;
}

void AppState::switchAspectRatio(const AspectRatio& ratio, bool custom) {
    storeFrameRectForSelectedRatio();
    parts_->clearDrawings();
    selectedAspectRatio = ratio;
    useCustomSize = custom;
    frameRect = storedFrameRectForSelectedRatio();
    layOutFrameForRatio();
    saveSettings();
}

void AppState::layOutFrameForRatio() {
    createFrameOverlay();
    if (showFrame.get() || isMirroring.get()) {
        if (!frameRect.get()) parts_->resetFramePosition();
    } else {
        removeFrameOverlay();
    }
    if (isMirroring.get()) updateCaptureRect();
}

void AppState::selectSavedRatio(const SavedRatio& ratio) { switchAspectRatio(ratio.toAspectRatio(), false); }

std::optional<AspectRatio> AppState::ratioWithID(const std::string& id) const {
    if (const AspectRatio* preset = AspectRatio::preset(id)) return *preset;
    const auto& saved = savedRatios.get();
    auto own = std::find_if(saved.begin(), saved.end(), [&](const SavedRatio& r) { return r.id == id; });
    if (own != saved.end()) return own->toAspectRatio();
    return std::nullopt;
}

void AppState::applyRatioHotkey(const std::string& id) {
    // The preset "Custom" is found before a saved ratio of that id.
    if (const std::optional<AspectRatio> ratio = ratioWithID(id)) switchAspectRatio(*ratio, id == "Custom");
}

void AppState::addSavedRatio() {
    SavedRatio ratio{Uuid::random().text(), "", 16, 9};
    auto saved = savedRatios.get();
    saved.push_back(ratio);
    savedRatios = std::move(saved);
    pendingEditRatioID = ratio.id;
    selectSavedRatio(ratio);
    saveSettings();
}

void AppState::updateSavedRatio(const SavedRatio& ratio) {
    auto saved = savedRatios.get();
    auto own = std::find_if(saved.begin(), saved.end(), [&](const SavedRatio& r) { return r.id == ratio.id; });
    if (own == saved.end()) return;
    *own = ratio;
    savedRatios = std::move(saved);
    if (selectedAspectRatio.get().id == ratio.id) selectedAspectRatio = ratio.toAspectRatio();
    saveSettings();
}

void AppState::deleteSavedRatio(const std::string& id) {
    const bool wasSelected = selectedAspectRatio.get().id == id;
    auto saved = savedRatios.get();
    std::erase_if(saved, [&](const SavedRatio& r) { return r.id == id; });
    savedRatios = std::move(saved);

    const std::string hotkey = "ratio_" + id;
    if (hotkeyLetters.get().count(hotkey)) {
        auto letters = hotkeyLetters.get();
        letters.erase(hotkey);
        hotkeyLetters = std::move(letters);
        saveSettings();
        center_.post("UpdateHotkeys", nullptr, {{"object", hotkeyLetters.get()}});
    }

    if (wasSelected) {
        const AspectRatio* fallback = AspectRatio::preset(kDeletedRatioFallback);
        if (!fallback) {
            saveSettings();
            return;
        }
        selectedAspectRatio = *fallback;
        useCustomSize = false;
        auto locks = lockRatioByRatio.get();
        locks.erase(id);
        lockRatioByRatio = std::move(locks);
        // The deleted ratio's own frame stays stored; the fallback's comes back.
        frameRect = storedFrameRectForSelectedRatio();
        layOutFrameForRatio();
    }
    saveSettings();
}

} // namespace orvessa
