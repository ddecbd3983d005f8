// The release notes offscreen: shown only over another release's stored version, the preview
// window selected at first, Next applying the choice and opening the camera-access dialog with the
// camera, every close storing "3.0.0"; the camera-access dialog within the screen; the review line
// in the system's language, escaped, wrapping, opening the project page.
#include "CameraCardHarness.h"
#include "support/Children.h"
#include "support/ScopedEnv.h"

#include "models/Localization.h"
#include "ui/components/DialogButtons.h"
#include "ui/components/ModernDialog.h"
#include "ui/components/ModernDialogManager.h"
#include "ui/components/OutputOptionCard.h"
#include "ui/components/RoundedPicture.h"
#include "ui/components/SymbolDisc.h"
#include "ui/dialogs/ReleaseNotesDialog.h"

#include <QLabel>
#include <QLocale>
#include <QScreen>
#include <QTest>

#include <gtest/gtest.h>

using namespace orvessa;
using namespace orvessa::test;

namespace {

struct ReleaseNotesTest : testing::Test, CameraCardHarness {
    ~ReleaseNotesTest() override {
        // The dialogs' owners live for the whole run: leave nothing open for the next test.
        if (ReleaseNotesDialogView* notes = ReleaseNotesDialog::view()) {
            QTest::mouseClick(notes->previewCard(), Qt::LeftButton);
            notes->nextButton()->click();
        }
        if (ModernDialogWindow* access = ReleaseNotesDialog::cameraAccessWindow())
            childOf<PrimaryDialogButton>(access, QStringLiteral("done"))->click();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    ReleaseNotesDialog::Services services() {
        return {card(), [this](const std::string& url) { urls.push_back(url); },
                [](const std::string& key) { return LocalizationManager::systemLocalizedString(key, key); }};
    }
    ReleaseNotesDialogView* view() const { return ReleaseNotesDialog::view(); }
    void click(QWidget* widget, std::optional<QPoint> at = std::nullopt) {
        ASSERT_TRUE(widget);
        QTest::mouseClick(widget, Qt::LeftButton, {}, at.value_or(widget->rect().center()));
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    std::vector<std::string> urls;
};

TEST_F(ReleaseNotesTest, ShownOverAnotherReleaseAndNextAppliesTheChoice) {
    const std::optional<std::string> storedValues[] = {std::nullopt, "3.0.0", "2.9.1", ""};
    for (const auto& stored : storedValues) {
        for (const bool camera : {false, true}) {
            SCOPED_TRACE(stored.value_or("(absent)") + (camera ? " camera" : " preview"));
            h.store->removeObject(ReleaseNotesDialog::kShownVersionKey);
            if (stored) h.store->setString(ReleaseNotesDialog::kShownVersionKey, *stored);
            // A camera already on is turned off unless its card is chosen: the choice starts at the preview.
            s.virtualCameraEnabled = true;
            h.log.clear();
            ReleaseNotesDialog::showIfNeeded(s, services());
            const bool due = stored && *stored != "3.0.0";
            ASSERT_EQ(ReleaseNotesDialog::window() != nullptr, due);
            if (!due) {
                EXPECT_EQ(h.store->stringForKey(ReleaseNotesDialog::kShownVersionKey), stored) << "nothing written";
                EXPECT_TRUE(s.virtualCameraEnabled.get());
                continue;
            }
            ReleaseNotesDialogView* v = view();
            ASSERT_TRUE(v);
            EXPECT_EQ(ReleaseNotesDialog::window()->cardRect().width(), 420);
            EXPECT_EQ(childOf<ModernDialog>(ReleaseNotesDialog::window())->headerHeight(), ModernDialog::kHeaderHeightWithSubtitle);
            EXPECT_FALSE(v->usesVirtualCamera());
            EXPECT_TRUE(v->previewCard()->isSelected());
            EXPECT_FALSE(v->cameraCard()->isSelected());
            if (camera) {
                // Its blank space, between the texts and the mark, selects it too.
                OutputOptionCard* card = v->cameraCard();
                click(card, QPoint(card->mark()->geometry().left() - 4, card->height() - 4));
                EXPECT_TRUE(v->usesVirtualCamera());
                EXPECT_TRUE(card->isSelected());
                EXPECT_FALSE(v->previewCard()->isSelected());
            }
            click(v->nextButton());
            EXPECT_FALSE(ReleaseNotesDialog::window()) << "closed";
            EXPECT_EQ(h.store->stringForKey(ReleaseNotesDialog::kShownVersionKey), std::optional<std::string>("3.0.0"));
            EXPECT_EQ(s.virtualCameraEnabled.get(), camera);
            ModernDialogWindow* access = ReleaseNotesDialog::cameraAccessWindow();
            ASSERT_EQ(access != nullptr, camera);
            if (!camera) continue;
            EXPECT_TRUE(access->isVisible());
            EXPECT_EQ(access->cardRect().width(), 540);
            EXPECT_TRUE(h.camera.isPollingEnabled());
            EXPECT_TRUE(childOf<VirtualCameraAccessView>(access));
            EXPECT_FALSE(access->findChild<QLabel*>(QStringLiteral("access_title"))) << "the card without its header";
            // Done only closes.
            h.store->setString(ReleaseNotesDialog::kShownVersionKey, "x");
            click(childOf<PrimaryDialogButton>(access, QStringLiteral("done")));
            EXPECT_FALSE(ReleaseNotesDialog::cameraAccessWindow());
            EXPECT_EQ(h.store->stringForKey(ReleaseNotesDialog::kShownVersionKey), std::optional<std::string>("x"));
            EXPECT_TRUE(s.virtualCameraEnabled.get());
        }
    }
    EXPECT_TRUE(urls.empty());
}

TEST_F(ReleaseNotesTest, AnyCloseStoresTheVersion) {
    h.store->setString(ReleaseNotesDialog::kShownVersionKey, "2.9.1");
    ReleaseNotesDialog::showIfNeeded(s, services());
    ModernDialogWindow* window = ReleaseNotesDialog::window();
    ASSERT_TRUE(window);
    h.store->setString(ReleaseNotesDialog::kShownVersionKey, "2.9.1");
    window->close(); // by the window manager
    EXPECT_EQ(h.store->stringForKey(ReleaseNotesDialog::kShownVersionKey), std::optional<std::string>("3.0.0"));
    ReleaseNotesDialog::showIfNeeded(s, services());
    EXPECT_FALSE(window->isVisible()) << "not again";
}

TEST_F(ReleaseNotesTest, TheCameraAccessDialogFitsTheScreen) {
    ReleaseNotesDialog::showCameraAccess(services());
    ModernDialogWindow* access = ReleaseNotesDialog::cameraAccessWindow();
    ASSERT_TRUE(access);
    const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
    EXPECT_TRUE(screen.contains(access->cardGeometry())) << "within " << screen.height();
    auto* done = childOf<PrimaryDialogButton>(access, QStringLiteral("done"));
    ASSERT_TRUE(done);
    EXPECT_TRUE(screen.contains(QRect(done->mapToGlobal(QPoint(0, 0)), done->size())));
    // The picture gives up height (the offscreen screen is 800 high), not all of it.
    const RoundedPicture* picture = ReleaseNotesDialog::cameraAccessView()->picture();
    const int natural = picture->heightForWidth(picture->width()) - 2 * picture->shadowMargin();
    EXPECT_LT(picture->pictureRect().height(), natural - 20);
    EXPECT_GT(picture->pictureRect().height(), 60);
}

TEST_F(ReleaseNotesTest, TheReviewLineInTheSystemsLanguage) {
    struct Case {
        std::vector<std::string> system;
        const char* before; // the line's first text, in the language found
    };
    const Case cases[] = {
        {{"de-DE", "en-US"}, "Gefällt Ihnen Orvessa? Eine"},
        {{"xx-YY", "de_AT"}, "Gefällt Ihnen Orvessa? Eine"}, // the first with a table
        {{"xx"}, "Like using Orvessa? A"},                   // none: the key itself
    };
    LocalizationManager::shared().setCurrentLanguage(SupportedLanguage::russian);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.system.front());
        ReleaseNotesDialog::Services with = services();
        with.systemText = [languages = c.system](const std::string& key) {
            return LocalizationManager::systemLocalizedString(key, key, languages);
        };
        h.store->setString(ReleaseNotesDialog::kShownVersionKey, "2.9.1");
        ReleaseNotesDialog::showIfNeeded(s, with);
        ASSERT_TRUE(view());
        QLabel* line = view()->reviewLine();
        EXPECT_TRUE(line->text().startsWith(QString::fromUtf8(c.before))) << line->text().left(60).toStdString();
        EXPECT_EQ(view()->nextButton()->text(), QString::fromStdString(localizedString("next", "Next"))) << "the rest follows the interface";
        // One paragraph that wraps rather than being cut: taller when narrower.
        EXPECT_TRUE(line->wordWrap());
        EXPECT_GT(line->heightForWidth(150), line->heightForWidth(1000));
        EXPECT_GE(line->height(), line->heightForWidth(line->width()));
        // The link opens the project page, whatever its text says.
        Q_EMIT line->linkActivated(QStringLiteral("anything"));
        QTest::mouseClick(view()->previewCard(), Qt::LeftButton);
        click(view()->nextButton());
    }
    LocalizationManager::shared().setCurrentLanguage(SupportedLanguage::english);
    EXPECT_EQ(urls, std::vector<std::string>(3, ReleaseNotesDialog::projectURL()));
    EXPECT_EQ(ReleaseNotesDialog::projectURL().rfind("https://", 0), 0u);
}

TEST(ReviewLine, TheTextsAreEscapedAndTheLinkIsTheOnlyMarkup) {
    const QString html = ReleaseNotesDialogView::reviewLineHtml(QStringLiteral("<b>A</b> & "), QStringLiteral("<i>r</i>"),
                                                                QStringLiteral(" \"<x>\""));
    EXPECT_TRUE(html.startsWith(QStringLiteral("&lt;b&gt;A&lt;/b&gt; &amp; <a href=")));
    EXPECT_TRUE(html.contains(QStringLiteral(">&lt;i&gt;r&lt;/i&gt;</a>")));
    EXPECT_TRUE(html.endsWith(QStringLiteral(" &quot;&lt;x&gt;&quot;")));
    EXPECT_EQ(html.count(QLatin1Char('<')), 2) << "one link, nothing else";
}

} // namespace
