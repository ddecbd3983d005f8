#pragma once
// The whole content of the tray popup: a coloured header band (title, settings gear, quit) above a
// scrolling column of collapsible sections (Displays, Ratios, Dimensions and Position, Options)
// and the start and stop controls, or the screen-capture permission card, and at its end the update
// panel while an automatic check has something to show. Built once for the run;
// its widgets update in place whenever the state, the language, the accent colour, the appearance
// or the permission changes (once per turn of the main queue). 320 px wide. Main thread.
#include "platform/foundation/Cancellable.h"
#include "platform/foundation/Published.h"
#include "ui/components/CoalescedRefresh.h"

#include <QWidget>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class QLabel;
class QLineEdit;
class QScrollArea;
class QVBoxLayout;

namespace orvessa {

class AccentColorManager;
class AppState;
class AutoUpdateManager;
class FlowGrid;
class LocalizationManager;
class PaintedButton;
class PermissionManager;
class SessionActions;
class Stepper;
class SwitchButton;
class Theme;
class Timer;
class UpdateDialogView;
class WrappingLabel;

class MenuBarView : public QWidget {
public:
    static constexpr int kWidth = 320;

    struct Services {
        SessionActions& actions;
        Theme& theme;
        AccentColorManager& accentColors;
        LocalizationManager& localization;
        PermissionManager& permissions;
        AutoUpdateManager* updates = nullptr; // AutoUpdateManager::shared() when none
    };

    MenuBarView(AppState& appState, Services services, QWidget* parent = nullptr);
    ~MenuBarView() override;

    // The height the popup needs to show everything at its width.
    int fittingHeight() const;
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;

    // Brings every widget up to date now (it also happens on the main queue after each change).
    void refresh();
    QColor headerColor() const;
    QScrollArea* scrollArea() const { return scroll_; }
    // Whether a section or the controls are still moving into place.
    bool isAnimating() const;

    // The section's clickable title row: chevron, title (semibold while open), whole row clickable.
    class CollapsibleSectionHeader;
    // A width or height field: digits only, committed 1.0 s after the last keystroke or on Return.
    class DimensionInputField;
    // An option row: icon, description with tooltip, and its control on the right.
    class OptionsItem;
    // The rename row and the hover buttons of a saved ratio.
    class SavedRatioButton;

protected:
    void showEvent(QShowEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    void build();
    QWidget* buildHeader();
    QWidget* buildDisplays();
    QWidget* buildMainView();
    QWidget* buildDimensions();
    QWidget* buildOptions();
    QWidget* buildControls();
    void rebuildDisplayButtons();
    void rebuildSavedRatioButtons();
    // Each section brought up to date (MenuBarView<Section>.cpp).
    void refreshDisplays(const QColor& accent);
    void refreshRatios(const QColor& accent);
    void refreshDimensions(const QColor& accent);
    void refreshOptions(const QColor& accent);
    void refreshControls(const QColor& accent);
    std::string dimensionText(bool isWidth) const;
    bool isRatioLockOffered() const;
    QColor accentColor() const;

    AppState& appState_;
    Services services_;
    std::optional<bool> shownMirroring_;
    CoalescedRefresh refreshSoon_{[this] { refresh(); }};
    std::vector<Cancellable> cancellables_;

    QWidget* header_ = nullptr;
    QLabel* title_ = nullptr;
    PaintedButton* gear_ = nullptr;
    PaintedButton* quit_ = nullptr;
    QScrollArea* scroll_ = nullptr;
    QWidget* content_ = nullptr;

    CollapsibleSectionHeader* displaysHeader_ = nullptr;
    CollapsibleSectionHeader* ratiosHeader_ = nullptr;
    CollapsibleSectionHeader* dimensionsHeader_ = nullptr;
    CollapsibleSectionHeader* optionsHeader_ = nullptr;
    QWidget* displaysGrid_ = nullptr;
    FlowGrid* displaysLayout_ = nullptr;
    std::vector<PaintedButton*> displayButtons_;
    std::vector<std::uint32_t> shownDisplays_;
    QWidget* ratiosGrid_ = nullptr;
    FlowGrid* ratiosLayout_ = nullptr;
    std::vector<PaintedButton*> presetButtons_;
    std::vector<SavedRatioButton*> savedButtons_;
    std::vector<std::string> shownSavedIds_;
    PaintedButton* addRatioButton_ = nullptr;

    QWidget* dimensions_ = nullptr;
    WrappingLabel* widthCaption_ = nullptr;
    WrappingLabel* heightCaption_ = nullptr;
    DimensionInputField* widthField_ = nullptr;
    DimensionInputField* heightField_ = nullptr;
    OptionsItem* lockRow_ = nullptr;
    SwitchButton* lockSwitch_ = nullptr;
    WrappingLabel* positionTitle_ = nullptr;
    std::vector<PaintedButton*> positionButtons_;

    QWidget* options_ = nullptr;
    struct Row {
        OptionsItem* item;
        std::string key, defaultText, tooltipKey, tooltipDefault;
        SwitchButton* toggle = nullptr;
        Published<bool>* setting = nullptr;
        bool previewOnly = false; // absent with the camera output
    };
    std::vector<Row> rows_;
    Stepper* insetStepper_ = nullptr;
    Stepper* opacityStepper_ = nullptr;
    PaintedButton* snapButton_ = nullptr;
    PaintedButton* autoButton_ = nullptr;
    PaintedButton* resizeWindowButton_ = nullptr;

    QWidget* permissionCard_ = nullptr;
    WrappingLabel* permissionTitle_ = nullptr;
    WrappingLabel* permissionText_ = nullptr;
    PaintedButton* continueButton_ = nullptr;
    QWidget* controls_ = nullptr;
    PaintedButton* startStop_ = nullptr;
    QLabel* clock_ = nullptr;
    WrappingLabel* shareHint_ = nullptr;
    AutoUpdateManager* updates_ = nullptr;
    UpdateDialogView* updatePanel_ = nullptr;
};

} // namespace orvessa
