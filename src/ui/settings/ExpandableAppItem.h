#pragma once
// One entry of the settings' application lists: a rounded card with a header row (the enable
// switch, the chevron, the application's icon and name, the remove button) and, while the list
// keeps it open, the editor of the application's window-title rules. The blurred and the excluded
// entry are one implementation: what differs is the list's design below. Main thread.
#include "controllers/AppSelection.h"
#include "services/apps/AppScanner.h"

#include <QColor>
#include <QWidget>

#include <functional>
#include <optional>
#include <string>
#include <vector>

class QLabel;
class QLineEdit;
class QVBoxLayout;

namespace orvessa {

class ActivityIndicator;
class ElidedLabel;
class IconCache;
class PaintedButton;
class SwitchButton;

// What sets the two application lists apart on screen: texts by key and English default, and the
// symbol of a rule row.
struct AppListDesign {
    AppListKind kind;
    const char* pickerTitleKey;
    const char* pickerTitle;
    const char* headingKey;
    const char* heading;
    const char* descriptionKey;
    const char* examplesKey;
    const char* examples;
    const char* placeholderKey;
    const char* ruleSymbol;

    static const AppListDesign& of(AppListKind kind);
};

class ExpandableAppItem : public QWidget {
public:
    struct Actions {
        std::function<void()> onToggleExpand;
        std::function<void()> onRemoveApp;
        std::function<std::optional<AppInfo>(const std::string&)> getAppInfo;
    };

    ExpandableAppItem(const AppListDesign& design, AppSelection& selection, std::string bundleID, Actions actions,
                      IconCache& icons, QWidget* parent = nullptr);
    ~ExpandableAppItem() override;

    // Brings the entry in line with the state's lists, the appearance and the language.
    void refresh(bool dark, const QColor& accent, bool expanded);

    const std::string& bundleID() const { return bundleID_; }
    const std::optional<AppInfo>& cachedAppInfo() const { return cachedAppInfo_; }
    bool isExpanded() const { return expanded_; }

    // The add-rule field's text made a rule (Return or the add button); nothing when it is blank.
    void addTabFilter();
    void removeTabFilter(const Uuid& id);

    // What is on screen, by name, for tests and the window's walks.
    QWidget* header() const;
    SwitchButton* enableSwitch() const { return switch_; }
    PaintedButton* removeButton() const { return remove_; }
    QWidget* editor() const;
    QLineEdit* ruleField() const { return field_; }
    PaintedButton* addButton() const { return add_; }
    // The shown rule rows' delete buttons, in list order.
    std::vector<PaintedButton*> ruleDeleteButtons() const;

protected:
    void showEvent(QShowEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    class Header;
    class Panel;

    void build();
    void buildEditor();
    void lookUpAppInfo();
    void updateHeader();
    void updateRules();
    void updateAddButton();

    const AppListDesign& design_;
    AppSelection& selection_;
    std::string bundleID_;
    Actions actions_;
    IconCache& icons_;
    std::optional<AppInfo> cachedAppInfo_;
    bool dark_ = false;
    QColor accent_{0, 122, 255};
    bool expanded_ = false;

    Header* header_ = nullptr;
    QWidget* switchFrame_ = nullptr;
    SwitchButton* switch_ = nullptr;
    QWidget* chevron_ = nullptr;
    QWidget* icon_ = nullptr;
    ActivityIndicator* spinner_ = nullptr;
    ElidedLabel* name_ = nullptr;
    PaintedButton* remove_ = nullptr;

    Panel* editor_ = nullptr;
    QLabel* heading_ = nullptr;
    Panel* helpBox_ = nullptr;
    QWidget* infoSymbol_ = nullptr;
    QLabel* description_ = nullptr;
    QLabel* examples_ = nullptr;
    QWidget* ruleList_ = nullptr;
    QVBoxLayout* ruleRows_ = nullptr;
    std::vector<AppSelection::Rule> shownRules_;
    QColor shownAccent_;
    std::vector<PaintedButton*> ruleDeletes_;
    QLineEdit* field_ = nullptr;
    PaintedButton* add_ = nullptr;
};

// The entry of an excluded application: the same entry with the excluded list's design, whose
// every change also refreshes the capture's exclusion.
class ExpandableExcludedAppItem final : public ExpandableAppItem {
public:
    ExpandableExcludedAppItem(AppSelection& selection, std::string bundleID, Actions actions, IconCache& icons,
                              QWidget* parent = nullptr);
};

} // namespace orvessa
