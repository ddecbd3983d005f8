#pragma once
// The Hotkeys tab's choice of the modifier keys every hotkey shares: four round toggles, Command,
// Option, Control and Shift (Ctrl, Alt, Super and Shift here). A change that leaves none of
// Command, Option and Control is refused with a red message under the toggles for 3 s; an accepted
// one is written, saved and announced ("UpdateHotkeys" with the key table), and the hotkeys are
// registered anew. The toggles always show the stored flags. Main thread.
#include <QAbstractButton>
#include <QColor>

#include <array>
#include <functional>
#include <memory>

class QLabel;
class QVBoxLayout;

namespace orvessa {

class AppState;

// One round toggle: the modifier's symbol in a circle of its colour while chosen, its name below.
class ModifierKeyToggle final : public QAbstractButton {
public:
    ModifierKeyToggle(QString symbol, QString name, QColor color, QWidget* parent = nullptr);

    void setSelected(bool selected);
    bool isSelected() const { return selected_; }
    void setDark(bool dark);
    QString name() const { return name_; }
    // Runs on a click with the selection the click asks for.
    std::function<void(bool)> onToggle;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString symbol_;
    QString name_;
    QColor color_;
    bool selected_ = false;
    bool dark_ = false;
};

class ModifierKeySelector final : public QWidget {
public:
    enum class ModifierType { command, option, control, shift };

    static constexpr double kMessageSeconds = 3.0;

    explicit ModifierKeySelector(AppState& appState, QWidget* parent = nullptr);
    ~ModifierKeySelector() override;

    // The toggles from the stored flags, in the appearance's colours.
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
