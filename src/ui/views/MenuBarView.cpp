// The popup's root: header band, sections and the start and stop controls, brought up to date in
// place by refresh().
#include "MenuBarViewParts.h"

#include "models/LocalizedText.h"

#include "controllers/MenuBarActions.h"
#include "controllers/SessionActions.h"
#include "models/ColorQt.h"
#include "models/Localization.h"
#include "platform/ui/SymbolPainter.h"
#include "services/appearance/AccentColorManager.h"
#include "services/appearance/Theme.h"
#include "services/permissions/PermissionManager.h"
#include "services/session/SessionTimer.h"
#include "services/updates/AutoUpdateManager.h"
#include "state/AppState.h"
#include "ui/components/FlowGrid.h"
#include "ui/components/PaintedButton.h"
#include "ui/components/Stepper.h"
#include "ui/components/SwitchButton.h"
#include "ui/components/Transition.h"
#include "ui/components/Typography.h"
#include "UpdateDialogView.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>

#include <cmath>

namespace orvessa {
namespace {

QString localizedText(const std::string& key, const std::string& english) {
    return QString::fromStdString(localizedString(key, english));
}

QWidget* column(QWidget* parent, int spacing, int horizontalInset, QVBoxLayout** layout) {
    auto* widget = new QWidget(parent);
    auto* box = new QVBoxLayout(widget);
    box->setContentsMargins(horizontalInset, 0, horizontalInset, 0);
    box->setSpacing(spacing);
    *layout = box;
    return widget;
}

QColor red() { return QColor(255, 59, 48); }

// A section opening or closing; the controls changing between idle and mirroring.
constexpr int kSectionMilliseconds = 200;
constexpr int kSessionMilliseconds = 250;

} // namespace

MenuBarView::MenuBarView(AppState& appState, Services services, QWidget* parent)
    : QWidget(parent), appState_(appState), services_(services),
      updates_(services.updates ? services.updates : &AutoUpdateManager::shared()) {
    setObjectName(QStringLiteral("menu_bar_view"));
    setFixedWidth(kWidth);
    build();
    appState_.objectWillChange.sink([this] { refreshSoon_.schedule(); }).store(cancellables_);
    services_.accentColors.objectWillChange.sink([this] { refreshSoon_.schedule(); }).store(cancellables_);
    services_.localization.objectWillChange.sink([this] { refreshSoon_.schedule(); }).store(cancellables_);
    services_.permissions.objectWillChange.sink([this] { refreshSoon_.schedule(); }).store(cancellables_);
    updates_->objectWillChange.sink([this] { refreshSoon_.schedule(); }).store(cancellables_);
    services_.theme.onChange([this] { refresh(); }).store(cancellables_);
    if (auto timer = appState_.sessionTimer.get())
        timer->objectWillChange.sink([this] { refreshSoon_.schedule(); }).store(cancellables_);
    refresh();
}

MenuBarView::~MenuBarView() = default;

void MenuBarView::build() {
    auto* root = new QVBoxLayout(this);
    root->setContentsMargins(0, 0, 0, 0);
    root->setSpacing(0);
    root->addWidget(buildHeader());
    scroll_ = new QScrollArea(this);
    scroll_->setFrameShape(QFrame::NoFrame);
    scroll_->setWidgetResizable(true);
    scroll_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll_->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    content_ = new QWidget();
    content_->setObjectName(QStringLiteral("menu_content"));
    auto* list = new QVBoxLayout(content_);
    list->setContentsMargins(10, 10, 10, 10);
    list->setSpacing(12);
    list->addWidget(buildDisplays());
    list->addWidget(buildMainView());
    list->addWidget(buildControls());
    updatePanel_ = new UpdateDialogView({*updates_, services_.theme, services_.localization}, content_);
    list->addWidget(updatePanel_);
    list->addStretch(1);
    // The list is as tall as its height for the popup's width: its minimum would add up the least
    // widths of every wrapping text, much taller, and leave empty space below the controls.
    list->setSizeConstraint(QLayout::SetNoConstraint);
    content_->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Ignored);
    scroll_->setWidget(content_);
    root->addWidget(scroll_, 1);
}

QWidget* MenuBarView::buildHeader() {
    header_ = new QWidget(this);
    header_->setObjectName(QStringLiteral("menu_header"));
    header_->setAutoFillBackground(true);
    auto* row = new QHBoxLayout(header_);
    row->setContentsMargins(10, 10, 10, 10);
    title_ = new QLabel(header_);
    title_->setTextFormat(Qt::PlainText);
    title_->setFont(Typography::font(Typography::title2));
    row->addWidget(title_);
    row->addStretch(1);
    PaintedButton::Colors clear;
    clear.background = clear.hoverBackground = Qt::transparent;
    gear_ = new PaintedButton(header_);
    quit_ = new PaintedButton(header_);
    gear_->setObjectName(QStringLiteral("settings"));
    quit_->setObjectName(QStringLiteral("quit"));
    for (PaintedButton* button : {gear_, quit_}) {
        button->setColors(clear);
        button->setFixedSize(20, 20);
        button->setMinimumContentHeight(20);
        button->setHoverScale(1.15);
        row->addWidget(button);
    }
    gear_->setSymbol("gear", 14, true);
    quit_->setSymbol("power", 14, true);
    connect(gear_, &QAbstractButton::clicked, this, [this] {
        services_.actions.hideMenuWindow();
        services_.actions.showSettingsWindow();
    });
    connect(quit_, &QAbstractButton::clicked, this,
            [this] { MenuBarActions::quitApplication(appState_, services_.actions); });
    return header_;
}

QWidget* MenuBarView::buildDisplays() {
    QVBoxLayout* box;
    QWidget* section = column(content_, 10, 8, &box);
    displaysHeader_ = new CollapsibleSectionHeader(section);
    displaysHeader_->setObjectName(QStringLiteral("displays_header"));
    box->addWidget(displaysHeader_);
    displaysGrid_ = new QWidget(section);
    displaysLayout_ = new FlowGrid(displaysGrid_, 70, 8, 6);
    displaysLayout_->setContentsMargins(5, 5, 5, 0);
    box->addWidget(displaysGrid_);
    connect(displaysHeader_, &QAbstractButton::clicked, this, [this] {
        appState_.isDisplaysSectionExpanded = displaysHeader_->isExpanded();
        services_.actions.saveSettings();
    });
    return section;
}

void MenuBarView::rebuildDisplayButtons() {
    const std::vector<DisplayID> displays = appState_.availableDisplays.get();
    if (displays == shownDisplays_) return;
    shownDisplays_ = displays;
    for (PaintedButton* button : displayButtons_) delete button;
    displayButtons_.clear();
    for (DisplayID display : displays) {
        auto* button = new PaintedButton(displaysGrid_);
        button->setObjectName(QStringLiteral("display_button"));
        // Not localised: the same in every language.
        button->setLabel(QStringLiteral("Display %1").arg(display));
        connect(button, &QAbstractButton::clicked, this,
                [this, display] { MenuBarActions::selectDisplay(display, appState_, services_.actions); });
        displaysLayout_->addWidget(button);
        displayButtons_.push_back(button);
    }
}

QWidget* MenuBarView::buildMainView() {
    QVBoxLayout* box;
    QWidget* main = column(content_, 10, 8, &box);
    ratiosHeader_ = new CollapsibleSectionHeader(main);
    ratiosHeader_->setObjectName(QStringLiteral("ratios_header"));
    box->addWidget(ratiosHeader_);
    ratiosGrid_ = new QWidget(main);
    ratiosLayout_ = new FlowGrid(ratiosGrid_, 70, 8, 6);
    ratiosLayout_->setContentsMargins(5, 2, 5, 0);
    for (const AspectRatio& ratio : AspectRatio::presets()) {
        auto* button = new PaintedButton(ratiosGrid_);
        button->setObjectName(QStringLiteral("ratio_button"));
        const std::string id = ratio.id;
        connect(button, &QAbstractButton::clicked, this, [this, id] { services_.actions.applyRatioHotkey(id); });
        ratiosLayout_->addWidget(button);
        presetButtons_.push_back(button);
    }
    addRatioButton_ = new PaintedButton(ratiosGrid_);
    addRatioButton_->setObjectName(QStringLiteral("add_ratio"));
    addRatioButton_->setSymbol("plus", 12);
    addRatioButton_->setHoverScale(1.0);
    PaintedButton::Colors plain;
    plain.hoverBackground = plain.background;
    addRatioButton_->setColors(plain);
    connect(addRatioButton_, &QAbstractButton::clicked, this, [this] { services_.actions.addSavedRatio(); });
    ratiosLayout_->addWidget(addRatioButton_);
    box->addWidget(ratiosGrid_);

    dimensionsHeader_ = new CollapsibleSectionHeader(main);
    dimensionsHeader_->setObjectName(QStringLiteral("dimensions_header"));
    box->addWidget(dimensionsHeader_);
    box->addWidget(buildDimensions());
    optionsHeader_ = new CollapsibleSectionHeader(main);
    optionsHeader_->setObjectName(QStringLiteral("options_header"));
    box->addWidget(optionsHeader_);
    box->addWidget(buildOptions());

    const std::pair<CollapsibleSectionHeader*, Published<bool>*> sections[] = {
        {ratiosHeader_, &appState_.isRatiosSectionExpanded},
        {dimensionsHeader_, &appState_.isDimensionsSectionExpanded},
        {optionsHeader_, &appState_.isOptionsSectionExpanded}};
    for (const auto& [header, flag] : sections) {
        connect(header, &QAbstractButton::clicked, this, [this, header, flag] {
            *flag = header->isExpanded();
            services_.actions.saveSettings();
        });
    }
    return main;
}

void MenuBarView::rebuildSavedRatioButtons() {
    std::vector<std::string> ids;
    for (const auto& r : appState_.savedRatios.get()) ids.push_back(r.id);
    if (ids == shownSavedIds_) return;
    shownSavedIds_ = ids;
    for (SavedRatioButton* button : savedButtons_) {
        ratiosLayout_->removeWidget(button);
        delete button;
    }
    savedButtons_.clear();
    ratiosLayout_->removeWidget(addRatioButton_);
    for (const std::string& id : ids) {
        auto* button = new SavedRatioButton(appState_, services_.actions, id, ratiosGrid_);
        ratiosLayout_->addWidget(button);
        savedButtons_.push_back(button);
    }
    ratiosLayout_->addWidget(addRatioButton_);
}

QWidget* MenuBarView::buildDimensions() {
    dimensions_ = new QWidget(content_);
    dimensions_->setObjectName(QStringLiteral("dimensions"));
    auto* box = new QVBoxLayout(dimensions_);
    box->setContentsMargins(0, 0, 0, 0);
    box->setSpacing(10);
    auto* fields = new QHBoxLayout();
    fields->setContentsMargins(8, 0, 8, 0);
    fields->setSpacing(12);
    for (bool isWidth : {true, false}) {
        auto* stack = new QVBoxLayout();
        stack->setSpacing(4);
        auto* caption = new QLabel(dimensions_);
        caption->setTextFormat(Qt::PlainText);
        caption->setAlignment(Qt::AlignCenter);
        caption->setWordWrap(true);
        caption->setFont(Typography::font(Typography::body, QFont::Medium));
        auto* field = new DimensionInputField(dimensions_);
        field->setObjectName(isWidth ? QStringLiteral("width_field") : QStringLiteral("height_field"));
        field->writeValue = [this, isWidth](const std::string& digits) {
            if (appState_.selectedAspectRatio.get().id == "Custom")
                (isWidth ? appState_.customWidth : appState_.customHeight) = digits;
        };
        field->onDebouncedChange = [this, isWidth](const std::string& value) {
            MenuBarActions::handleDimensionChange(value, isWidth, appState_, services_.actions);
        };
        stack->addWidget(caption);
        stack->addWidget(field);
        fields->addLayout(stack, 1);
        (isWidth ? widthCaption_ : heightCaption_) = caption;
        (isWidth ? widthField_ : heightField_) = field;
    }
    box->addLayout(fields);

    lockSwitch_ = new SwitchButton();
    lockSwitch_->setObjectName(QStringLiteral("lock_ratio"));
    lockSwitch_->onToggle = [this](bool on) {
        if (!isRatioLockOffered()) return; // a preset always keeps its ratio
        auto locks = appState_.lockRatioByRatio.get();
        locks[appState_.selectedAspectRatio.get().id] = on;
        appState_.lockRatioByRatio = std::move(locks);
        services_.actions.saveSettings();
    };
    lockRow_ = new OptionsItem("lock.rectangle", lockSwitch_, dimensions_);
    lockRow_->setContentsMargins(8, 0, 8, 0);
    box->addWidget(lockRow_);

    positionTitle_ = new QLabel(dimensions_);
    positionTitle_->setTextFormat(Qt::PlainText);
    positionTitle_->setWordWrap(true);
    positionTitle_->setFont(Typography::font(Typography::body, QFont::Medium));
    positionTitle_->setContentsMargins(8, 0, 8, 0);
    box->addWidget(positionTitle_);
    auto* grid = new QGridLayout();
    grid->setContentsMargins(8, 0, 8, 0);
    grid->setHorizontalSpacing(8);
    grid->setVerticalSpacing(6);
    for (int index = 0; index < 9; ++index) {
        auto* button = new PaintedButton(dimensions_);
        button->setObjectName(QStringLiteral("position_button"));
        button->setFont(Typography::font(14, QFont::DemiBold));
        button->setLabel(QString::fromStdString(MenuBarActions::positionSymbol(index)));
        connect(button, &QAbstractButton::clicked, this,
                [this, index] { MenuBarActions::applyPositionToFrame(index, appState_, services_.actions); });
        grid->addWidget(button, index / 3, index % 3);
        positionButtons_.push_back(button);
    }
    box->addLayout(grid);
    return dimensions_;
}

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

QWidget* MenuBarView::buildControls() {
    auto* block = new QWidget(content_);
    auto* box = new QVBoxLayout(block);
    box->setContentsMargins(0, 0, 0, 0);

    permissionCard_ = new QWidget(block);
    permissionCard_->setObjectName(QStringLiteral("permission_card"));
    auto* card = new QVBoxLayout(permissionCard_);
    card->setContentsMargins(12, 12, 12, 12);
    card->setSpacing(10);
    auto* titleRow = new QHBoxLayout();
    auto* warning = new QLabel(permissionCard_);
    QPixmap pixmap(QSize(16, 16) * devicePixelRatioF());
    pixmap.setDevicePixelRatio(devicePixelRatioF());
    pixmap.fill(Qt::transparent);
    {
        QPainter painter(&pixmap);
        SymbolPainter::draw("exclamationmark.triangle.fill", painter, QRectF(0, 0, 16, 16), red(), false);
    }
    warning->setPixmap(pixmap);
    titleRow->addWidget(warning);
    permissionTitle_ = new QLabel(permissionCard_);
    permissionTitle_->setTextFormat(Qt::PlainText);
    permissionTitle_->setWordWrap(true);
    permissionTitle_->setFont(Typography::font(Typography::headline, QFont::DemiBold));
    QPalette redText = permissionTitle_->palette();
    redText.setColor(QPalette::WindowText, red());
    permissionTitle_->setPalette(redText);
    titleRow->addWidget(permissionTitle_, 1);
    card->addLayout(titleRow);
    permissionText_ = new QLabel(permissionCard_);
    permissionText_->setTextFormat(Qt::PlainText);
    permissionText_->setWordWrap(true);
    permissionText_->setFont(Typography::font(Typography::subheadline));
    card->addWidget(permissionText_);
    continueButton_ = new PaintedButton(permissionCard_);
    continueButton_->setObjectName(QStringLiteral("continue"));
    PaintedButton::Colors danger;
    danger.background = danger.hoverBackground = red();
    danger.text = Qt::white;
    continueButton_->setColors(danger);
    continueButton_->setCornerRadius(8);
    continueButton_->setHorizontalPadding(16);
    continueButton_->setMinimumContentHeight(34);
    connect(continueButton_, &QAbstractButton::clicked, this, [this] { services_.actions.requestScreenCapturePermission(); });
    card->addWidget(continueButton_);
    box->addWidget(permissionCard_);

    controls_ = new QWidget(block);
    controls_->setObjectName(QStringLiteral("controls"));
    auto* controls = new QVBoxLayout(controls_);
    controls->setContentsMargins(0, 0, 0, 0);
    controls->setSpacing(4);
    startStop_ = new PaintedButton(controls_);
    startStop_->setObjectName(QStringLiteral("start_stop"));
    startStop_->setCornerRadius(8);
    startStop_->setHorizontalPadding(16);
    startStop_->setMinimumContentHeight(40);
    startStop_->setHoverScale(1.005);
    connect(startStop_, &QAbstractButton::clicked, this, [this] {
        if (appState_.isMirroring.get()) services_.actions.stopCapture();
        else services_.actions.startCapture();
    });
    controls->addWidget(startStop_, 0, Qt::AlignHCenter);
    clock_ = new QLabel(controls_);
    clock_->setObjectName(QStringLiteral("session_clock"));
    clock_->setTextFormat(Qt::PlainText);
    clock_->setAlignment(Qt::AlignCenter);
    clock_->setFont(Typography::monospaced(14, QFont::Medium));
    clock_->setMinimumHeight(30);
    controls->addWidget(clock_);
    shareHint_ = new QLabel(controls_);
    shareHint_->setObjectName(QStringLiteral("share_hint"));
    shareHint_->setTextFormat(Qt::PlainText);
    shareHint_->setWordWrap(true);
    shareHint_->setAlignment(Qt::AlignCenter);
    shareHint_->setFont(Typography::font(Typography::caption));
    shareHint_->setMinimumHeight(30);
    controls->addWidget(shareHint_);
    box->addWidget(controls_);
    return block;
}

QColor MenuBarView::accentColor() const { return toQColor(services_.accentColors.currentAccentColor()); }

QColor MenuBarView::headerColor() const {
    return services_.theme.isDark() ? QColor(0x2A, 0x2A, 0x2A) : QColor(0xD9, 0xD9, 0xDA);
}

bool MenuBarView::isRatioLockOffered() const {
    return appState_.selectedAspectRatio.get().id == "Custom" || appState_.isUserCreatedRatioSelected();
}

std::string MenuBarView::dimensionText(bool isWidth) const {
    if (appState_.selectedAspectRatio.get().id == "Custom")
        return isWidth ? appState_.customWidth.get() : appState_.customHeight.get();
    const auto& frame = appState_.frameRect.get();
    if (!frame) return {};
    return std::to_string(static_cast<long long>(std::trunc(isWidth ? frame->width : frame->height)));
}

void MenuBarView::refresh() {
    AppState& s = appState_;
    const QColor accent = accentColor();
    const QColor secondary = palette().color(QPalette::PlaceholderText);

    QPalette headerPalette = header_->palette();
    headerPalette.setColor(QPalette::Window, headerColor());
    header_->setPalette(headerPalette);
    title_->setText(localizedText("orvessa", "Orvessa"));
    gear_->setPlainToolTip(localizedText("settings", "Settings"));
    quit_->setPlainToolTip(localizedText("quit_orvessa", "Quit Orvessa"));

    // Displays.
    displaysHeader_->setTitle(localizedText("displays", "Displays"));
    displaysHeader_->setExpanded(s.isDisplaysSectionExpanded.get());
    Transition::setVisible(displaysGrid_, s.isDisplaysSectionExpanded.get(), kSectionMilliseconds);
    rebuildDisplayButtons();
    for (std::size_t i = 0; i < displayButtons_.size(); ++i) {
        PaintedButton::Colors colors;
        colors.background = QColor(128, 128, 128, 26);
        colors.selectedBackground = accent;
        displayButtons_[i]->setColors(colors);
        displayButtons_[i]->setSelected(shownDisplays_[i] == s.selectedDisplay.get());
    }

    // Ratios.
    ratiosHeader_->setTitle(localizedText("ratios", "Ratios"));
    ratiosHeader_->setExpanded(s.isRatiosSectionExpanded.get());
    Transition::setVisible(ratiosGrid_, s.isRatiosSectionExpanded.get(), kSectionMilliseconds);
    const auto& presets = AspectRatio::presets();
    for (std::size_t i = 0; i < presets.size(); ++i) {
        const std::string& id = presets[i].id;
        const QString name = id == "Full Screen" ? localizedText("full_screen", "Full Screen")
                             : id == "Custom"    ? localizedText("custom", "Custom")
                                                 : QString::fromStdString(presets[i].name);
        PaintedButton::Colors colors;
        colors.selectedBackground = accent;
        presetButtons_[i]->setColors(colors);
        presetButtons_[i]->setLabel(name);
        presetButtons_[i]->setSelected(s.selectedAspectRatio.get().id == id);
    }
    rebuildSavedRatioButtons();
    for (SavedRatioButton* button : savedButtons_) button->refresh(accent);
    addRatioButton_->setPlainToolTip(localizedText("add_custom_ratio_tooltip", "Add a custom ratio"));

    // Dimensions and position.
    dimensionsHeader_->setTitle(localizedText("dimensions_and_position", "Dimensions and Position"));
    dimensionsHeader_->setExpanded(s.isDimensionsSectionExpanded.get());
    Transition::setVisible(dimensions_, s.isDimensionsSectionExpanded.get(), kSectionMilliseconds);
    const bool fullScreen = s.selectedAspectRatio.get().id == "Full Screen";
    widthCaption_->setText(localizedText("width_px", "Width (px)"));
    heightCaption_->setText(localizedText("height_px", "Height (px)"));
    for (QLabel* caption : {widthCaption_, heightCaption_}) {
        QPalette p = caption->palette();
        QColor c = palette().color(QPalette::WindowText);
        if (fullScreen) c.setAlphaF(0.5);
        p.setColor(QPalette::WindowText, c);
        caption->setPalette(p);
    }
    for (bool isWidth : {true, false}) {
        DimensionInputField* field = isWidth ? widthField_ : heightField_;
        field->setDisabledField(fullScreen);
        field->setValueFromOutside(QString::fromStdString(dimensionText(isWidth)));
    }
    const bool lockOffered = isRatioLockOffered();
    lockRow_->setTexts(localizedText("lock_ratio", "Lock Ratio"), localizedText("lock_ratio_tooltip", "Keep aspect ratio locked when resizing the frame"));
    lockRow_->setControlDisabled(!lockOffered);
    lockSwitch_->setAccentColor(accent);
    lockSwitch_->setOn(lockOffered ? s.isRatioLocked() : true);
    positionTitle_->setText(localizedText("position", "Position"));
    for (PaintedButton* button : positionButtons_) {
        PaintedButton::Colors colors;
        if (fullScreen) colors.hoverBackground = colors.background;
        button->setColors(colors);
        button->setEnabled(!fullScreen);
    }

    // Options.
    optionsHeader_->setTitle(localizedText("options", "Options"));
    optionsHeader_->setExpanded(s.isOptionsSectionExpanded.get());
    Transition::setVisible(options_, s.isOptionsSectionExpanded.get(), kSectionMilliseconds);
    for (Row& row : rows_) {
        row.item->setTexts(localizedText(row.key, row.defaultText), localizedText(row.tooltipKey, row.tooltipDefault));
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

    // Start and stop, or the permission card.
    const bool permitted = services_.permissions.hasScreenCapturePermission.get();
    Transition::setVisible(permissionCard_, !permitted, kSessionMilliseconds);
    Transition::setVisible(controls_, permitted, kSessionMilliseconds);
    permissionTitle_->setText(localizedText("screen_capture_permission_needed", "Screen Capture Permission Needed"));
    permissionText_->setText(
        localizedText("screen_capture_permission_description", "This app requires screen capture permission to function."));
    QPalette secondaryText = permissionText_->palette();
    secondaryText.setColor(QPalette::WindowText, secondary);
    permissionText_->setPalette(secondaryText);
    continueButton_->setLabel(localizedText("continue", "Continue"));
    const bool mirroring = s.isMirroring.get();
    if (shownMirroring_ && *shownMirroring_ != mirroring) startStop_->crossFade(kSessionMilliseconds);
    shownMirroring_ = mirroring;
    startStop_->setLabel(mirroring ? localizedText("stop_screen_mirror", "Stop Screen Mirror")
                                   : localizedText("start_screen_mirror", "Start Screen Mirror"));
    // Stop keeps white on its fixed red; Start reads on whatever accent the user chose.
    PaintedButton::Colors startColors = PaintedButton::Colors::filled(mirroring ? red() : accent);
    if (mirroring) startColors.text = Qt::white;
    startStop_->setColors(startColors);
    startStop_->setMaximumWidth(content_->width() > 0 ? content_->width() - 20 : kWidth - 20);
    Transition::setVisible(clock_, mirroring, kSessionMilliseconds);
    if (auto timer = s.sessionTimer.get()) clock_->setText(QString::fromStdString(timer->elapsedTime.get()));
    Transition::setVisible(shareHint_, !mirroring, kSessionMilliseconds);
    // The hint names the window to share by its current title.
    QString hint = localizedText("share_window_description",
                        "The window \"Orvessa\" can be shared in Teams, Zoom, or other conferencing apps.");
    hint.replace(QStringLiteral("Orvessa"), QString::fromStdString(s.previewWindowTitle.get()));
    shareHint_->setText(hint);
    QPalette hintPalette = shareHint_->palette();
    hintPalette.setColor(QPalette::WindowText, secondary);
    shareHint_->setPalette(hintPalette);

    // The update panel, for what an automatic check found (a check from the settings shows there).
    updatePanel_->setVisible(updates_->showUpdateDialog.get() && !updates_->isManualCheck);
    updateGeometry();
    update();
}

int MenuBarView::heightForWidth(int width) const {
    // A hidden window's layouts wait for it to be shown before they take in what changed: bring
    // them up to date, the innermost first, so that the height asked for before showing is right.
    if (!isVisible()) {
        const QList<QWidget*> inside = content_->findChildren<QWidget*>();
        for (auto widget = inside.rbegin(); widget != inside.rend(); ++widget)
            if (QLayout* layout = (*widget)->layout()) layout->activate();
        content_->layout()->activate();
    }
    const int contentWidth = width;
    const int contentHeight = content_->layout()->totalHeightForWidth(contentWidth);
    return header_->sizeHint().height() + contentHeight;
}

bool MenuBarView::isAnimating() const { return Transition::isRunning(this) || startStop_->isCrossFading(); }

int MenuBarView::fittingHeight() const { return heightForWidth(kWidth); }

QSize MenuBarView::sizeHint() const { return QSize(kWidth, fittingHeight()); }

void MenuBarView::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    services_.actions.checkForUpdates();
}

void MenuBarView::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.fillRect(rect(), palette().color(QPalette::Window));
}

} // namespace orvessa
