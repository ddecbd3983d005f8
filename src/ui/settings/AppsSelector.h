#pragma once
// The General tab's lists of chosen applications: one entry per record of the state's list, a
// plus button that opens the picker over the installed applications and a note while the list is
// empty. On appearing it takes the tab's scan, else scans on a background queue; a complete scan
// drops the records of applications that are gone (the index confirming it). The blurred and the
// excluded selector are one implementation over the list's design. 300 px wide. Main thread.
#include "SettingsPage.h"

#include "controllers/AppSelection.h"
#include "services/apps/AppScanner.h"

#include <QPointer>

#include <map>
#include <set>
#include <string>

class QLabel;
class QVBoxLayout;

namespace orvessa {

class AccentColorManager;
class AppState;
class ExpandableAppItem;
class GenericAppPickerView;
class IconCache;
class PaintedButton;
class SessionActions;
class Theme;
struct AppListDesign;

// What a selector works through besides the state; everything outlives it.
struct AppSelectorServices {
    SessionActions& session;
    Theme& theme;
    AccentColorManager& accentColors;
    AppScanner& scanner;
    IconCache& icons;
};

class AppsSelector : public SettingsPage {
public:
    // `preloadedApps`: the tab's scan, read each time the selector appears and never written.
    AppsSelector(AppListKind kind, AppState& appState, const AvailableApps& preloadedApps, AppSelectorServices services,
                 QWidget* parent = nullptr);
    ~AppsSelector() override;

    void refresh() override;

    // The plus button's action: opens the picker (scanning first, here and now, when no list is
    // at hand), or brings the open one forward.
    void showAppPicker();

    const AvailableApps& availableApps() const { return availableApps_; }
    // The open picker, if any.
    GenericAppPickerView* picker() const;
    PaintedButton* plusButton() const { return plus_; }
    QLabel* emptyNote() const { return emptyNote_; }
    // The entry of `bundleIdentifier`, if listed.
    ExpandableAppItem* entry(const std::string& bundleIdentifier) const;
    bool isExpanded(const std::string& bundleIdentifier) const { return expandedApps_.contains(bundleIdentifier); }
    const std::map<std::string, AppInfo>& appInfoCache() const { return appInfoCache_; }

    static constexpr int kWidth = 300;

protected:
    void showEvent(QShowEvent* event) override;

private:
    // A new list of installed applications; a different complete one prunes the state's list.
    void setAvailableApps(AvailableApps apps);
    void loadAvailableAppsInBackground();
    void loadAvailableApps();
    void removeApp(const std::string& bundleIdentifier);
    void toggleExpand(const std::string& bundleIdentifier);
    std::optional<AppInfo> getAppInfo(const std::string& bundleIdentifier);
    // The entries as the list holds them: kept per identifier, made and dropped as it changes.
    void updateEntries();

    const AppListDesign& design_;
    const AvailableApps& preloadedApps_;
    AppSelectorServices services_;
    AppSelection selection_;

    AvailableApps availableApps_;
    std::set<std::string> expandedApps_;
    std::map<std::string, AppInfo> appInfoCache_;
    QPointer<GenericAppPickerView> picker_;

    PaintedButton* plus_ = nullptr;
    QWidget* entryList_ = nullptr;
    QVBoxLayout* entryColumn_ = nullptr;
    std::map<std::string, ExpandableAppItem*> entries_;
    QLabel* emptyNote_ = nullptr;
};

class BlurredAppsSelector final : public AppsSelector {
public:
    BlurredAppsSelector(AppState& appState, const AvailableApps& preloadedApps, AppSelectorServices services,
                        QWidget* parent = nullptr);
};

class ExcludedAppsSelector final : public AppsSelector {
public:
    ExcludedAppsSelector(AppState& appState, const AvailableApps& preloadedApps, AppSelectorServices services,
                         QWidget* parent = nullptr);
};

} // namespace orvessa
