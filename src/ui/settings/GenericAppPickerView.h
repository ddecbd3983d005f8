#pragma once
// The application picker: a window-modal dialog, 400 x 500, over the settings window, in which
// the installed applications are ticked on and off for one of the application lists. A heading
// with a close button, a search field, the scrolling rows and a Done button; every tick takes
// effect at once, Done and the close button only close it. Main thread.
#include "services/apps/AppScanner.h"

#include <QAbstractButton>
#include <QDialog>

#include <functional>
#include <string>
#include <vector>

class QLabel;
class QLineEdit;
class QScrollArea;
class QVBoxLayout;

namespace orvessa {

class IconCache;
class PaintedButton;
class SymbolView;

// The rounded search box: a magnifier, the field, and a clear button while it holds text. The
// field takes the focus only when clicked.
class SearchField : public QWidget {
public:
    explicit SearchField(QWidget* parent = nullptr);

    QLineEdit* lineEdit() const { return field_; }
    PaintedButton* clearButton() const { return clear_; }
    void setPlaceholder(const QString& placeholder);
    void setDark(bool dark);
    std::function<void(const QString&)> onTextChanged;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    SymbolView* magnifier_;
    QLineEdit* field_;
    PaintedButton* clear_;
    bool dark_ = false;
};

// One application of the picker: its icon, its name on one line (elided) and the tick; a click
// anywhere on the row toggles it.
class GenericAppSelectionRow : public QAbstractButton {
public:
    GenericAppSelectionRow(AppInfo app, IconCache& icons, QWidget* parent = nullptr);

    const AppInfo& app() const { return app_; }
    void setSelected(bool selected);
    bool isSelected() const { return selected_; }
    void setColors(bool dark, const QColor& accent);
    // The name as painted, and where.
    QString paintedName() const;
    QRectF nameRect() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    AppInfo app_;
    IconCache& icons_;
    bool selected_ = false;
    bool dark_ = false;
    QColor accent_;
};

class GenericAppPickerView : public QDialog {
public:
    struct Binding {
        std::function<bool(const std::string& bundleIdentifier)> isSelected;
        // Ticks or unticks the application in the bound list.
        std::function<void(const std::string& bundleIdentifier)> toggle;
    };

    // Over `parent`'s window. `title` comes localised; `availableApps` in the order shown.
    GenericAppPickerView(QWidget* parent, QString title, std::vector<AppInfo> availableApps, Binding binding,
                         std::function<void()> onSelectionChanged, IconCache& icons);

    // Brings texts, colours and ticks up to date.
    void refresh(bool dark, const QColor& accent);

    const std::vector<AppInfo>& availableApps() const { return availableApps_; }
    // The applications the search leaves, in order.
    std::vector<AppInfo> filteredApps() const;
    std::vector<GenericAppSelectionRow*> rows() const { return rows_; }
    SearchField* searchField() const { return search_; }
    PaintedButton* doneButton() const { return done_; }
    PaintedButton* closeButton() const { return close_; }
    QScrollArea* scrollArea() const { return scroll_; }

    static constexpr int kWidth = 400;
    static constexpr int kHeight = 500;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    class Bar;

    void applyFilter();
    void toggle(GenericAppSelectionRow* row);

    std::vector<AppInfo> availableApps_;
    Binding binding_;
    std::function<void()> onSelectionChanged_;
    bool dark_ = false;
    QColor accent_;

    Bar* headingBar_ = nullptr;
    QLabel* title_ = nullptr;
    PaintedButton* close_ = nullptr;
    SearchField* search_ = nullptr;
    QScrollArea* scroll_ = nullptr;
    std::vector<GenericAppSelectionRow*> rows_;
    Bar* buttonBar_ = nullptr;
    PaintedButton* done_ = nullptr;
};

} // namespace orvessa
