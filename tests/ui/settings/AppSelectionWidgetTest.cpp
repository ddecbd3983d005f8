// The application lists of the settings window, offscreen over a real state, the fixture's
// installed applications and its icon theme: the icon cache's sources, the picker's search, ticks
// and closing, the selectors' loads and pruning, the entries with their switch and rules, and the
// General tab hosting both selectors over its own scan.
#include "ui/settings/SettingsHarness.h"

#include "controllers/RecordingActions.h"
#include "platform/foundation/SerialQueue.h"
#include "platform/ui/IconCache.h"
#include "support/ApplicationsFixture.h"
#include "ui/components/ActivityIndicator.h"
#include "ui/components/ElidedLabel.h"
#include "ui/components/PaintedButton.h"
#include "ui/components/SwitchButton.h"
#include "ui/settings/AppsSelector.h"
#include "ui/settings/ExpandableAppItem.h"
#include "ui/settings/GeneralSettingsTab.h"
#include "ui/settings/GenericAppPickerView.h"
#include "ui/settings/SettingsView.h"
#include "ui/settings/SettingsWindow.h"

#include <QLineEdit>
#include <QTest>

#include <gtest/gtest.h>

#include <sys/stat.h>

namespace orvessa::test {
namespace {

const std::string kNotes = "com.example.SecretNotes", kOther = "com.example.Other";

struct Lists : SettingsWindowHarness {
    Lists() { ApplicationsFixture::use(); }
    AppSelectorServices selectorServices() { return {actions, theme, *accentColors, AppScanner::shared(), icons}; }
    // What the background work queued, run now.
    void settle() {
        GlobalQueue::waitUntilSharedQueueIsIdle();
        scheduler.runPending();
        QCoreApplication::sendPostedEvents();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    // Writes of the store once the pending save is due (none before it).
    int savesAfterHalfASecond() {
        WriteCounter counter(*store);
        scheduler.advance(0.499);
        const int early = counter.writes;
        scheduler.advance(0.001);
        return early == 0 ? counter.writes : -1;
    }
    std::vector<std::string> blurred() const {
        std::vector<std::string> ids;
        for (const auto& app : state->blurredApps.get()) ids.push_back(app.identifier + (app.enabled ? "" : " (off)"));
        return ids;
    }

    RecordingActions actions;
    IconCache icons{{QString::fromStdString((ApplicationsFixture::root / "pixmaps").string())}};
};

std::vector<std::string> names(const std::vector<AppInfo>& apps) {
    std::vector<std::string> out;
    for (const auto& app : apps) out.push_back(app.displayName);
    return out;
}

GenericAppSelectionRow* rowOf(GenericAppPickerView& picker, const std::string& id) {
    for (auto* row : picker.rows())
        if (row->app().bundleIdentifier == id) return row;
    return nullptr;
}

} // namespace

TEST(IconCache, ResolvesEachKindAndReadsFilesItself) {
    qtApplication();
    ApplicationsFixture::use();
    const auto& root = ApplicationsFixture::root;
    writeFile(root / "pixmaps/pix-app.png", "");
    QImage(8, 8, QImage::Format_RGB32).save(QString::fromStdString((root / "pixmaps/pix-app.png").string()));
    writeFile(root / "pictures/big.png", std::string(3 * 1024 * 1024, 'x'));
    ::mkfifo((root / "pictures/fifo.png").c_str(), 0600);
    IconCache cache({QString::fromStdString((root / "pixmaps").string())});
    using Source = IconCache::Source;
    const struct {
        std::string name;
        Source source;
    } cases[] = {
        {"secret-notes", Source::theme},        {"secret-notes.svg", Source::theme},
        {"other-app", Source::theme},           {"pix-app", Source::pixmaps},
        {(root / "pictures/calendar.png").string(), Source::file},
        {(root / "pictures/fifo.png").string(), Source::generic},
        {"/dev/zero", Source::generic},         {(root / "pictures/big.png").string(), Source::generic},
        {(root / "pictures/missing.png").string(), Source::generic},
        {"no-such-icon", Source::generic},      {"../pictures/calendar", Source::generic},
        {"", Source::generic},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(cache.source(c.name), c.source) << c.name;
        EXPECT_FALSE(cache.icon(c.name).isNull()) << c.name;
    }
    // The SVG and the file are drawn from their bytes.
    const QImage svg = cache.icon("secret-notes").pixmap(48, 48).toImage();
    EXPECT_EQ(svg.pixelColor(24, 8), QColor(0x7B, 0x3F, 0xE4));
    const QImage file = cache.icon((root / "pictures/calendar.png").string()).pixmap(32, 32).toImage();
    EXPECT_EQ(file.pixelColor(16, 24), QColor(0xE0, 0x40, 0x30));
}

TEST(AppPicker, SearchesAsTypedTicksAtOnceAndOnlyClosesOnDone) {
    Lists h;
    AppSelection selection(*h.state, h.actions, AppListKind::blurred);
    std::vector<AppInfo> apps = AppScanner::shared().scanAvailableApps().apps;
    sortByDisplayName(apps);
    const std::vector<std::string> all{"Ein ausgesprochen langer Anwendungsname, der nie auf eine Zeile passt", "Other",
                                       "Secret Notes", "Zebra", "calendar"};
    ASSERT_EQ(names(apps), all) << "capitals first; NoDisplay entries not offered";
    QWidget window;
    window.show();
    int changes = 0;
    QPointer<GenericAppPickerView> picker = new GenericAppPickerView(
        &window, QStringLiteral("Select Apps to Blur"), apps,
        {[&](const std::string& id) { return selection.isSelected(id); }, [&](const std::string& id) { selection.toggleSelection(id); }},
        [&] { ++changes; }, h.icons);
    picker->refresh(false, Qt::blue);
    picker->open();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(picker));
    EXPECT_EQ(picker->windowModality(), Qt::WindowModal);
    EXPECT_EQ(picker->size(), QSize(400, 500));
    QLineEdit* field = picker->searchField()->lineEdit();
    EXPECT_FALSE(field->hasFocus()) << "the field waits for a click";

    const struct {
        QString text;
        std::vector<std::string> shown;
    } searches[] = {
        {"", all},
        {"NOTES", {"Secret Notes"}},
        {"e", {all[0], "Other", "Secret Notes", "Zebra", "calendar"}},
        {" ", {all[0], "Secret Notes"}},
        {"zzz", {}},
    };
    for (const auto& search : searches) {
        field->setText(search.text);
        EXPECT_EQ(names(picker->filteredApps()), search.shown) << search.text.toStdString();
        std::vector<std::string> visible;
        for (auto* row : picker->rows())
            if (row->isVisibleTo(picker)) visible.push_back(row->app().displayName);
        EXPECT_EQ(visible, search.shown) << search.text.toStdString();
        EXPECT_EQ(picker->searchField()->clearButton()->isVisibleTo(picker), !search.text.isEmpty());
    }
    QTest::mouseClick(picker->searchField()->clearButton(), Qt::LeftButton);
    EXPECT_EQ(picker->filteredApps().size(), all.size());
    EXPECT_FALSE(picker->searchField()->clearButton()->isVisibleTo(picker));
    QTest::mouseClick(field, Qt::LeftButton);
    EXPECT_TRUE(field->hasFocus());

    // A click anywhere on a row ticks it at once, and again unticks it.
    GenericAppSelectionRow* other = rowOf(*picker, kOther);
    QTest::mouseClick(other, Qt::LeftButton, {}, QPoint(other->width() / 2, other->height() / 2));
    EXPECT_EQ(h.blurred(), std::vector<std::string>{kOther});
    EXPECT_TRUE(other->isSelected());
    EXPECT_EQ(changes, 1);
    QTest::mouseClick(other, Qt::LeftButton);
    EXPECT_TRUE(h.blurred().empty());
    EXPECT_FALSE(other->isSelected());
    EXPECT_EQ(changes, 2);

    // Records made elsewhere tick their row when the identifier is exactly the same.
    h.state->blurredApps = {BlurredApp(kNotes, false), BlurredApp("com.example.other", true)};
    picker->refresh(true, Qt::red);
    EXPECT_TRUE(rowOf(*picker, kNotes)->isSelected());
    EXPECT_FALSE(rowOf(*picker, kOther)->isSelected());
    EXPECT_EQ(picker->doneButton()->colors().background, QColor(Qt::red)) << "the accent colour follows";

    // A long name stays on one line, elided inside its place.
    GenericAppSelectionRow* longName = picker->rows().front();
    EXPECT_TRUE(longName->paintedName().endsWith(QChar(0x2026)));
    EXPECT_LE(QFontMetricsF(longName->font()).horizontalAdvance(longName->paintedName()), longName->nameRect().width());

    QTest::mouseClick(picker->doneButton(), Qt::LeftButton);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_FALSE(picker) << "Done closes the picker";
    EXPECT_EQ(h.blurred(), (std::vector<std::string>{kNotes + " (off)", "com.example.other"})) << "and changes nothing";
}

TEST(AppSelectors, LoadInTheBackgroundAndPruneWhatTheScanAndTheIndexBothMiss) {
    Lists h;
    h.state->blurredApps = {BlurredApp(kNotes, true), BlurredApp("org.example.Gone", true),
                            BlurredApp("org.example.Settings", true)};
    h.scheduler.advance(1.0);
    const AvailableApps none;
    QWidget window;
    auto* selector = new BlurredAppsSelector(*h.state, none, h.selectorServices(), &window);
    window.show();
    EXPECT_TRUE(selector->availableApps().apps.empty()) << "shown at once, before the scan";
    h.settle();
    EXPECT_TRUE(selector->availableApps().complete);
    EXPECT_EQ(names(selector->availableApps().apps).front(), "Ein ausgesprochen langer Anwendungsname, der nie auf eine Zeile passt");
    EXPECT_EQ(h.blurred(), (std::vector<std::string>{kNotes, "org.example.Settings"}))
        << "the hidden-from-lists entry is installed; the other is gone";
    EXPECT_EQ(h.savesAfterHalfASecond(), 1);
    EXPECT_EQ(h.actions.take(), std::vector<std::string>{}) << "pruning refreshes nothing";

    // The entries, in list order, with their names looked up.
    selector->refresh();
    ASSERT_TRUE(selector->entry(kNotes) && selector->entry("org.example.Settings"));
    EXPECT_FALSE(selector->entry("org.example.Gone"));
    EXPECT_EQ(selector->entry("org.example.Settings")->cachedAppInfo()->displayName, "Settings Helper");
    EXPECT_FALSE(selector->emptyNote()->isVisibleTo(selector));
}

TEST(AppSelectors, TheTabsScanServesOnAppearingAndThePickerScansWhenNothingArrivedYet) {
    Lists h;
    h.state->excludedApps = {ExcludedApp("org.example.Gone", true)};
    h.scheduler.advance(1.0);

    // With the tab's complete scan at hand: taken on appearing, pruned against, no scan of its own.
    AvailableApps preloaded = AppScanner::shared().scanAvailableApps();
    QWidget window;
    auto* excluded = new ExcludedAppsSelector(*h.state, preloaded, h.selectorServices(), &window);
    window.show();
    EXPECT_EQ(excluded->availableApps(), preloaded);
    EXPECT_TRUE(h.state->excludedApps.get().empty());
    EXPECT_EQ(h.savesAfterHalfASecond(), 1);
    EXPECT_TRUE(h.actions.take().empty()) << "no refresh after pruning, also on the excluded side";
    EXPECT_TRUE(excluded->emptyNote()->isVisibleTo(excluded));
    EXPECT_EQ(excluded->emptyNote()->text(), "No apps selected");

    // A partial scan drops nothing.
    h.state->excludedApps = {ExcludedApp("org.example.Gone", true)};
    AvailableApps partial = preloaded;
    partial.complete = false;
    partial.apps.pop_back();
    QWidget other;
    new ExcludedAppsSelector(*h.state, partial, h.selectorServices(), &other);
    other.show();
    EXPECT_EQ(h.state->excludedApps.get().size(), 1u);

    // Nothing at hand yet: the plus button scans here and now, and the picker offers the sorted list.
    h.state->blurredApps = {BlurredApp("org.example.Gone", true)};
    h.scheduler.advance(1.0);
    const AvailableApps none;
    QWidget third;
    auto* blurred = new BlurredAppsSelector(*h.state, none, h.selectorServices(), &third);
    third.show();
    QTest::mouseClick(blurred->plusButton(), Qt::LeftButton);
    ASSERT_TRUE(blurred->picker());
    EXPECT_EQ(blurred->picker()->availableApps().size(), 5u);
    EXPECT_EQ(blurred->picker()->windowTitle(), "Select Apps to Blur");
    EXPECT_TRUE(h.state->blurredApps.get().empty());
    EXPECT_EQ(h.savesAfterHalfASecond(), 1);
    // The background scan arrives with an equal list: no second pruning.
    h.state->blurredApps = {BlurredApp("org.example.Gone", true)};
    h.settle();
    EXPECT_EQ(h.state->blurredApps.get().size(), 1u);

    // The tab's scan lands after the selector appeared, before the selector's own: the picker
    // offers the tab's list.
    AvailableApps late;
    QWidget fourth;
    auto* lateSelector = new BlurredAppsSelector(*h.state, late, h.selectorServices(), &fourth);
    fourth.show();
    late = preloaded;
    QTest::mouseClick(lateSelector->plusButton(), Qt::LeftButton);
    ASSERT_TRUE(lateSelector->picker());
    EXPECT_EQ(lateSelector->picker()->availableApps().size(), 5u);
    h.settle();
}

TEST(AppSelectors, TickingRemovingAndTheEntriesSwitchAndRules) {
    Lists h;
    QWidget window;
    AvailableApps preloaded = AppScanner::shared().scanAvailableApps();
    sortByDisplayName(preloaded.apps);
    auto* selector = new ExcludedAppsSelector(*h.state, preloaded, h.selectorServices(), &window);
    window.resize(400, 800);
    window.show();
    EXPECT_TRUE(selector->emptyNote()->isVisibleTo(selector));

    // A tick in the picker: the entry shows, the note goes, one save, and the exclusion refresh.
    selector->showAppPicker();
    ASSERT_TRUE(selector->picker());
    EXPECT_EQ(selector->picker()->windowTitle(), "Select Apps to Exclude");
    QTest::mouseClick(rowOf(*selector->picker(), kNotes), Qt::LeftButton);
    ExpandableAppItem* entry = selector->entry(kNotes);
    ASSERT_TRUE(entry);
    EXPECT_FALSE(selector->emptyNote()->isVisibleTo(selector));
    EXPECT_EQ(h.savesAfterHalfASecond(), 1);
    EXPECT_EQ(h.actions.take(), std::vector<std::string>{"updateExcludedAppsFilter"});
    QTest::mouseClick(selector->picker()->closeButton(), Qt::LeftButton);
    h.settle();
    EXPECT_FALSE(selector->picker());
    EXPECT_EQ(entry->findChild<ElidedLabel*>(QStringLiteral("entry_name"))->fullText(), "Secret Notes");
    EXPECT_FALSE(entry->findChild<ActivityIndicator*>(QStringLiteral("entry_spinner"))->isVisibleTo(entry));

    // The header opens the editor; a rule added while the application is off is stored enabled.
    QTest::mouseClick(entry->header(), Qt::LeftButton, {}, QPoint(entry->header()->width() - 40, 10));
    EXPECT_TRUE(selector->isExpanded(kNotes));
    EXPECT_TRUE(entry->editor()->isVisibleTo(entry));
    EXPECT_FALSE(entry->findChild<QWidget*>(QStringLiteral("rule_list"))->isVisibleTo(entry)) << "no rules, no list";
    QTest::mouseClick(entry->enableSwitch(), Qt::LeftButton);
    EXPECT_EQ(h.state->excludedApps.get().front().enabled, false);
    h.actions.take();
    entry->ruleField()->setText(QStringLiteral("   "));
    EXPECT_FALSE(entry->addButton()->isEnabled());
    QTest::keyClick(entry->ruleField(), Qt::Key_Return);
    EXPECT_TRUE(h.state->customExcludeRules.get().empty());
    EXPECT_EQ(entry->ruleField()->text(), "   ") << "a blank text stays in the field";
    entry->ruleField()->setText(QStringLiteral("  Top secret \n"));
    EXPECT_TRUE(entry->addButton()->isEnabled());
    QTest::mouseClick(entry->addButton(), Qt::LeftButton);
    entry->ruleField()->setText(QStringLiteral("Private"));
    QTest::keyClick(entry->ruleField(), Qt::Key_Return);
    ASSERT_EQ(h.state->customExcludeRules.get().size(), 2u);
    EXPECT_EQ(h.state->customExcludeRules.get()[0].titlePattern, "Top secret");
    EXPECT_TRUE(h.state->customExcludeRules.get()[0].enabled);
    EXPECT_TRUE(entry->ruleField()->text().isEmpty());
    EXPECT_EQ(h.actions.take(), (std::vector<std::string>{"updateExcludedAppsFilter", "updateExcludedAppsFilter"}));
    ASSERT_EQ(entry->ruleDeleteButtons().size(), 2u);
    QTest::mouseClick(entry->ruleDeleteButtons()[0], Qt::LeftButton);
    h.settle();
    ASSERT_EQ(h.state->customExcludeRules.get().size(), 1u);
    EXPECT_EQ(h.state->customExcludeRules.get()[0].titlePattern, "Private");
    EXPECT_EQ(entry->ruleDeleteButtons().size(), 1u);

    // Closing and opening the editor keeps the typed text.
    entry->ruleField()->setText(QStringLiteral("half typed"));
    QTest::mouseClick(entry->header(), Qt::LeftButton, {}, QPoint(entry->header()->width() - 40, 10));
    EXPECT_FALSE(entry->editor()->isVisibleTo(entry));
    QTest::mouseClick(entry->header(), Qt::LeftButton, {}, QPoint(entry->header()->width() - 40, 10));
    EXPECT_EQ(entry->ruleField()->text(), "half typed");

    // Removing takes the rules and the open mark along; ticked again, it comes back closed and bare.
    QTest::mouseClick(entry->removeButton(), Qt::LeftButton);
    h.settle();
    EXPECT_FALSE(selector->entry(kNotes));
    EXPECT_TRUE(h.state->customExcludeRules.get().empty());
    EXPECT_FALSE(selector->isExpanded(kNotes));
    EXPECT_TRUE(selector->emptyNote()->isVisibleTo(selector));
    selector->showAppPicker();
    QTest::mouseClick(rowOf(*selector->picker(), kNotes), Qt::LeftButton);
    ASSERT_TRUE(selector->entry(kNotes));
    EXPECT_FALSE(selector->entry(kNotes)->editor()->isVisibleTo(selector->entry(kNotes)));
    EXPECT_TRUE(selector->entry(kNotes)->ruleDeleteButtons().empty());
}

TEST(AppSelectors, AnUnknownApplicationSpinsUntilALaterShowingFindsIt) {
    Lists h;
    const std::string id = "org.example.Later";
    h.state->blurredApps = {BlurredApp(id, true)};
    // A partial scan: it cannot tell the application is gone, so the entry stays.
    AvailableApps partial = AppScanner::shared().scanAvailableApps();
    partial.complete = false;
    QWidget window;
    auto* selector = new BlurredAppsSelector(*h.state, partial, h.selectorServices(), &window);
    window.show();
    h.settle();
    ExpandableAppItem* entry = selector->entry(id);
    ASSERT_TRUE(entry);
    auto* name = entry->findChild<ElidedLabel*>(QStringLiteral("entry_name"));
    EXPECT_TRUE(entry->findChild<ActivityIndicator*>(QStringLiteral("entry_spinner"))->isVisibleTo(entry));
    EXPECT_EQ(name->fullText().toStdString(), id);
    EXPECT_EQ(name->palette().color(QPalette::WindowText), QColor(0x8E, 0x8E, 0x93));

    // Installed now, and scanned: the entry finds it the next time it comes on screen.
    const auto file = ApplicationsFixture::root / "data/applications/org.example.Later.desktop";
    writeFile(file, desktopEntry("Later App"));
    AppScanner::shared().scanAvailableApps();
    EXPECT_FALSE(entry->cachedAppInfo()) << "not while it stays on screen";
    window.hide();
    window.show();
    EXPECT_EQ(entry->cachedAppInfo()->displayName, "Later App");
    EXPECT_EQ(name->fullText(), "Later App");
    EXPECT_FALSE(entry->findChild<ActivityIndicator*>(QStringLiteral("entry_spinner"))->isVisibleTo(entry));
    std::filesystem::remove(file);
    AppScanner::shared().scanAvailableApps();
}

TEST(AppSelectors, TheGeneralTabHostsBothOverItsOwnFullScan) {
    Lists h;
    SettingsServices services = h.services();
    const AppSelectorServices selectors = h.selectorServices();
    services.blurredAppsSelector = [selectors](AppState& state, const AvailableApps& preloaded) {
        return new BlurredAppsSelector(state, preloaded, selectors);
    };
    services.excludedAppsSelector = [selectors](AppState& state, const AvailableApps& preloaded) {
        return new ExcludedAppsSelector(state, preloaded, selectors);
    };
    SettingsWindow window(*h.state, services);
    window.show();
    h.settle();
    auto* tab = dynamic_cast<GeneralSettingsTab*>(window.view()->currentPage());
    ASSERT_TRUE(tab);
    EXPECT_TRUE(tab->preloadedApps().complete);
    EXPECT_EQ(tab->preloadedApps().apps.size(), 5u);
    EXPECT_EQ(tab->preloadedApps().apps.front().displayName.front(), 'E') << "sorted";
    auto* blurred = tab->blurredAppsHost()->findChild<BlurredAppsSelector*>();
    auto* excluded = tab->excludedAppsHost()->findChild<ExcludedAppsSelector*>();
    ASSERT_TRUE(blurred && excluded);

    // A change made elsewhere (an import, the popup) reaches the lists with the window's refresh.
    h.state->blurredApps = {BlurredApp(kOther, true)};
    h.settle();
    EXPECT_TRUE(blurred->entry(kOther));
    EXPECT_FALSE(excluded->entry(kOther));

    // Shown again, the selectors take the tab's list.
    window.hide();
    window.show();
    EXPECT_EQ(blurred->availableApps().apps.size(), 5u);
    EXPECT_EQ(excluded->availableApps(), tab->preloadedApps());
}

} // namespace orvessa::test
