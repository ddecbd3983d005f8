#pragma once
// The settings window's content: a bar of five tab buttons across the top (General, Hotkeys,
// Language, Appearance, About) and below it a vertically scrolling area with the selected tab. A
// tab's page is made anew each time its tab is selected and fades in; it keeps nothing of its own.
// Texts follow the interface language, colours the appearance and the accent colour, in place.
// 900 px wide. Main thread.
#include "SettingsServices.h"

#include "models/RawEnum.h"
#include "platform/foundation/Cancellable.h"
#include "ui/components/CoalescedRefresh.h"

#include <QWidget>

#include <array>
#include <memory>
#include <string_view>
#include <vector>

class QScrollArea;
class QVBoxLayout;

namespace orvessa {

class TabButton;

class SettingsView : public QWidget {
public:
    enum class SettingsTab { general, hotkeys, language, appearance, about };

    static constexpr int kWidth = 900;
    static constexpr int kHeight = 850;
    static constexpr int kFadeInMilliseconds = 350;

    // The tab's title in the current interface language, and its symbol.
    static QString localizedTitle(SettingsTab tab);
    static std::string_view icon(SettingsTab tab);

    SettingsView(AppState& appState, SettingsServices services, QWidget* parent = nullptr);
    ~SettingsView() override;

    SettingsTab selectedTab() const { return selectedTab_; }
    // Selects a tab as its button does; the selected one again changes nothing.
    void selectTab(SettingsTab tab);
    // The page of the selected tab, and whether it is still fading in.
    QWidget* currentPage() const { return page_; }
    bool isFadingIn() const;
    TabButton* tabButton(SettingsTab tab) const { return buttons_[std::size_t(tab)]; }
    QWidget* tabBar() const { return tabBar_; }
    QScrollArea* scrollArea() const { return scroll_; }
    bool isDark() const;

    // Brings every widget up to date now (it also happens on the main queue after each change).
    void refresh();

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    class TabBar;

    void placeShadow();
    QWidget* makePage(SettingsTab tab);
    void showPage(SettingsTab tab, bool fade);

    AppState& appState_;
    SettingsServices services_;
    SettingsTab selectedTab_ = SettingsTab::general;
    QWidget* tabBar_ = nullptr;
    QWidget* shadow_ = nullptr;
    std::array<TabButton*, 5> buttons_{};
    QScrollArea* scroll_ = nullptr;
    QWidget* content_ = nullptr;
    QVBoxLayout* contentLayout_ = nullptr;
    QWidget* page_ = nullptr;
    bool paintedDark_ = false;
    CoalescedRefresh refreshSoon_{[this] { refresh(); }};
    std::vector<Cancellable> cancellables_;
};

template <>
struct RawCases<SettingsView::SettingsTab> {
    static constexpr std::array<std::pair<SettingsView::SettingsTab, std::string_view>, 5> table{{
        {SettingsView::SettingsTab::general, "General"},
        {SettingsView::SettingsTab::hotkeys, "Hotkeys"},
        {SettingsView::SettingsTab::language, "Language"},
        {SettingsView::SettingsTab::appearance, "Appearance"},
        {SettingsView::SettingsTab::about, "About"},
    }};
};

} // namespace orvessa
