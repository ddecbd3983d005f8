#pragma once
// The popup's nested views (MenuBarView.h), for the view itself and its tests.
#include "MenuBarView.h"
#include "ui/components/HoverButton.h"
#include "ui/components/WrappingLabel.h"

#include <QLineEdit>

#include <functional>
#include <memory>

class QHBoxLayout;
class QVariantAnimation;

namespace orvessa {

class MenuBarView::CollapsibleSectionHeader : public HoverButton {
public:
    explicit CollapsibleSectionHeader(QWidget* parent = nullptr);
    void setTitle(const QString& title);
    void setExpanded(bool expanded);
    bool isExpanded() const { return expanded_; }
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }
    QFont titleFont() const;
    QRectF titleRect() const;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString title_;
    bool expanded_ = true;
    qreal turn_ = 1; // the chevron: 0 pointing right, 1 pointing down
    QVariantAnimation* turnAnimation_;
};

class MenuBarView::DimensionInputField : public QLineEdit {
public:
    explicit DimensionInputField(QWidget* parent = nullptr);
    ~DimensionInputField() override;

    void setDisabledField(bool disabled);
    // The bound value changed elsewhere: taken when it differs from what is being edited, and a
    // pending commit is dropped.
    void setValueFromOutside(const QString& value);
    bool hasPendingCommit() const;
    // Writes the digits to the bound value on each keystroke.
    std::function<void(const std::string&)> writeValue;
    // A committed text, a whole number above 0.
    std::function<void(const std::string&)> onDebouncedChange;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void edited(const QString& text);
    void submit();

    std::shared_ptr<Timer> debounceTimer_;
    QString boundValue_;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

class MenuBarView::OptionsItem : public QWidget {
public:
    OptionsItem(const std::string& iconName, QWidget* control, QWidget* parent = nullptr);
    void setTexts(const QString& description, const QString& tooltip);
    void setControlDisabled(bool disabled);
    QLabel* descriptionLabel() const { return description_; }
    QWidget* control() const { return control_; }

private:
    WrappingLabel* description_;
    QWidget* control_;
};

class MenuBarView::SavedRatioButton : public QWidget {
public:
    SavedRatioButton(AppState& appState, SessionActions& actions, std::string id, QWidget* parent = nullptr);
    const std::string& id() const { return id_; }
    PaintedButton* button() const { return button_; }
    // The pencil of the hover overlay.
    PaintedButton* editButton() const { return edit_; }
    QLineEdit* nameField() const { return nameField_; }
    bool isEditing() const { return editing_; }
    // From the state: the name, the selection, the accent colour and a pending rename.
    void refresh(const QColor& accent);
    void startEditing(const QString& name);
    void commitEdit();
    void cancelEdit();
    // The delete confirmation's message for `name`.
    static QString deleteMessage(const QString& name);

    QSize sizeHint() const override;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void confirmDelete();
    void updateChildren();

    AppState& appState_;
    SessionActions& actions_;
    std::string id_;
    PaintedButton* button_;
    PaintedButton* edit_;
    PaintedButton* delete_;
    QWidget* renameRow_;
    QLineEdit* nameField_;
    PaintedButton* confirm_;
    bool editing_ = false;
    bool hovering_ = false;
};

} // namespace orvessa
