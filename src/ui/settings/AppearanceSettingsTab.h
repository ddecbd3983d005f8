#pragma once
// The Appearance tab: the theme (system, light, dark: every window of ours follows at once), the
// size of the toolbar's buttons, and the accent colour: the system's, one of fifteen, or a custom
// one made with the colour picker. Theme and toolbar size are settings of the state (the settings
// reactions rebuild the toolbar); the accent colour choices are stored by the accent colour
// service at once. Main thread.
#include "SettingsPage.h"
#include "SettingsServices.h"

#include "platform/foundation/Cancellable.h"

#include <vector>

class QLabel;

namespace orvessa {

class ColorSwatch;
class CustomColorPicker;
class Divider;
class SegmentedControl;
class SettingsItem;

class AppearanceSettingsTab final : public SettingsPage {
public:
    AppearanceSettingsTab(AppState& appState, SettingsServices services, QWidget* parent = nullptr);
    ~AppearanceSettingsTab() override;

    void refresh() override;

    SegmentedControl* themePicker() const { return themePicker_; }
    SegmentedControl* toolbarSizePicker() const { return sizePicker_; }
    ColorSwatch* systemSwatch() const { return systemSwatch_; }
    // The fifteen palette swatches, blue to forest.
    const std::vector<ColorSwatch*>& paletteSwatches() const { return palette_; }
    CustomColorPicker* customColorPicker() const { return picker_; }

private:
    QWidget* buildAccentColors();
    QLabel* groupTitle(QWidget* parent, const char* key, const char* english);

    AppState& appState_;
    SettingsServices services_;
    QLabel* heading_ = nullptr;
    QLabel* accentHeading_ = nullptr;
    QLabel* accentDescription_ = nullptr;
    std::vector<std::pair<QLabel*, std::pair<const char*, const char*>>> groupTitles_;
    std::vector<Divider*> dividers_;
    SegmentedControl* themePicker_ = nullptr;
    SettingsItem* themeRow_ = nullptr;
    SegmentedControl* sizePicker_ = nullptr;
    SettingsItem* sizeRow_ = nullptr;
    ColorSwatch* systemSwatch_ = nullptr;
    std::vector<ColorSwatch*> palette_;
    CustomColorPicker* picker_ = nullptr;
};

} // namespace orvessa
