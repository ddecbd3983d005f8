#include "SettingsReactions.h"

#include "SessionActions.h"
#include "models/Localization.h"
#include "platform/foundation/DefaultsStore.h"
#include "platform/foundation/Scheduler.h"
#include "services/toolbar/Toolbar.h"
#include "state/AppState.h"

namespace orvessa {

SettingsReactions::SettingsReactions(AppState& appState, SessionActions& actions, DefaultsStore& store)
    : appState_(appState), actions_(actions), store_(store) {
    AppState& s = appState_;
    SessionActions& a = actions_;
    react(s.showFrame, [&a](bool) {
        a.toggleFrame();
        a.saveSettings();
    });
    react(s.lockFrame, [&a](bool) { a.saveSettings(); });
    react(s.showOverlay, [&s, &a](bool) {
        if (!s.showFrame.get() && !s.isMirroring.get()) return;
        a.createFrameOverlay();
        a.saveSettings();
    });
    auto captureSettings = [&s, &a](bool) {
        if (s.isMirroring.get()) a.updateCaptureSettings();
        a.saveSettings();
    };
    react(s.captureCursor, captureSettings);
    react(s.captureMouseClicks, captureSettings);
    react(s.showKeystrokes, [&s, &a](bool on) {
        if (on && !s.hasAccessibilityPermission.get()) {
            a.requestAccessibilityPermission(localizedString(
                "accessibility_permission_keystrokes",
                "To display pressed keys, Orvessa needs accessibility permissions. Please enable this in System "
                "Settings → Privacy & Security → Accessibility."));
            s.showKeystrokes = false;
            return;
        }
        a.saveSettings();
        a.refreshKeystrokeOverlay();
    });
    react(s.blurContent, [&a](bool on) {
        if (a.hasCaptureController()) a.updateBlurEffect(on);
        a.saveSettings();
    });
    react(s.blurSpecificApps, [this, &s, &a](bool on) {
        if (on) {
            if (!s.hasAccessibilityPermission.get()) {
                a.requestAccessibilityPermission(localizedString(
                    "accessibility_permission_blur_apps",
                    "To blur windows from selected apps, Orvessa needs accessibility permissions. Please enable this "
                    "in System Settings → Privacy & Security → Accessibility."));
                s.blurSpecificApps = false;
                return;
            }
            if (s.blurredApps.get().empty()) showNoAppsNoticeOnce();
        }
        a.saveSettings();
    });
    react(s.excludeAppsFromMirroring, [this, &s, &a](bool on) {
        if (on && s.excludedApps.get().empty()) showNoAppsNoticeOnce();
        a.saveSettings();
        a.updateExcludedAppsFilter();
        a.updateWindowObserverState();
    });
    react(s.hideTitleBar, [&a](bool) { a.saveSettings(); });
    react(s.hidePreviewWindow, [&a](bool) {
        a.updatePreviewWindowPosition();
        a.saveSettings();
    });
    react(s.usePreviewScale1x1, [&s, &a](bool) {
        a.saveSettings();
        if (s.isMirroring.get()) a.updateCaptureRect();
    });
    react(s.showPipWindow, [&a](bool) { a.updatePipWindowVisibility(); });
    react(s.showToolbar, [&s, &a](bool) {
        a.saveSettings();
        if (s.showFrame.get() || s.isMirroring.get()) a.createFrameOverlay();
    });
    // The toolbar's buttons take their new size; an overlay on screen is rebuilt with it, else the
    // next one is made at that size.
    react(s.toolbarSize, [&s, &a](ToolbarSize toolbarSize) {
        if (s.toolbar) s.toolbar->toolbarSize = size(toolbarSize);
        if (s.showFrame.get() || s.isMirroring.get()) a.createFrameOverlay();
        a.saveSettings();
    });
}

SettingsReactions::~SettingsReactions() { *alive_ = false; }

template <class T, class React>
void SettingsReactions::react(T& property, React reaction) {
    using Value = std::decay_t<decltype(property.get())>;
    // The value the last reaction saw; the one the property holds now counts as seen.
    auto seen = std::make_shared<Value>(property.get());
    std::weak_ptr<bool> alive = alive_;
    T* watched = &property;
    // Published tells its subscribers before it stores the value: the reaction waits one turn of
    // the main queue, then compares what the property holds with what it saw last.
    property.publisher()
        .sink([alive, watched, seen, reaction](const Value&) {
            MainQueue::async([alive, watched, seen, reaction] {
                auto living = alive.lock();
                if (!living || !*living || watched->get() == *seen) return;
                *seen = watched->get();
                reaction(*seen);
            });
        })
        .store(cancellables_);
}

void SettingsReactions::showNoAppsNoticeOnce() {
    if (store_.boolForKey(kNoAppsSelectedDialogShownKey)) return;
    actions_.showNoAppsSelectedDialog();
}

} // namespace orvessa
