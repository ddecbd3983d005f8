// The one-time hints and notice offscreen: each stores its flag before its window shows, opens at
// most once per store, stores the flag again on any close, and comes back once after the stored
// settings are cleared. The frame and drawing hints stay English in another language.
#include "state/SessionHarness.h"
#include "support/QtApplication.h"
#include "support/Children.h"

#include "models/Localization.h"
#include "platform/ui/SymbolPainter.h"
#include "ui/components/DialogButtons.h"
#include "ui/components/FeatureRow.h"
#include "ui/components/ModernDialog.h"
#include "ui/components/ModernDialogManager.h"
#include "ui/components/SymbolDisc.h"
#include "ui/dialogs/HintDialog.h"
#include "ui/dialogs/NoAppsSelectedDialog.h"

#include <QApplication>
#include <QLabel>
#include <QPainter>
#include <QScreen>
#include <QTest>

#include <gtest/gtest.h>

using namespace orvessa;
using namespace orvessa::test;

namespace {

struct Member {
    const char* name;
    const char* key;
    void (*showIfNeeded)(DefaultsStore&);
    ModernDialogWindow* (*window)();
    const char* title;
    std::vector<std::string> rowSymbols; // empty: one message
};

const Member members[] = {
    {"FrameHintDialog", "FrameHintShown", [](DefaultsStore& s) { HintDialog::showIfNeeded(Hint::frame, s); },
     [] { return HintDialog::window(Hint::frame); }, "Frame Controls",
     {"option", "hand.point.up", "arrow.left.and.right"}},
    {"ToolboxHintDialog", "ToolboxHintShown", [](DefaultsStore& s) { HintDialog::showIfNeeded(Hint::toolbox, s); },
     [] { return HintDialog::window(Hint::toolbox); }, "Drawing Tips",
     {"hand.tap.fill", "shift", "arrow.uturn.backward"}},
    {"NoAppsSelectedDialog", "NoAppsSelectedDialogShown", &NoAppsSelectedDialog::showIfNeeded,
     &NoAppsSelectedDialog::window, "No Apps Selected", {}},
};

// Records, for each dialog window that shows, whether the member's flag was stored by then.
class ShowWatcher final : public QObject {
public:
    ShowWatcher(DefaultsStore& store, const Member& member) : store_(store), member_(member) { qApp->installEventFilter(this); }
    ~ShowWatcher() override { qApp->removeEventFilter(this); }
    std::vector<bool> flagsAtShow;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Show && dynamic_cast<ModernDialogWindow*>(watched))
            flagsAtShow.push_back(store_.boolForKey(member_.key));
        return false;
    }

private:
    DefaultsStore& store_;
    const Member& member_;
};

PrimaryDialogButton* button(ModernDialogWindow* window) { return window ? childOf<PrimaryDialogButton>(window) : nullptr; }

// Presses the button and lets the window go.
void dismiss(ModernDialogWindow* window) {
    ASSERT_TRUE(button(window));
    QTest::mouseClick(button(window), Qt::LeftButton);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

class OneTimeDialogs : public testing::TestWithParam<Member> {
protected:
    OneTimeDialogs() { qtApplication(); }
    ~OneTimeDialogs() override {
        // The owners live for the whole run: leave nothing open for the next test.
        if (ModernDialogWindow* window = GetParam().window()) {
            window->show();
            dismiss(window);
        }
    }
    SessionHarness h;
};

TEST_P(OneTimeDialogs, FlagFirstThenOnceUntilTheSettingsAreCleared) {
    const Member& m = GetParam();
    AppState& s = h.launch();
    DefaultsStore& store = *h.store;
    ShowWatcher watcher(store, m);
    m.showIfNeeded(store);
    ModernDialogWindow* window = m.window();
    ASSERT_TRUE(window);
    EXPECT_EQ(watcher.flagsAtShow, std::vector<bool>{true}) << "stored before the window shows";
    EXPECT_TRUE(window->isVisible());
    EXPECT_EQ(window->windowTitle().toStdString(), m.title);
    auto* card = childOf<ModernDialog>(window);
    ASSERT_TRUE(card);
    EXPECT_EQ(card->cardWidth(), 370);
    EXPECT_EQ(window->cardRect().width(), 370);
    EXPECT_EQ(card->headerHeight(), ModernDialog::kHeaderHeight) << "no subtitle";
    EXPECT_LE((window->cardGeometry().center() - QGuiApplication::primaryScreen()->availableGeometry().center()).manhattanLength(), 2);
    std::vector<std::string> symbols;
    for (FeatureRow* row : childrenOf<FeatureRow>(card)) symbols.push_back(row->disc()->symbol());
    EXPECT_EQ(symbols, m.rowSymbols);
    EXPECT_EQ(button(window)->text(), QStringLiteral("Got it!"));

    // The window manager's close: the flag again (a wipe in between would otherwise bring it back),
    // and the window is kept for a later show.
    store.setBool(m.key, false);
    window->close();
    EXPECT_TRUE(store.boolForKey(m.key));
    EXPECT_EQ(m.window(), window);
    EXPECT_FALSE(window->isVisible());

    // Set: nothing.
    m.showIfNeeded(store);
    EXPECT_FALSE(window->isVisible());

    // Cleared with the stored settings: once more, then not again.
    s.clearUserDefaults();
    EXPECT_FALSE(store.boolForKey(m.key));
    m.showIfNeeded(store);
    EXPECT_EQ(m.window(), window) << "the kept window comes back";
    EXPECT_TRUE(window->isVisible());
    dismiss(window);
    EXPECT_FALSE(m.window());
    EXPECT_TRUE(store.boolForKey(m.key));
    m.showIfNeeded(store);
    EXPECT_FALSE(m.window());
    EXPECT_EQ(watcher.flagsAtShow, (std::vector<bool>{true, true}));
}

INSTANTIATE_TEST_SUITE_P(Members, OneTimeDialogs, testing::ValuesIn(members),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(DialogSymbols, EverySymbolTheDialogsNameIsDrawn) {
    qtApplication();
    for (const char* name : {"arrow.up.left.and.arrow.down.right", "lightbulb", "exclamationmark.circle", "option", "hand.point.up",
                             "arrow.left.and.right", "hand.tap.fill", "shift", "arrow.uturn.backward", "sparkles", "camera.fill",
                             "macwindow", "smiley", "camera.badge.ellipsis", "timer", "bell.fill"}) {
        EXPECT_TRUE(SymbolPainter::has(name)) << name;
        QImage image(32, 32, QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::transparent);
        QPainter painter(&image);
        SymbolPainter::draw(name, painter, QRectF(0, 0, 32, 32), Qt::black, false);
        painter.end();
        int inked = 0;
        for (int y = 0; y < 32; ++y)
            for (int x = 0; x < 32; ++x) inked += qAlpha(image.pixel(x, y)) > 128;
        EXPECT_GT(inked, 20) << name << " draws something";
    }
}

TEST(OneTimeDialogsLanguage, TheHintsStayEnglishTheNoticeFollowsTheLanguage) {
    qtApplication();
    SessionHarness h;
    h.launch();
    LocalizationManager::shared().setCurrentLanguage(SupportedLanguage::german);
    HintDialog::showIfNeeded(Hint::frame, *h.store);
    NoAppsSelectedDialog::showIfNeeded(*h.store);
    ModernDialogWindow* hint = HintDialog::window(Hint::frame);
    ModernDialogWindow* notice = NoAppsSelectedDialog::window();
    ASSERT_TRUE(hint && notice);
    EXPECT_EQ(hint->windowTitle(), QStringLiteral("Frame Controls"));
    const auto rows = childrenOf<FeatureRow>(hint);
    ASSERT_EQ(rows.size(), 3);
    EXPECT_EQ(rows[0]->textLabel()->text(), QStringLiteral("Hold Alt while dragging a corner to resize width and height together"));
    EXPECT_EQ(button(hint)->text(), QString::fromStdString(localizedString("got_it", "Got it!")));
    EXPECT_NE(button(hint)->text(), QStringLiteral("Got it!")) << "the button is localised";
    EXPECT_EQ(notice->windowTitle(), QStringLiteral("Keine Apps ausgewählt"));
    auto* message = notice->findChild<QLabel*>(QStringLiteral("notice_message"));
    ASSERT_TRUE(message);
    EXPECT_EQ(message->text().toStdString(), localizedString("no_apps_to_blur_message", ""));
    EXPECT_EQ(message->textFormat(), Qt::PlainText);
    LocalizationManager::shared().setCurrentLanguage(SupportedLanguage::english);
    dismiss(hint);
    dismiss(notice);
}

} // namespace
