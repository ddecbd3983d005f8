// Every text of the settings window in every language, with the camera's approval request shown
// and with the preview window chosen, then on the other four tabs: one-line texts are painted whole
// in their rectangle at no less than half their size (a row of them at one size), wrapping texts
// get the height they need, nothing lies beyond the tab area's width (no horizontal scrolling) or
// in the tab's margins.
#include "ui/settings/SettingsHarness.h"

#include "support/TextFit.h"

#include "ui/components/PaintedButton.h"
#include "ui/components/SegmentedControl.h"
#include "ui/settings/AppearanceSettingsTab.h"
#include "ui/settings/CustomColorPicker.h"
#include "ui/settings/SettingsButton.h"
#include "ui/settings/SettingsView.h"
#include "ui/settings/SettingsWindow.h"
#include "ui/settings/TabButton.h"

#include <QFontMetricsF>
#include <QLabel>
#include <QLayout>
#include <QScrollArea>
#include <QScrollBar>

#include <gtest/gtest.h>

namespace orvessa::test {
namespace {

class SettingsClipping : public testing::TestWithParam<std::tuple<SupportedLanguage, bool>> {};

std::string describe(const QWidget* widget) {
    return widget->metaObject()->className() + std::string(" ") + widget->objectName().toStdString();
}

// A one-line text painted in `rect` with `font` (shrunk from `base`): whole, inside, at least half size.
void expectWhole(const QString& shown, const QString& text, const QFont& font, const QFont& base, const QRectF& rect,
                 const std::string& where) {
    EXPECT_EQ(shown, text) << where;
    EXPECT_LE(QFontMetricsF(font).horizontalAdvance(shown), rect.width() + 0.01) << where << " " << text.toStdString();
    EXPECT_GE(font.pixelSize() * 2, base.pixelSize()) << where;
    EXPECT_LE(QFontMetricsF(font).height(), rect.height() + 0.5) << where;
}

// Every text of the window's tab bar and shown tab is whole, and nothing lies beyond the tab area's
// width (no horizontal scrolling). How many texts it checked.
int walk(SettingsWindow& window, const std::string& where) {
    QScrollArea* scroll = window.view()->scrollArea();
    QWidget* content = scroll->widget();
    const int contentWidth = scroll->viewport()->width();
    EXPECT_EQ(content->width(), contentWidth) << where;
    EXPECT_FALSE(scroll->horizontalScrollBar()->isVisible()) << where;

    QWidget* page = window.view()->currentPage();
    const QRect margins = page->layout()->contentsRect();
    int checked = 0;
    for (QWidget* widget : window.findChildren<QWidget*>()) {
        if (!widget->isVisibleTo(&window) || (!content->isAncestorOf(widget) && !window.view()->tabBar()->isAncestorOf(widget)))
            continue;
        const std::string name = describe(widget) + " in " + where;
        if (content->isAncestorOf(widget)) {
            const QRect inContent(widget->mapTo(content, QPoint(0, 0)), widget->size());
            EXPECT_GE(inContent.left(), 0) << name;
            EXPECT_LE(inContent.right(), contentWidth - 1) << name;
        }
        if (widget != page && page->isAncestorOf(widget) && !widget->size().isEmpty()) {
            const QRect inPage(widget->mapTo(page, QPoint(0, 0)), widget->size());
            EXPECT_TRUE(margins.contains(inPage)) << name << " lies in the margins: " << inPage.left() << ".." << inPage.right()
                                                  << " of " << margins.left() << ".." << margins.right();
        }
        if (auto* tab = dynamic_cast<TabButton*>(widget)) {
            QFont base = tab->paintedFont();
            base.setPixelSize(11);
            expectWhole(tab->paintedTitle(), tab->title(), tab->paintedFont(), base, tab->titleRect(), name);
            EXPECT_EQ(tab->paintedFont().pixelSize(), window.view()->tabButton(SettingsView::SettingsTab::general)->paintedFont().pixelSize())
                << name << " shrinks alone";
            ++checked;
        } else if (auto* picker = dynamic_cast<SegmentedControl*>(widget)) {
            for (int i = 0; i < picker->count(); ++i) {
                expectWhole(picker->paintedText(i), picker->label(i), picker->paintedFont(i), picker->font(), picker->textRect(i),
                            name);
                EXPECT_EQ(picker->paintedFont(i).pixelSize(), picker->paintedFont(0).pixelSize()) << name << " shrinks alone";
            }
            ++checked;
        } else if (auto* button = dynamic_cast<SettingsButton*>(widget)) {
            expectWhole(button->paintedText(), button->label(), button->paintedFont(), button->style().font, button->textRect(),
                        name);
            ++checked;
        } else if (auto* painted = dynamic_cast<PaintedButton*>(widget)) {
            expectWhole(painted->paintedText(), painted->label(), painted->paintedFont(), painted->font(), painted->textRect(),
                        name);
            ++checked;
        } else if (auto* label = qobject_cast<QLabel*>(widget); label && !label->text().isEmpty()) {
            expectLabelShowsItsText(*label, name);
            ++checked;
        }
    }
    return checked;
}

void settle(SettingsWindowHarness& h) {
    h.scheduler.runPending();
    for (int turn = 0; turn < 3; ++turn) {
        QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
        QCoreApplication::processEvents();
    }
    h.scheduler.runPending();
}

TEST_P(SettingsClipping, EveryTextIsWholeAndNothingScrollsSideways) {
    const auto [language, camera] = GetParam();
    SettingsWindowHarness h;
    // The camera's setup stays where the test puts it.
    h.cameraCommands->script = [](const FakeCommandRunner::Call&) -> std::optional<FakeCommandRunner::Ending> {
        return std::nullopt;
    };
    LocalizationManager::shared().setCurrentLanguage(language);
    h.state->virtualCameraEnabled = camera;
    h.camera.status = VirtualCameraManager::Status::waitingForApproval();
    SettingsServices services = h.services();
    services.isHotkeyRegistered = [](const std::string& id) { return id != "pip_window"; };
    SettingsWindow window(*h.state, services);
    window.show();
    h.camera.status = VirtualCameraManager::Status::waitingForApproval(); // the window's own request is pending
    settle(h);

    const std::string where = std::string(rawValue(language)) + (camera ? "/camera" : "/preview");
    QScrollArea* scroll = window.view()->scrollArea();
    EXPECT_TRUE(scroll->verticalScrollBar()->isVisible()) << where;
    EXPECT_GT(walk(window, where), camera ? 30 : 25) << where; // the walk found the window's texts

    // The other tabs, once per language.
    if (camera) return;
    // A conflict and a key another program holds show their lines.
    h.state->updateHotkeyLetter("mirroring_shortcut", "K");
    h.state->updateHotkeyLetter("open_menu", "K");
    h.state->updateHotkeyLetter("pip_window", "numpad7");
    for (auto [tab, least] : {std::pair{SettingsView::SettingsTab::hotkeys, 60}, std::pair{SettingsView::SettingsTab::language, 36},
                              std::pair{SettingsView::SettingsTab::appearance, 12}, std::pair{SettingsView::SettingsTab::about, 8}}) {
        window.view()->selectTab(tab);
        if (auto* appearance = dynamic_cast<AppearanceSettingsTab*>(window.view()->currentPage()))
            appearance->customColorPicker()->setExpanded(true);
        settle(h);
        const std::string tabWhere = where + "/" + std::string(rawValue(tab));
        EXPECT_GT(walk(window, tabWhere), least) << tabWhere;
    }
}

std::string clippingCaseName(const testing::TestParamInfo<SettingsClipping::ParamType>& info) {
    return std::string(rawValue(std::get<0>(info.param))) + (std::get<1>(info.param) ? "Camera" : "Preview");
}

INSTANTIATE_TEST_SUITE_P(
    Languages, SettingsClipping,
    testing::Combine(testing::Values(SupportedLanguage::english, SupportedLanguage::german, SupportedLanguage::spanish,
                                     SupportedLanguage::french, SupportedLanguage::italian, SupportedLanguage::portuguese,
                                     SupportedLanguage::dutch, SupportedLanguage::russian, SupportedLanguage::japanese,
                                     SupportedLanguage::korean, SupportedLanguage::chinese, SupportedLanguage::arabic),
                     testing::Bool()),
    clippingCaseName);

} // namespace
} // namespace orvessa::test
