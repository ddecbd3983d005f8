#pragma once
// The General tab: launch at login, the preview window's title, the capture frame rate, the share
// mode with the virtual camera's status, its removal and its picture quality; the two application
// selectors; and the Advanced block: settings export and import, the update check with the place
// of its panel, and restoring the defaults. While it is on screen with the camera output chosen it
// keeps the camera's device checks running. Main thread.
#include "SettingsPage.h"
#include "SettingsServices.h"

#include "platform/foundation/Cancellable.h"
#include "services/apps/AppScanner.h"


#include <memory>
#include <vector>

class QLabel;
class QLineEdit;

namespace orvessa {

class ActivityIndicator;
class PaintedButton;
class SegmentedControl;
class SettingsButton;
class SettingsItem;
class SwitchButton;

class GeneralSettingsTab : public SettingsPage {
public:
    GeneralSettingsTab(AppState& appState, SettingsServices services, QWidget* parent = nullptr);
    ~GeneralSettingsTab() override;

    void refresh() override;

    // Whether the tab holds the camera's device checks now.
    bool holdsCameraPolling() const { return holdingPolling_; }
    // Where the update panel goes: shown while the update manager asks for its panel.
    QWidget* updatePanelHost() const { return updatePanelHost_; }
    // The places of the two application selectors (empty while no selector is given).
    QWidget* blurredAppsHost() const { return blurredAppsHost_; }
    QWidget* excludedAppsHost() const { return excludedAppsHost_; }
    // The installed applications for both selectors, from the scan made when the tab appeared
    // (empty until it arrives).
    const AvailableApps& preloadedApps() const { return preloadedApps_; }

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    void build();
    QWidget* buildCameraBlock();
    QWidget* buildAdvanced();
    QWidget* divider();
    QWidget* selectorHost(const AppSelectorFactory& factory, const char* name);

    // The camera's device checks, held while the share row is on screen and the camera is chosen.
    void updatePollingHold();
    // Lists the installed applications for the two selectors, once each time the tab appears.
    void loadAvailableApps();

    void setLaunchAtLogin(bool on);
    void titleEdited(const QString& title);
    void deleteVirtualCamera();
    void exportSettings();
    void importSettings();
    void showRestoreDefaultsConfirmation();

    AppState& appState_;
    SettingsServices services_;
    AvailableApps preloadedApps_;
    bool shown_ = false;
    bool holdingPolling_ = false;
    std::vector<Cancellable> cancellables_;

    QLabel* heading_ = nullptr;
    std::vector<QWidget*> dividers_;
    SwitchButton* launchSwitch_ = nullptr;
    SettingsItem* launchRow_ = nullptr;
    QLineEdit* titleField_ = nullptr;
    SettingsItem* titleRow_ = nullptr;
    SegmentedControl* fpsPicker_ = nullptr;
    SettingsItem* fpsRow_ = nullptr;
    SegmentedControl* modePicker_ = nullptr;
    SettingsItem* modeRow_ = nullptr;

    QWidget* cameraBlock_ = nullptr;
    QWidget* installingRow_ = nullptr;
    ActivityIndicator* installingSpinner_ = nullptr;
    QLabel* installingText_ = nullptr;
    QLabel* cameraStatus_ = nullptr;
    SettingsButton* openSetup_ = nullptr;
    SettingsButton* deleteCamera_ = nullptr;
    SegmentedControl* qualityPicker_ = nullptr;
    SettingsItem* qualityRow_ = nullptr;

    SettingsItem* blurredAppsRow_ = nullptr;
    QWidget* blurredAppsHost_ = nullptr;
    SettingsItem* excludedAppsRow_ = nullptr;
    QWidget* excludedAppsHost_ = nullptr;

    QLabel* advancedHeading_ = nullptr;
    SettingsItem* importExportRow_ = nullptr;
    PaintedButton* exportButton_ = nullptr;
    PaintedButton* importButton_ = nullptr;
    SettingsButton* checkForUpdates_ = nullptr;
    QWidget* updatePanelHost_ = nullptr;
    SettingsButton* restoreDefaults_ = nullptr;
};

} // namespace orvessa
