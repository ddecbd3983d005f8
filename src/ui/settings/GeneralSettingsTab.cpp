#include "GeneralSettingsTab.h"

#include "models/LocalizedText.h"

#include "SettingsButton.h"
#include "SettingsPageParts.h"

#include "models/ColorQt.h"
#include "models/Localization.h"
#include "models/SettingEnums.h"
#include "platform/foundation/Scheduler.h"
#include "platform/foundation/SerialQueue.h"
#include "platform/ui/FileDialogs.h"
#include "services/appearance/AccentColorManager.h"
#include "services/appearance/Theme.h"
#include "services/camera/VirtualCameraManager.h"
#include "services/updates/AutoUpdateManager.h"
#include "state/AlertPresenter.h"
#include "state/AppState.h"
#include "state_services/settings/SettingsManager.h"
#include "ui/components/ActivityIndicator.h"
#include "ui/components/PaintedButton.h"
#include "ui/components/RoundedField.h"
#include "ui/components/SegmentedControl.h"
#include "ui/components/SettingsColors.h"
#include "ui/components/SettingsItem.h"
#include "ui/components/SwitchButton.h"
#include "ui/components/Typography.h"
#include "ui/views/UpdateDialogView.h"

#include <QDateTime>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QVBoxLayout>

#include <algorithm>
#include <array>

namespace orvessa {
namespace {


// The preview window's title: a plain field on a rounded background, at most 300 px wide.
class TitleField final : public RoundedField {
public:
    explicit TitleField(QWidget* parent) : RoundedField(parent) {
        setObjectName(QStringLiteral("preview_window_title"));
        setFixedHeight(25);
        setMinimumWidth(120);
        setMaximumWidth(300);
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        setTextMargins(12, 0, 12, 0);
        setFont(Typography::font(Typography::body));
    }
    void setDark(bool dark) {
        setColors(SettingsColors::field(dark), SettingsColors::primaryText(dark), SettingsColors::secondaryText(dark));
    }
    QSize sizeHint() const override { return QSize(300, 25); }
};

constexpr std::array<CaptureFPS, 5> kFrameRates{CaptureFPS::fps15, CaptureFPS::fps24, CaptureFPS::fps30,
                                               CaptureFPS::fps60, CaptureFPS::fps120};
constexpr std::array<CameraOutputMode, 2> kModes{CameraOutputMode::virtualCamera, CameraOutputMode::previewWindow};
constexpr std::array<CameraOutputQuality, 3> kQualities{CameraOutputQuality::min, CameraOutputQuality::balanced,
                                                        CameraOutputQuality::max};

} // namespace

GeneralSettingsTab::GeneralSettingsTab(AppState& appState, SettingsServices services, QWidget* parent)
    : SettingsPage(parent), appState_(appState), services_(std::move(services)) {
    setObjectName(QStringLiteral("general_tab"));
    build();
    refresh();
}

GeneralSettingsTab::~GeneralSettingsTab() {
    shown_ = false;
    updatePollingHold();
}

QWidget* GeneralSettingsTab::divider() {
    auto* line = new Divider(this);
    dividers_.push_back(line);
    return line;
}

void GeneralSettingsTab::build() {
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(24, 24, 24, 24);
    column->setSpacing(20);

    heading_ = plainLabel(this, Typography::font(Typography::headline, QFont::DemiBold), true);
    heading_->setObjectName(QStringLiteral("general_heading"));
    column->addWidget(heading_);

    launchSwitch_ = new SwitchButton();
    launchSwitch_->setObjectName(QStringLiteral("launch_at_login"));
    launchSwitch_->onToggle = [this](bool on) { setLaunchAtLogin(on); };
    launchRow_ = new SettingsItem("power", launchSwitch_, this);
    column->addWidget(launchRow_);
    column->addWidget(divider());

    titleField_ = new TitleField(nullptr);
    connect(titleField_, &QLineEdit::textEdited, this, [this](const QString& title) { titleEdited(title); });
    titleRow_ = new SettingsItem("textformat", titleField_, this);
    column->addWidget(titleRow_);
    column->addWidget(divider());

    fpsPicker_ = new SegmentedControl();
    fpsPicker_->setObjectName(QStringLiteral("capture_frame_rate"));
    std::vector<QString> rates;
    for (CaptureFPS rate : kFrameRates) rates.push_back(QString::number(rawValue(rate)));
    fpsPicker_->setLabels(rates);
    fpsPicker_->onSelect = [this](int index) { appState_.updateCaptureFPS(kFrameRates[std::size_t(index)]); };
    fpsRow_ = new SettingsItem("hare.fill", fpsPicker_, this);
    column->addWidget(fpsRow_);
    column->addWidget(divider());

    modePicker_ = new SegmentedControl();
    modePicker_->setObjectName(QStringLiteral("share_mode"));
    modePicker_->onSelect = [this](int index) {
        appState_.setVirtualCameraEnabled(kModes[std::size_t(index)] == CameraOutputMode::virtualCamera);
    };
    modeRow_ = new SettingsItem("camera.fill", modePicker_, this);
    column->addWidget(modeRow_);
    column->addWidget(buildCameraBlock());
    column->addWidget(divider());

    blurredAppsHost_ = selectorHost(services_.blurredAppsSelector, "blurred_apps_selector");
    blurredAppsRow_ = new SettingsItem("rectangle.on.rectangle.slash", blurredAppsHost_, this);
    column->addWidget(blurredAppsRow_);
    column->addWidget(divider());
    excludedAppsHost_ = selectorHost(services_.excludedAppsSelector, "excluded_apps_selector");
    excludedAppsRow_ = new SettingsItem("eye.slash", excludedAppsHost_, this);
    column->addWidget(excludedAppsRow_);

    column->addWidget(buildAdvanced());
    column->addStretch(1);
}

// The camera's status lines, Delete Virtual Camera and the quality row: shown while the camera
// output is chosen, each 20 px below the one before.
QWidget* GeneralSettingsTab::buildCameraBlock() {
    cameraBlock_ = new QWidget(this);
    cameraBlock_->setObjectName(QStringLiteral("camera_block"));
    auto* box = new QVBoxLayout(cameraBlock_);
    box->setContentsMargins(0, 0, 0, 0);
    box->setSpacing(20);

    installingRow_ = new QWidget(cameraBlock_);
    installingRow_->setObjectName(QStringLiteral("camera_installing"));
    auto* installing = new QHBoxLayout(installingRow_);
    installing->setContentsMargins(0, 0, 0, 0);
    installing->setSpacing(8);
    installingSpinner_ = new ActivityIndicator(ActivityIndicator::Size::small, installingRow_);
    installingText_ = plainLabel(installingRow_, Typography::font(12), true);
    installing->addWidget(installingSpinner_, 0, Qt::AlignVCenter);
    installing->addWidget(installingText_, 1);
    box->addWidget(installingRow_);

    // Shown as it comes: the manager's own texts, never markup.
    cameraStatus_ = plainLabel(cameraBlock_, Typography::font(12), true);
    cameraStatus_->setObjectName(QStringLiteral("camera_status"));
    box->addWidget(cameraStatus_);

    openSetup_ = new SettingsButton("gearshape", cameraBlock_);
    openSetup_->setObjectName(QStringLiteral("open_system_settings"));
    connect(openSetup_, &QAbstractButton::clicked, this, [this] {
        if (services_.alerts) services_.alerts->openHelpPage(VirtualCameraManager::cameraExtensionsSettingsURL);
    });
    box->addWidget(openSetup_);

    deleteCamera_ = new SettingsButton("trash", cameraBlock_);
    deleteCamera_->setObjectName(QStringLiteral("delete_virtual_camera"));
    connect(deleteCamera_, &QAbstractButton::clicked, this, [this] { deleteVirtualCamera(); });
    box->addWidget(deleteCamera_);

    qualityPicker_ = new SegmentedControl();
    qualityPicker_->setObjectName(QStringLiteral("camera_output_quality"));
    qualityPicker_->onSelect = [this](int index) {
        appState_.cameraOutputQuality = kQualities[std::size_t(index)];
        appState_.saveSettings();
    };
    qualityRow_ = new SettingsItem("rectangle.inset.filled.and.person.filled", qualityPicker_, cameraBlock_);
    qualityRow_->setContentsMargins(0, 8, 0, 0);
    box->addWidget(qualityRow_);
    return cameraBlock_;
}

QWidget* GeneralSettingsTab::selectorHost(const AppSelectorFactory& factory, const char* name) {
    auto* host = new QWidget();
    host->setObjectName(QString::fromLatin1(name));
    auto* box = new QVBoxLayout(host);
    box->setContentsMargins(0, 0, 0, 0);
    if (factory)
        if (QWidget* selector = factory(appState_, preloadedApps_)) box->addWidget(selector);
    return host;
}

QWidget* GeneralSettingsTab::buildAdvanced() {
    auto* block = new QWidget(this);
    block->setObjectName(QStringLiteral("advanced"));
    auto* box = new QVBoxLayout(block);
    box->setContentsMargins(0, 0, 0, 0);
    box->setSpacing(16);

    advancedHeading_ = plainLabel(block, Typography::font(Typography::headline, QFont::DemiBold), true);
    box->addWidget(advancedHeading_);

    auto* pair = new QWidget();
    pair->setFixedWidth(290);
    auto* buttons = new QHBoxLayout(pair);
    buttons->setContentsMargins(0, 0, 0, 0);
    buttons->setSpacing(12);
    exportButton_ = new PaintedButton(pair);
    importButton_ = new PaintedButton(pair);
    exportButton_->setObjectName(QStringLiteral("export"));
    importButton_->setObjectName(QStringLiteral("import"));
    for (PaintedButton* button : {exportButton_, importButton_}) {
        button->setFont(Typography::font(Typography::body, QFont::Medium));
        button->setCornerRadius(8);
        button->setMinimumContentHeight(25);
        button->setFixedHeight(25);
        button->setHoverScale(1.0);
        button->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        buttons->addWidget(button, 1);
    }
    connect(exportButton_, &QAbstractButton::clicked, this, [this] { exportSettings(); });
    connect(importButton_, &QAbstractButton::clicked, this, [this] { importSettings(); });
    importExportRow_ = new SettingsItem("arrow.up.arrow.down", pair, block);
    box->addWidget(importExportRow_);

    checkForUpdates_ = new SettingsButton("arrow.triangle.2.circlepath", block);
    checkForUpdates_->setObjectName(QStringLiteral("check_for_updates"));
    connect(checkForUpdates_, &QAbstractButton::clicked, this,
            [this] { services_.updates.checkForUpdates(true, true, true); });
    box->addWidget(checkForUpdates_);

    // The update panel's place: it fills it while the update manager asks for its panel.
    updatePanelHost_ = new QWidget(block);
    updatePanelHost_->setObjectName(QStringLiteral("update_panel"));
    auto* panel = new QVBoxLayout(updatePanelHost_);
    panel->setContentsMargins(0, 8, 0, 8);
    panel->addWidget(new UpdateDialogView({services_.updates, services_.theme, services_.localization}, updatePanelHost_));
    box->addWidget(updatePanelHost_);

    restoreDefaults_ = new SettingsButton("arrow.counterclockwise", block);
    restoreDefaults_->setObjectName(QStringLiteral("restore_defaults"));
    connect(restoreDefaults_, &QAbstractButton::clicked, this, [this] { showRestoreDefaultsConfirmation(); });
    box->addWidget(restoreDefaults_);
    return block;
}

void GeneralSettingsTab::refresh() {
    AppState& s = appState_;
    const bool dark = services_.theme.isDark();
    const QColor accent = toQColor(services_.accentColors.currentAccentColor());
    const QColor heading = SettingsColors::heading(dark);

    heading_->setText(localizedText("general_settings", "General Settings"));
    advancedHeading_->setText(localizedText("advanced", "Advanced"));
    for (QLabel* label : {heading_, advancedHeading_}) setTextColor(label, heading);
    for (QWidget* line : dividers_) static_cast<Divider*>(line)->setDark(dark);
    for (SettingsItem* row : {launchRow_, titleRow_, fpsRow_, modeRow_, qualityRow_, blurredAppsRow_, excludedAppsRow_,
                              importExportRow_})
        row->setDark(dark);

    launchRow_->setTexts(localizedText("launch_at_login", "Launch at Login"),
                         localizedText("launch_at_login_tooltip", "Launches the app automatically when you log in to your Mac."));
    launchSwitch_->setAccentColor(accent);
    launchSwitch_->setOn(s.launchAtLogin.get());

    titleRow_->setTexts(localizedText("preview_window_title", "Preview Window Title"),
                        localizedText("preview_window_title_description", "The title of the preview window when mirroring."));
    auto* title = static_cast<TitleField*>(titleField_);
    title->setDark(dark);
    title->setPlaceholderText(localizedText("enter_title", "Enter title"));
    // A title changed elsewhere (an import, a restore) replaces the text; the caret stays put.
    const QString stored = QString::fromStdString(s.previewWindowTitle.get());
    if (titleField_->text() != stored) {
        const int caret = titleField_->cursorPosition();
        titleField_->setText(stored);
        titleField_->setCursorPosition(std::min(caret, int(stored.size())));
    }

    fpsRow_->setTexts(localizedText("capture_frame_rate", "Capture Frame Rate"),
                      localizedText("capture_frame_rate_description",
                           "Set the frame rate for screen capture. Higher frame rates increase CPU usage but provide "
                           "smoother motion."));
    fpsPicker_->setDark(dark);
    fpsPicker_->setSelectedIndex(indexOf(kFrameRates, s.captureFPS.get()));

    modeRow_->setTexts(localizedText("share_output_mode", "Share Mode"),
                       localizedText("share_output_mode_description",
                            "Choose how to share the mirrored content — either as a virtual camera (\"Orvessa Camera\") "
                            "that apps like Teams, Zoom, and Google Meet recognize as a webcam, or as a preview window "
                            "you share via screen sharing."));
    std::vector<QString> modes;
    for (CameraOutputMode mode : kModes) modes.push_back(QString::fromStdString(displayName(mode)));
    modePicker_->setLabels(modes);
    modePicker_->setDark(dark);
    const bool camera = s.virtualCameraEnabled.get();
    modePicker_->setSelectedIndex(indexOf(kModes, camera ? CameraOutputMode::virtualCamera : CameraOutputMode::previewWindow));

    // The camera's status, its removal and its quality, while the camera output is chosen.
    cameraBlock_->setVisible(camera);
    const VirtualCameraManager::Status status = services_.camera.status.get();
    using Kind = VirtualCameraManager::Status::Kind;
    installingRow_->setVisible(status.kind() == Kind::installing);
    installingText_->setText(localizedText("virtual_camera_installing", "Activating the virtual camera…"));
    setTextColor(installingText_, SettingsColors::secondaryText(dark));
    installingSpinner_->setColor(SettingsColors::secondaryText(dark));
    switch (status.kind()) {
    case Kind::waitingForApproval:
        cameraStatus_->setText(localizedText("virtual_camera_approval_required",
                                    "Please approve the camera extension by clicking the info button in System Settings "
                                    "> General > Login Items & Extensions > By Category > Camera Extension."));
        setTextColor(cameraStatus_, SettingsColors::orange(dark));
        break;
    case Kind::frameServerFailed:
    case Kind::error:
        cameraStatus_->setText(QString::fromStdString(status.errorText()));
        setTextColor(cameraStatus_, SettingsColors::red(dark));
        break;
    default: cameraStatus_->setText(QString()); break;
    }
    const bool failed = status.kind() == Kind::frameServerFailed || status.kind() == Kind::error;
    cameraStatus_->setVisible(status.kind() == Kind::waitingForApproval || failed);
    // Waiting for the administrator or failed: the setup instructions are a click away.
    openSetup_->setVisible(status.kind() == Kind::waitingForApproval || failed);
    openSetup_->setLabel(localizedText("open_system_settings", "Open System Settings"));
    openSetup_->setStyle({Typography::font(12, QFont::Medium), QColor(0x4C, 0x7B, 0xF0), std::nullopt, 0, 0, 6});
    deleteCamera_->setLabel(localizedText("delete_virtual_camera", "Delete Virtual Camera"));
    deleteCamera_->setStyle({Typography::font(12), SettingsColors::red(dark), std::nullopt, 0, 0, 8});
    qualityRow_->setTexts(localizedText("camera_output_quality", "Camera Output Quality"),
                          localizedText("camera_output_quality_description",
                               "Higher settings increase CPU usage. Most conferencing apps will reduce to 1080p anyway."));
    std::vector<QString> qualities;
    for (CameraOutputQuality quality : kQualities) qualities.push_back(QString::fromStdString(displayName(quality)));
    qualityPicker_->setLabels(qualities);
    qualityPicker_->setDark(dark);
    qualityPicker_->setSelectedIndex(indexOf(kQualities, s.cameraOutputQuality.get()));

    // "blur_apps" has another English default in the popup; each place keeps its own.
    blurredAppsRow_->setTexts(localizedText("blur_apps", "Blur Specific Apps"),
                              localizedText("blur_specific_apps_description",
                                   "Select which apps to blur in the preview. Works when 'Blur Specific Apps' is enabled."));
    excludedAppsRow_->setTexts(localizedText("exclude_apps_from_mirroring", "Exclude Apps from Mirroring"),
                               localizedText("exclude_apps_from_mirroring_description",
                                    "Select which apps to exclude from screen capture. Works when 'Exclude Apps from "
                                    "Mirroring' is enabled."));

    importExportRow_->setTexts(localizedText("import_export_settings", "Import/Export Settings"),
                               localizedText("import_export_settings_description",
                                    "Backup your settings or restore from a previously exported file."));
    for (PaintedButton* button : {exportButton_, importButton_}) button->setColors(PaintedButton::Colors::filled(accent));
    exportButton_->setLabel(localizedText("export", "Export"));
    importButton_->setLabel(localizedText("import", "Import"));

    const bool checking = services_.updates.updateState.get().kind == UpdateState::Kind::checking;
    checkForUpdates_->setLabel(localizedText("check_for_updates", "Check for Updates"));
    checkForUpdates_->setStyle(
        {Typography::font(Typography::body), SettingsColors::primaryText(dark), SettingsColors::card(dark), 12, 20, 12});
    checkForUpdates_->setEnabled(!checking);
    checkForUpdates_->setSpinning(checking);
    updatePanelHost_->setVisible(services_.updates.showUpdateDialog.get());
    // The selectors the rows host follow the same changes.
    for (QWidget* host : {blurredAppsHost_, excludedAppsHost_})
        for (QObject* child : host->children())
            if (auto* selector = dynamic_cast<SettingsPage*>(child)) selector->refresh();
    restoreDefaults_->setLabel(localizedText("restore_defaults", "Restore Defaults"));
    restoreDefaults_->setStyle(
        {Typography::font(Typography::body), SettingsColors::red(dark), SettingsColors::card(dark), 12, 20, 12});

    updatePollingHold();
}

void GeneralSettingsTab::showEvent(QShowEvent* event) {
    SettingsPage::showEvent(event);
    if (shown_) return;
    shown_ = true;
    updatePollingHold();
    // Appearing with the camera chosen asks for the camera's setup again, unless a request is
    // already on its way.
    if (appState_.virtualCameraEnabled.get()) services_.camera.install();
    loadAvailableApps();
}

void GeneralSettingsTab::hideEvent(QHideEvent* event) {
    SettingsPage::hideEvent(event);
    shown_ = false;
    updatePollingHold();
}

void GeneralSettingsTab::updatePollingHold() {
    const bool wanted = shown_ && appState_.virtualCameraEnabled.get();
    if (wanted == holdingPolling_) return;
    holdingPolling_ = wanted;
    if (wanted) services_.camera.startPolling(VirtualCameraManager::PollingOwner::settingsTab);
    else services_.camera.stopPolling(VirtualCameraManager::PollingOwner::settingsTab);
}

void GeneralSettingsTab::loadAvailableApps() {
    // The same full scan as the selectors' own, off this thread; a tab gone by then takes nothing.
    QPointer<GeneralSettingsTab> self(this);
    GlobalQueue::shared().async([self = std::move(self)]() mutable {
        AvailableApps apps = AppScanner::shared().scanAvailableApps();
        MainQueue::async([self = std::move(self), apps = std::move(apps)]() mutable {
            if (!self) return;
            sortByDisplayName(apps.apps);
            self->preloadedApps_ = std::move(apps);
        });
    });
}

void GeneralSettingsTab::setLaunchAtLogin(bool on) {
    appState_.launchAtLogin = on;
    appState_.updateLaunchAtLogin(); // a failure puts the switch back and says so
    appState_.saveSettings();
}

void GeneralSettingsTab::titleEdited(const QString& title) {
    appState_.previewWindowTitle = title.toStdString();
    appState_.saveSettings();
}

void GeneralSettingsTab::deleteVirtualCamera() {
    // Through the state: the run's preview comes back, serving ends and the session's hold on the
    // device checks goes with the setting.
    appState_.setVirtualCameraEnabled(false);
    services_.camera.stopPolling(VirtualCameraManager::PollingOwner::settingsTab);
    holdingPolling_ = false;
    services_.camera.deactivate();
}

void GeneralSettingsTab::exportSettings() {
    const QString name = QString::fromStdString(settingsfile::suggestedExportFileName(QDateTime::currentDateTime()));
    AppState* state = &appState_;
    SettingsManager* settings = &services_.settingsFile;
    services_.fileDialogs.saveJsonFile({window(), localizedText("export_settings", "Export Settings"), name},
                                       [state, settings](const QString& path) {
                                           settings->exportSettings(*state, path.toStdString());
                                       });
}

void GeneralSettingsTab::importSettings() {
    AppState* state = &appState_;
    SettingsManager* settings = &services_.settingsFile;
    services_.fileDialogs.openJsonFile({window(), localizedText("import_settings", "Import Settings"), {}},
                                       [state, settings](const QString& path) {
                                           settings->importSettings(*state, path.toStdString());
                                       });
}

void GeneralSettingsTab::showRestoreDefaultsConfirmation() {
    if (!services_.alerts) return;
    const AlertContent alert{localizedString("restore_defaults", "Restore Defaults"),
                             localizedString("restore_defaults_confirmation",
                                             "This will reset all settings to their default values. Are you sure you "
                                             "want to continue?"),
                             {localizedString("reset", "Reset"), localizedString("cancel", "Cancel")}};
    if (services_.alerts->runModal(alert) != 0) return;
    appState_.clearUserDefaults();
    appState_.restoreDefaultSettings();
    refresh(); // the defaults show at once
}

} // namespace orvessa
