#pragma once
// The standard row of the settings tabs: a symbol, a title with its description wrapping under it,
// and the caller's control at the top right. The texts come already localised; the heading and
// symbol colours follow the appearance the owner sets.
#include <QWidget>

#include <string>

class QLabel;

namespace orvessa {

class SettingsItem : public QWidget {
public:
    // Takes `control` (may be null: an empty place on the right).
    SettingsItem(std::string iconName, QWidget* control, QWidget* parent = nullptr);

    // Replaces a text only when it differs.
    void setTexts(const QString& title, const QString& description);
    // Title and symbol white (at 80 %) in the dark appearance, "#333333" otherwise; the
    // description in the secondary text colour.
    void setDark(bool dark);

    const std::string& iconName() const { return iconName_; }
    QLabel* titleLabel() const { return title_; }
    QLabel* descriptionLabel() const { return description_; }
    QWidget* control() const { return control_; }
    QColor iconColor() const;

private:
    class Symbol;

    std::string iconName_;
    Symbol* icon_;
    QLabel* title_;
    QLabel* description_;
    QWidget* control_;
};

} // namespace orvessa
