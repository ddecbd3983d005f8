// The dialog kit offscreen: the dialog window's manager, the card's heights and colours, the
// buttons and the output card.
#include "support/QtApplication.h"
#include "support/TempDir.h"

#include "models/ColorQt.h"
#include "platform/foundation/DefaultsStore.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/ui/X11Windows.h"
#include "services/appearance/AccentColorManager.h"
#include "services/appearance/Theme.h"
#include "ui/components/DialogButtons.h"
#include "ui/components/DialogStyle.h"
#include "ui/components/FeatureRow.h"
#include "ui/components/ModernDialog.h"
#include "ui/components/ModernDialogManager.h"
#include "ui/components/OutputOptionCard.h"
#include "ui/components/SymbolDisc.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QScreen>
#include <QTest>

#include <gtest/gtest.h>

using namespace orvessa;
using namespace orvessa::test;

namespace {

// Whether two colours differ by at most `tolerance` in every channel.
testing::AssertionResult near(const QColor& actual, const QColor& expected, int tolerance = 3) {
    const bool close = std::abs(actual.red() - expected.red()) <= tolerance && std::abs(actual.green() - expected.green()) <= tolerance &&
                       std::abs(actual.blue() - expected.blue()) <= tolerance && std::abs(actual.alpha() - expected.alpha()) <= tolerance;
    if (close) return testing::AssertionSuccess();
    return testing::AssertionFailure() << actual.name(QColor::HexArgb).toStdString() << " is not "
                                       << expected.name(QColor::HexArgb).toStdString();
}

// The application's light or dark palette, as the appearance sets it.
void setAppearance(bool dark) {
    QApplication::setPalette(Theme::palette(dark));
    QCoreApplication::processEvents();
}

struct Kit : testing::Test {
    Kit() {
        qtApplication();
        setAppearance(false);
    }
    ~Kit() override {
        setAppearance(false);
        x11::setCompositorActiveForTesting(std::nullopt);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    // A card of `width` over a block of content `contentHeight` high.
    ModernDialog* card(std::optional<QString> subtitle, int width = 370, int contentHeight = 100) {
        auto* content = new QWidget();
        content->setFixedHeight(contentHeight);
        return new ModernDialog("lightbulb", QStringLiteral("A title"), std::move(subtitle), width, content, &accent);
    }

    TempDir dir;
    DefaultsStore store{dir / "defaults.json"};
    NotificationCenter center;
    AccentColorManager accent{store, center, [] { return SystemAppearance{Color::fromHex("#007AFF"), false}; }};
};

TEST_F(Kit, OneWindowPerManagerAndItsDelegate) {
    x11::setCompositorActiveForTesting(true);
    std::vector<std::string> calls;
    ModernDialogManager manager;
    manager.close(); // nothing held: nothing happens
    EXPECT_FALSE(manager.window());

    QPointer<QWidget> first = card(QStringLiteral("first"));
    manager.show(first, 400);
    manager.setDelegate(std::make_unique<ModernDialogWindowDelegate>([&] { calls.push_back("first"); }));
    ModernDialogWindow* window = manager.window();
    ASSERT_TRUE(window);
    EXPECT_TRUE(window->isVisible());
    EXPECT_TRUE(window->testAttribute(Qt::WA_ShowWithoutActivating));
    EXPECT_TRUE(window->windowFlags() & Qt::WindowDoesNotAcceptFocus);
    EXPECT_TRUE(window->windowFlags() & Qt::FramelessWindowHint);
    // Centred on the primary screen's available area, by the card.
    EXPECT_LE((window->cardGeometry().center() - QGuiApplication::primaryScreen()->availableGeometry().center()).manhattanLength(), 2);

    // A second show only brings the window forward; its content is dropped and its delegate wins.
    QPointer<QWidget> second = card(QStringLiteral("second"));
    manager.show(second);
    manager.setDelegate(std::make_unique<ModernDialogWindowDelegate>([&] { calls.push_back("second"); }));
    EXPECT_EQ(manager.window(), window);
    EXPECT_FALSE(second) << "the new content is not shown";
    EXPECT_EQ(window->content(), first.data());

    // The window manager's close runs the delegate and keeps the window for the next show.
    window->close();
    EXPECT_EQ(calls, (std::vector<std::string>{"second"}));
    EXPECT_FALSE(window->isVisible());
    EXPECT_EQ(manager.window(), window);
    manager.show(card(std::nullopt));
    EXPECT_TRUE(window->isVisible());
    EXPECT_EQ(window->content(), first.data()) << "the old content comes back";

    // close(): the delegate first, then window and delegate go; the next show is fresh.
    QPointer<ModernDialogWindow> closing = window;
    manager.close();
    EXPECT_EQ(calls, (std::vector<std::string>{"second", "second"}));
    EXPECT_FALSE(manager.window());
    EXPECT_FALSE(manager.delegate());
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_FALSE(closing);
    QPointer<QWidget> third = card(std::nullopt);
    manager.show(third);
    ASSERT_TRUE(manager.window());
    EXPECT_EQ(manager.window()->content(), third.data());
    manager.close();
    EXPECT_EQ(calls.size(), 2u) << "no delegate was set for the fresh window";
}

TEST_F(Kit, TheWindowTakesTheWidthGivenOrTheCardsAndTheContentsHeight) {
    for (const bool compositor : {true, false}) {
        SCOPED_TRACE(compositor ? "with a compositor" : "without");
        x11::setCompositorActiveForTesting(compositor);
        ModernDialogManager manager;
        ModernDialog* wide = card(std::nullopt, 400);
        const int height = wide->heightForWidth(400);
        manager.show(wide, 400);
        EXPECT_EQ(manager.window()->cardRect().size(), QSize(400, height));
        EXPECT_EQ(manager.window()->isTranslucent(), compositor);
        // Without a compositor the window is cut to the card's shape: no margin, corners masked.
        if (!compositor) {
            EXPECT_EQ(manager.window()->size(), QSize(400, height));
            EXPECT_FALSE(manager.window()->mask().contains(QPoint(0, 0)));
            EXPECT_TRUE(manager.window()->mask().contains(QPoint(200, 5)));
        } else {
            EXPECT_GT(manager.window()->width(), 400) << "room for the shadow";
        }
        manager.close();
        manager.show(card(std::nullopt, 370));
        EXPECT_EQ(manager.window()->cardRect().width(), 370) << "the card's own width";
        manager.close();
    }
}

TEST_F(Kit, CardHeightsFollowTheSubtitleAndTheContent) {
    struct Case {
        std::optional<QString> subtitle;
        int header;
    };
    const Case cases[] = {{std::nullopt, 150}, {QString(), 180}, {QStringLiteral("A much longer subtitle that wraps onto a second line"), 180}};
    for (const Case& c : cases) {
        std::unique_ptr<ModernDialog> dialog(card(c.subtitle, 370, 120));
        EXPECT_EQ(dialog->headerHeight(), c.header);
        EXPECT_EQ(dialog->heightForWidth(370), c.header + 120 + 40);
        EXPECT_EQ(dialog->sizeHint(), QSize(370, c.header + 160));
    }
    // Wrapping content asks for its height at the card's inner width.
    auto* label = new QLabel(QString(40, QLatin1Char('x')).replace(QLatin1Char('x'), QStringLiteral("word ")));
    label->setWordWrap(true);
    ModernDialog wrapped("lightbulb", QStringLiteral("Title"), std::nullopt, 370, label, &accent);
    EXPECT_EQ(wrapped.heightForWidth(370), 150 + label->heightForWidth(370 - 48) + 40);
}

TEST_F(Kit, TheHeaderFadesFromTheAccentAndFollowsItsChanges) {
    for (const bool dark : {false, true}) {
        SCOPED_TRACE(dark ? "dark" : "light");
        setAppearance(dark);
        std::unique_ptr<ModernDialog> dialog(card(std::nullopt));
        dialog->resize(dialog->sizeHint());
        const QColor background = dark ? Theme::palette(true).color(QPalette::Window) : QColor(Qt::white);
        auto pixel = [&](int x, int y) { return dialog->grab().toImage().pixelColor(x, y); };
        // At the top the accent itself; at the header's end nothing of it: the card's background.
        EXPECT_TRUE(near(pixel(30, 1), QColor(0x00, 0x7A, 0xFF)));
        EXPECT_TRUE(near(pixel(30, 149), background));
        EXPECT_TRUE(near(pixel(30, 200), background, 0)) << "the content's area";
        // Halfway down: the dark scheme's six stops fade faster than the light scheme's eleven.
        const QColor middle = pixel(30, 75);
        const qreal share = dark ? (0.6 + 0.3) / 2 : 0.5; // the accent's share at half the height
        EXPECT_NEAR(middle.blueF(), share * 1.0 + (1 - share) * background.blueF(), 0.03);

        accent.setAccentColor(AccentColorOption::red);
        EXPECT_TRUE(near(pixel(30, 1), toQColor(systemColor(SystemColor::red, false)))) << "recoloured at once";
        accent.setAccentColor(AccentColorOption::blue);
    }
}

TEST_F(Kit, ALongTitleShrinksToFitTheHeader) {
    auto make = [&](const QString& title, std::optional<QString> subtitle) {
        return std::make_unique<ModernDialog>("lightbulb", title, std::move(subtitle), 370, new QWidget(), &accent);
    };
    EXPECT_EQ(make(QStringLiteral("Short"), std::nullopt)->titleFont().pixelSize(), 22);
    // Three lines do not fit at 22 px: it shrinks until they do (two lines), and stays inside.
    const QString longTitle = QStringLiteral("Zeichenwerkzeuge für Präsentationen und Besprechungen verwenden");
    auto shrunk = make(longTitle, QStringLiteral("Ein Untertitel"));
    EXPECT_LT(shrunk->titleFont().pixelSize(), 22);
    EXPECT_GE(shrunk->titleFont().pixelSize(), 16);
    EXPECT_TRUE(shrunk->titleFits());
    EXPECT_GE(shrunk->titleRect().top(), 0);
    EXPECT_LE(shrunk->subtitleRect().bottom(), shrunk->headerHeight());
}

TEST_F(Kit, ButtonsDisabledFlexibleAndFitted) {
    int clicks = 0;
    PrimaryDialogButton primary(QStringLiteral("Continue"), DialogButtonWidth::fixed(160), true, [&] { ++clicks; });
    primary.show();
    EXPECT_EQ(primary.size(), QSize(160, 44));
    QTest::mouseClick(&primary, Qt::LeftButton);
    EXPECT_EQ(clicks, 0) << "disabled: no clicks";
    const QColor blue = DialogStyle::hex("#4C7BF0");
    EXPECT_EQ(primary.fillColor(), DialogStyle::faded(blue, 0.5));
    const QColor window = primary.palette().color(QPalette::Window);
    const QColor painted = primary.grab().toImage().pixelColor(80, 4);
    EXPECT_NEAR(painted.blueF(), (blue.blueF() + window.blueF()) / 2, 0.02) << "half strength";
    EXPECT_NEAR(painted.redF(), (blue.redF() + window.redF()) / 2, 0.02);
    primary.setDisabledState(false);
    EXPECT_EQ(primary.fillColor(), blue);
    QTest::mouseClick(&primary, Qt::LeftButton);
    EXPECT_EQ(clicks, 1);

    // Two flexible buttons share their row; a fixed one keeps its width whatever its title.
    QWidget row;
    auto* layout = new QHBoxLayout(&row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(16);
    auto* cancel = new SecondaryDialogButton(QStringLiteral("Cancel"), DialogButtonWidth::flexible(), {});
    auto* start = new PrimaryDialogButton(QStringLiteral("Start the countdown now"), DialogButtonWidth::flexible(), false, {});
    layout->addWidget(cancel);
    layout->addWidget(start);
    row.resize(352, 44);
    row.show();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
    EXPECT_EQ(cancel->width(), 168);
    EXPECT_EQ(start->width(), 168);
    SecondaryDialogButton fixed(QStringLiteral("Eine sehr lange Beschriftung für einen kurzen Knopf"), DialogButtonWidth::fixed(140), {});
    EXPECT_EQ(fixed.sizeHint().width(), 140);
    fixed.resize(fixed.sizeHint());
    // The title shrinks to half its size, then elides, and stays inside.
    EXPECT_EQ(fixed.paintedFont().pixelSize(), 8);
    EXPECT_TRUE(fixed.paintedText().endsWith(QChar(0x2026)));

    // The secondary button's colours in light and dark.
    EXPECT_EQ(cancel->fillColor(), DialogStyle::hex("#F0F0F0"));
    setAppearance(true);
    EXPECT_EQ(cancel->fillColor(), DialogStyle::hex("#333333"));
}

TEST_F(Kit, AnOutputCardTakesClicksAnywhere) {
    int taps = 0;
    OutputOptionCard card("camera.fill", DialogStyle::hex("#7C4DFF"), QStringLiteral("Virtual Camera"),
                          QStringLiteral("A description that wraps onto a second line in a narrow card."), false, [&] { ++taps; });
    card.resize(400, card.heightForWidth(400) > 0 ? card.heightForWidth(400) : card.sizeHint().height());
    card.show();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
    // The blank middle between the texts and the mark.
    const QPoint blank(card.mark()->geometry().left() - 6, 8);
    ASSERT_FALSE(card.childAt(blank) && !card.childAt(blank)->testAttribute(Qt::WA_TransparentForMouseEvents));
    QTest::mouseClick(&card, Qt::LeftButton, {}, blank);
    QTest::mouseClick(&card, Qt::LeftButton, {}, card.descriptionLabel()->geometry().center());
    EXPECT_EQ(taps, 2);
    EXPECT_EQ(card.borderColor(), QColor(Qt::transparent));
    EXPECT_EQ(card.mark()->symbol(), "circle");
    card.setSelected(true);
    EXPECT_EQ(card.mark()->symbol(), "checkmark.circle.fill");
    EXPECT_EQ(card.borderColor(), DialogStyle::faded(DialogStyle::hex("#4C7BF0"), 0.7));

    OutputOptionCard inert("macwindow", Qt::blue, QStringLiteral("Preview"), QStringLiteral("Text"), true, {});
    inert.resize(300, 80);
    inert.show();
    QTest::mouseClick(&inert, Qt::LeftButton, {}, QPoint(150, 40)); // nothing to call: nothing happens
}

TEST_F(Kit, AFeatureRowWrapsItsTextBesideTheDisc) {
    FeatureRow row("lightbulb", Qt::yellow, QStringLiteral("One point of the notes, long enough to need a second line here."));
    const int height = row.heightForWidth(322);
    EXPECT_GE(height, row.textLabel()->heightForWidth(322 - 36 - 16));
    EXPECT_GT(row.textLabel()->heightForWidth(322 - 36 - 16), QFontMetrics(row.textLabel()->font()).height())
        << "two lines";
    EXPECT_FALSE(row.picture());
}

} // namespace
