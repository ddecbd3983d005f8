// The popup's Options section: the switches, the inset and opacity steppers and the window-size
// buttons.
#include "MenuBarViewParts.h"
#include "MenuBarViewSections.h"

#include "models/LocalizedText.h"

#include "controllers/MenuBarActions.h"
#include "controllers/SessionActions.h"
#include "state/AppState.h"
#include "ui/components/PaintedButton.h"
#include "ui/components/Stepper.h"
#include "ui/components/SwitchButton.h"
#include "ui/components/Transition.h"
#include "ui/components/Typography.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

#include <cmath>

namespace orvessa {

QWidget* MenuBarView::buildOptions() {
    options_ = new QWidget(content_);
    options_->setObjectName(QStringLiteral("options"));
    auto* box = new QVBoxLayout(options_);
    box->setContentsMargins(0, 0, 0, 0);
    box->setSpacing(0);
    AppState& s = appState_;
    auto addToggle = [&](const char* key, const char* english, const char* tooltipKey, const char* tooltip,
                         const char* icon, Published<bool>& setting, bool previewOnly = false) {
        auto* toggle = new SwitchButton();
        toggle->setObjectName(QString::fromLatin1(key));
        Published<bool>* bound = &setting;
        toggle->onToggle = [bound](bool on) { *bound = on; };
        auto* item = new OptionsItem(icon, toggle, options_);
        box->addWidget(item);
        rows_.push_back({item, key, english, tooltipKey, tooltip, toggle, bound, previewOnly});
    };
    auto addControl = [&](const char* key, const char* english, const char* tooltipKey, const char* tooltip,
                          const char* icon, QWidget* control) {
        auto* item = new OptionsItem(icon, control, options_);
        box->addWidget(item);
        rows_.push_back({item, key, english, tooltipKey, tooltip});
    };
    addToggle("always_show_frame", "Always Show Frame", "always_show_frame_tooltip",
              "Shows the frame even when mirroring is off.", "rectangle.dashed", s.showFrame);
    addToggle("lock_frame", "Lock Frame", "lock_frame_tooltip", "Lock the frame to prevent accidental drags or resizes.",
              "lock", s.lockFrame);
    insetStepper_ = new Stepper(StepperGrid{0, 50, 1},
                                [](double v) { return QString::number(static_cast<long long>(std::trunc(v))); }, 55, 18);
    insetStepper_->setObjectName(QStringLiteral("frame_padding"));
    insetStepper_->onValueChange = [this](double v) { MenuBarActions::updateInset(v, appState_, services_.actions); };
    addControl("frame_padding", "Frame Padding", "frame_padding_tooltip",
               "Adds padding to the frame overlay, useful for hiding share indicators in apps like Microsoft Teams.",
               "square.dashed", insetStepper_);
    opacityStepper_ = new Stepper(
        StepperGrid{0, 1, 0.1},
        [](double v) { return QString::number(static_cast<long long>(std::trunc(v * 100))) + QLatin1Char('%'); }, 73, 36);
    opacityStepper_->setObjectName(QStringLiteral("frame_opacity"));
    opacityStepper_->onValueChange = [this](double v) { MenuBarActions::updateOpacity(v, appState_, services_.actions); };
    addControl("frame_opacity", "Frame Opacity", "frame_opacity_tooltip", "Adjust the opacity of the frame border", "eye",
               opacityStepper_);

    auto* resizeFrame = new QWidget();
    auto* pair = new QHBoxLayout(resizeFrame);
    pair->setContentsMargins(0, 0, 0, 0);
    pair->setSpacing(4);
    snapButton_ = new PaintedButton(resizeFrame);
    autoButton_ = new PaintedButton(resizeFrame);
    snapButton_->setObjectName(QStringLiteral("snap_once"));
    autoButton_->setObjectName(QStringLiteral("auto_follow"));
    for (PaintedButton* b : {snapButton_, autoButton_}) {
        b->setFixedSize(32, 25);
        b->setMinimumContentHeight(25);
        b->setFont(Typography::font(Typography::body, QFont::Medium));
        pair->addWidget(b);
    }
    snapButton_->setLabel(QStringLiteral("1x"));
    connect(snapButton_, &QAbstractButton::clicked, this, [this] { services_.actions.snapFrameToActiveWindow(); });
    connect(autoButton_, &QAbstractButton::clicked, this, [this] { services_.actions.toggleAutoFollowActiveWindow(); });
    addControl("resize_frame_to_active_window", "Resize Frame To Active Window", "resize_frame_to_active_window_tooltip",
               "Resizes the frame to match the size and position of the currently active window.",
               "rectangle.and.arrow.up.right.and.arrow.down.left", resizeFrame);

    auto* resizeWindow = new QWidget();
    auto* single = new QHBoxLayout(resizeWindow);
    single->setContentsMargins(0, 0, 0, 0);
    resizeWindowButton_ = new PaintedButton(resizeWindow);
    resizeWindowButton_->setObjectName(QStringLiteral("resize_window_once"));
    resizeWindowButton_->setFixedSize(32, 25);
    resizeWindowButton_->setMinimumContentHeight(25);
    resizeWindowButton_->setFont(Typography::font(Typography::body, QFont::Medium));
    resizeWindowButton_->setLabel(QStringLiteral("1x"));
    single->addWidget(resizeWindowButton_);
    connect(resizeWindowButton_, &QAbstractButton::clicked, this,
            [this] { MenuBarActions::resizeActiveWindowToFrame(appState_, services_.actions); });
    addControl("resizeActiveWindowToFrame", "Resize Active Window To Frame", "resize_active_window_to_frame_tooltip",
               "Resizes the currently active window to match the size and position of the frame overlay.",
               "square.and.arrow.down.on.square", resizeWindow);

    addToggle("focus_overlay", "Focus Overlay", "focus_overlay_tooltip",
              "Dims the area outside the shared frame to focus attention on the shared content.", "target", s.showOverlay);
    addToggle("capture_cursor", "Capture Cursor", "capture_cursor_tooltip", "Shows the cursor in the mirrored image.",
              "cursorarrow", s.captureCursor);
    addToggle("show_mouse_clicks", "Show Mouse Clicks", "show_mouse_clicks_tooltip",
              "Indicates mouse clicks in the mirrored image.", "hand.tap", s.captureMouseClicks);
    addToggle("show_keystrokes", "Show Keystrokes", "show_keystrokes_tooltip",
              "Displays pressed keys in the mirrored image.", "keyboard", s.showKeystrokes);
    addToggle("blur_content", "Blur Content", "blur_content_tooltip", "Blurs the content in the mirrored image.", "drop",
              s.blurContent);
    addToggle("blur_apps", "Blur Apps", "blur_specific_apps_tooltip",
              "Blur only windows from selected apps instead of the entire preview.", "rectangle.on.rectangle.slash",
              s.blurSpecificApps);
    addToggle("exclude_apps_from_mirroring", "Exclude Apps from Mirroring", "exclude_apps_from_mirroring_tooltip",
              "Exclude windows from selected apps from being captured in the preview.", "eye.slash",
              s.excludeAppsFromMirroring);
    addToggle("hide_title_bar", "Hide Title Bar", "hide_title_bar_tooltip", "Hides the title bar of the Orvessa window.",
              "rectangle.topthird.inset.filled", s.hideTitleBar, true);
    addToggle("hide_preview_window", "Move Preview Window Off-Screen", "hide_preview_window_tooltip",
              "Moves the preview window off-screen so it's not visible but remains active for screen sharing.",
              "arrow.right.square", s.hidePreviewWindow, true);
    addToggle("preview_scale_1x1", "Preview Scale 1:1", "preview_scale_1x1_tooltip",
              "Display preview window at 1:1 scale instead of fitting to screen.", "arrow.up.left.and.arrow.down.right",
              s.usePreviewScale1x1, true);
    addToggle("pip_window", "Picture-in-Picture", "pip_window_tooltip",
              "Shows a small floating preview that stays on top. The full-size share window moves off-screen, so "
              "shared quality is unchanged.",
              "pip", s.showPipWindow);
    addToggle("toolbar", "Toolbar", "toolbar_tooltip", "Show or hide the drawing toolbar inside the frame.", "paintbrush",
              s.showToolbar);
    return options_;
}

void MenuBarView::refreshOptions(const QColor& accent) {
    AppState& s = appState_;
    optionsHeader_->setTitle(localizedText("options", "Options"));
    optionsHeader_->setExpanded(s.isOptionsSectionExpanded.get());
    Transition::setVisible(options_, s.isOptionsSectionExpanded.get(), menubar::kSectionMilliseconds);
    for (Row& row : rows_) {
        row.item->setTexts(localizedText(row.key.c_str(), row.defaultText.c_str()),
                           localizedText(row.tooltipKey.c_str(), row.tooltipDefault.c_str()));
        row.item->setVisible(!(row.previewOnly && s.virtualCameraEnabled.get()));
        if (row.toggle) {
            row.toggle->setAccentColor(accent);
            row.toggle->setOn(row.setting->get());
        }
    }
    for (Row& row : rows_)
        if (row.key == "hide_title_bar") row.item->setControlDisabled(s.isMirroring.get());
    insetStepper_->setCurrentValue(s.insetInPixels.get());
    opacityStepper_->setCurrentValue(s.frameOpacity.get());
    snapButton_->setPlainToolTip(localizedText("resize_frame_once_tooltip", "Resize frame to active window once"));
    resizeWindowButton_->setPlainToolTip(localizedText("resize_active_window_once_tooltip", "Resize active window to frame once"));
    autoButton_->setLabel(localizedText("auto", "Auto"));
    autoButton_->setPlainToolTip(localizedText("auto_follow_active_window_tooltip",
                                      "Automatically adjusts the frame to follow and match the size of the currently "
                                      "active window."));
    PaintedButton::Colors autoColors;
    autoColors.background = QColor(128, 128, 128, 26);
    autoColors.selectedBackground = accent;
    autoButton_->setColors(autoColors);
    autoButton_->setSelected(s.autoFollowActiveWindow.get());
    PaintedButton::Colors onceColors;
    snapButton_->setColors(onceColors);
    resizeWindowButton_->setColors(onceColors);
}

} // namespace orvessa
