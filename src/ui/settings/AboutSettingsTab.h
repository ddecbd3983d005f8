#pragma once
// The About tab: the program's icon, name and version, and four ways to reach its makers: a bug
// report and a feedback mail to the support address (the version and, for the bug report, the
// machine filled in), the project's web page and the frequently asked questions of the help page.
// Nothing else is ever opened; where the desktop cannot open one, a message shows its address.
// Main thread.
#include "SettingsPage.h"
#include "SettingsServices.h"

#include "services/permissions/HelpPage.h"

#include <QAbstractButton>

#include <optional>
#include <string>
#include <vector>

class QLabel;

namespace orvessa {

class Divider;
class SymbolView;

// A support row: its symbol and title on a rounded card, an arrow at the far end.
class SupportRow final : public QAbstractButton {
public:
    SupportRow(const char* symbol, QWidget* parent = nullptr);
    void setTitle(const QString& title);
    QString title() const;
    void setDark(bool dark);
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    bool dark_ = false;
    SymbolView* symbol_;
    QLabel* title_;
    SymbolView* arrow_;
};

class AboutSettingsTab final : public SettingsPage {
public:
    // The help page's section of the frequently asked questions.
    static constexpr const char* kQuestionsSection = "faq";

    AboutSettingsTab(AppState& appState, SettingsServices services, QWidget* parent = nullptr);

    void refresh() override;

    // What this build was made with: the version and build number (none when not set), the
    // support address and the project's web page.
    static std::optional<std::string> version();
    static std::optional<std::string> buildNumber();
    static std::string supportAddress();
    static std::string projectURL();

    // The rows' actions.
    void reportBug();
    void sendFeedback();
    void openProjectPage();
    void openQuestions();

    QLabel* versionLabel() const { return version_; }

private:
    SupportRow* addRow(const char* name, const char* symbol, void (AboutSettingsTab::*action)());
    void open(const std::string& url, const std::string& shownAddress, AddressKind kind);

    AppState& appState_;
    SettingsServices services_;
    QLabel* appInfo_ = nullptr;
    QLabel* support_ = nullptr;
    QLabel* name_ = nullptr;
    QLabel* version_ = nullptr;
    Divider* divider_ = nullptr;
    SupportRow* bugReport_ = nullptr;
    SupportRow* feedback_ = nullptr;
    SupportRow* review_ = nullptr;
    SupportRow* questions_ = nullptr;
    std::vector<SupportRow*> rows_;
};

} // namespace orvessa
