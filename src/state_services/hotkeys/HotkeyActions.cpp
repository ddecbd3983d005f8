// What each hotkey does. The setting switches only change the setting: the settings' reactions
// apply and save it, as they do for the same switch in the popup or the settings window.
#include "HotkeyManager.h"

#include "models/HotkeyFunction.h"
#include "platform/foundation/Log.h"
#include "state/AppState.h"

namespace orvessa {
namespace {
void toggle(Published<bool>& flag) { flag = !flag.get(); }
} // namespace

void HotkeyManager::executeFunction(const std::string& id) {
    AppState& s = appState_;
    const auto function = fromRawValue<HotkeyFunction>(std::string_view(id));
    if (!function) {
        if (id.starts_with(kRatioPrefix)) s.applyRatioHotkey(id.substr(kRatioPrefix.size()));
        else printLine("Unknown function: " + id);
        return;
    }
    switch (*function) {
    case HotkeyFunction::mirroringShortcut:
        if (s.isMirroring.get()) s.stopCapture();
        else s.startCapture();
        break;
    case HotkeyFunction::alwaysShowFrame: toggle(s.showFrame); break;
    case HotkeyFunction::focusOverlay: toggle(s.showOverlay); break;
    case HotkeyFunction::captureCursor: toggle(s.captureCursor); break;
    case HotkeyFunction::showMouseClicks: toggle(s.captureMouseClicks); break;
    case HotkeyFunction::blurContent: toggle(s.blurContent); break;
    case HotkeyFunction::blurSpecificApps: toggle(s.blurSpecificApps); break;
    case HotkeyFunction::hidePreviewWindow: toggle(s.hidePreviewWindow); break;
    case HotkeyFunction::resizeFrameToActiveWindowOneTime: s.snapFrameToActiveWindow(); break;
    case HotkeyFunction::resizeFrameToActiveWindowAuto: s.toggleAutoFollowActiveWindow(); break;
    case HotkeyFunction::toggleToolbar: s.toggleToolbarAction(); break;
    case HotkeyFunction::toggleToolbarVisibility: toggle(s.showToolbar); break;
    case HotkeyFunction::rotatePosition: s.rotatePositionAction(); break;
    case HotkeyFunction::toggleSpotlight: s.toggleSpotlightAction(); break;
    case HotkeyFunction::toggleLaserPointer: s.toggleLaserPointerAction(); break;
    case HotkeyFunction::toggleZoomPointer: s.toggleZoomPointerAction(); break;
    case HotkeyFunction::toggleKeystrokes: s.toggleKeystrokesAction(); break;
    case HotkeyFunction::toggleTimer: s.toggleTimerAction(); break;
    case HotkeyFunction::togglePausePlay: s.togglePausePlayAction(); break;
    case HotkeyFunction::resizeActiveWindowToFrame:
        if (s.showFrame.get() || s.isMirroring.get()) {
            const RectL rect = s.calculateCaptureRect();
            s.resizeActiveWindow({rect.width, rect.height}, {rect.x, rect.y});
        }
        break;
    case HotkeyFunction::openMenu:
        if (env_.toggleMenuWindow) env_.toggleMenuWindow();
        break;
    case HotkeyFunction::lockFrame: toggle(s.lockFrame); break;
    case HotkeyFunction::pipWindow: toggle(s.showPipWindow); break;
    }
}

} // namespace orvessa
