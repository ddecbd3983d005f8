#pragma once
// The Hotkeys tab's choice of the modifier keys every hotkey shares: four round toggles named as PC
// keyboards print the keys (Ctrl, Alt, Super, Shift, in the interface language). A change that
// leaves none of Ctrl, Alt and Super is refused with a red message under the toggles for 3 s; an
// accepted one is written, saved and announced ("UpdateHotkeys" with the key table), and the
// hotkeys are registered anew. The toggles always show the stored flags. Main thread.
#include "models/HotkeyFunction.h"

#include <QAbstractButton>
#include <QColor>

#include <array>
#include <functional>
#include <memory>

class QLabel;
class QVBoxLayout;

namespace orvessa {

class AppState;

// One round toggle: a circle filled with its colour and checked while chosen, the key's name below.
class ModifierKeyToggle final : public QAbstractButton {
public:
    explicit ModifierKeyToggle(QColor color, QWidget* parent = nullptr);

    void setSelected(bool selected);
    bool isSelected() const { return selected_; }
    void setDark(bool dark);
    // Replaces the name only when it differs.
    void setName(const QString& name);
    QString name() const { return name_; }
    // Runs on a click with the selection the click asks for.
    std::function<void(bool)> onToggle;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString name_;
    QColor color_;
    bool selected_ = false;
    bool dark_ = false;
};

class ModifierKeySelector final : public QWidget {
public:
    using ModifierType = HotkeyModifier;

    static constexpr double kMessageSeconds = 3.0;

    explicit ModifierKeySelector(AppState& appState, QWidget* parent = nullptr);
    ~ModifierKeySelector() override;

    // The toggles from the stored flags, named in the interface language, in the appearance's colours.
    void refresh(bool dark);
    ModifierKeyToggle* toggle(ModifierType type) const { return toggles_[std::size_t(type)]; }
    // The refusal shown now; empty when none is.
    QString validationErrorMessage() const;
    bool showsValidationError() const { return showValidationError_; }

    // What a toggle's click asks for.
    void updateModifierKey(ModifierType type, bool isSelected);

private:
    void showValidationError(const QString& message);
    void hideValidationError();

    AppState& appState_;
    std::array<ModifierKeyToggle*, 4> toggles_{};
    QLabel* message_ = nullptr;
    QVBoxLayout* column_ = nullptr;
    bool showValidationError_ = false;
    bool dark_ = false;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

} // namespace orvessa
