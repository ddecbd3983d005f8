#pragma once
// The Hotkeys tab: the modifier keys all hotkeys share, then a recorder row for each of the 23
// functions (Primary Controls, Display Options, Toolbar) and for each aspect ratio, the eight
// presets and the saved ratios, whose rows come and go with the saved ratios. Main thread.
#include "SettingsPage.h"
#include "SettingsServices.h"

#include <string>
#include <vector>

class QLabel;
class QVBoxLayout;

namespace orvessa {

struct AspectRatio;
class Divider;
class HotkeyItem;
class ModifierKeySelector;

class HotkeysSettingsTab final : public SettingsPage {
public:
    HotkeysSettingsTab(AppState& appState, SettingsServices services, QWidget* parent = nullptr);
    ~HotkeysSettingsTab() override;

    void refresh() override;

    ModifierKeySelector* modifierKeySelector() const { return selector_; }
    // Every row, in the order shown; the row of a storage key, if shown.
    std::vector<HotkeyItem*> rows() const;
    HotkeyItem* row(const std::string& storageKey) const;

    // A preset's row: its title and symbol.
    static QString ratioHotkeyDisplayName(const AspectRatio& ratio);
    static const char* ratioHotkeyIcon(const AspectRatio& ratio);

private:
    struct FunctionRow {
        HotkeyItem* item;
        int function; // a HotkeyFunction
    };
    struct RatioRow {
        HotkeyItem* item;
        std::string ratioID;
    };

    QVBoxLayout* addSection(QVBoxLayout* column, const char* key, const char* english);
    HotkeyItem* makeRow(const std::string& storageKey, const char* icon, const char* color);
    void updateSavedRatioRows();

    AppState& appState_;
    SettingsServices services_;
    std::vector<std::pair<QLabel*, std::pair<const char*, const char*>>> headings_;
    std::vector<Divider*> dividers_;
    ModifierKeySelector* selector_ = nullptr;
    std::vector<FunctionRow> functionRows_;
    std::vector<RatioRow> presetRows_;
    std::vector<RatioRow> savedRows_;
    QVBoxLayout* savedColumn_ = nullptr;
};

} // namespace orvessa
