// The popup's view, offscreen: typing into the size fields, the option rows, Full Screen.
#include "controllers/RecordingActions.h"
#include "state/AppStateHarness.h"
#include "support/QtApplication.h"
#include "support/TextFit.h"

#include "models/ColorQt.h"
#include "services/appearance/AccentColorManager.h"
#include "services/session/SessionTimer.h"
#include "ui/components/PaintedButton.h"
#include "ui/components/Stepper.h"
#include "ui/components/SwitchButton.h"
#include "ui/views/MenuBarViewParts.h"
#include "ui/windows/DisplayIDIndicator.h"

#include <QApplication>
#include <QDir>
#include <QFontMetricsF>
#include <QImage>
#include <QPointer>
#include <QLabel>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>

#include <gtest/gtest.h>

namespace orvessa::test {
namespace {

struct ViewHarness {
    ViewHarness() {
        qtApplication();
        s.frameRect = RectL(100, 100, 800, 450);
        s.selectedAspectRatio = *AspectRatio::preset("16:9");
        view = std::make_unique<MenuBarView>(
            s, MenuBarView::Services{actions, h.theme, AccentColorManager::shared(), *h.localization, *h.permissions});
        view->show();
        h.scheduler.runPending();
        view->refresh();
    }
    template <class T>
    T* find(const char* name) const { return view->findChild<T*>(QString::fromLatin1(name)); }
    int shownRows() const {
        int shown = 0;
        for (QWidget* row : view->findChildren<QWidget*>(QStringLiteral("option_row")))
            if (row->isVisibleTo(view.get()) && row->parentWidget()->objectName() == QLatin1String("options")) ++shown;
        return shown;
    }

    AppStateHarness h;
    AppState& s = h.launch();
    RecordingActions actions;
    std::unique_ptr<MenuBarView> view;
};

// Lets every transition end and the layout follow (a scroll bar that comes or goes lays the list
// out again).
bool settle(const MenuBarView& view) {
    const bool ended = processEventsUntil([&] { return !view.isAnimating(); });
    for (int turn = 0; turn < 3; ++turn) {
        QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
        QCoreApplication::processEvents();
    }
    return ended;
}

TEST(MenuBarViewTest, TypingAWidth) {
    ViewHarness v;
    auto* field = v.find<MenuBarView::DimensionInputField>("width_field");
    ASSERT_NE(field, nullptr);
    EXPECT_EQ(field->text(), QStringLiteral("800"));
    field->setFocus();
    field->selectAll();
    for (const QString& key : {QStringLiteral("6"), QStringLiteral("a"), QStringLiteral("½"), QStringLiteral("0"),
                               QStringLiteral("٣"), QStringLiteral("0")})
        QTest::sendKeyEvent(QTest::Click, field, Qt::Key_unknown, key, Qt::NoModifier);
    EXPECT_EQ(field->text(), QStringLiteral("600")); // only ASCII digits stay
    v.h.scheduler.advance(0.9);
    EXPECT_EQ(v.s.frameRect.get()->width, 800);
    QTest::keyClicks(field, QStringLiteral("0"));
    v.h.scheduler.advance(0.9); // a keystroke restarts the wait
    EXPECT_EQ(v.s.frameRect.get()->width, 800);
    v.h.scheduler.advance(0.2);
    EXPECT_EQ(v.s.frameRect.get(), RectL(0, 90, 1440, 810));

    // Return commits at once; a change from outside takes the field and drops the pending commit.
    field->selectAll();
    QTest::keyClicks(field, QStringLiteral("320"));
    QTest::keyClick(field, Qt::Key_Return);
    EXPECT_EQ(v.s.frameRect.get()->width, 320);
    QTest::keyClicks(field, QStringLiteral("1"));
    EXPECT_TRUE(field->hasPendingCommit());
    v.s.frameRect = RectL(0, 0, 500, 281);
    v.h.scheduler.runPending();
    EXPECT_EQ(field->text(), QStringLiteral("500"));
    EXPECT_FALSE(field->hasPendingCommit());
}

TEST(MenuBarViewTest, RowsAndFullScreen) {
    ViewHarness v;
    EXPECT_EQ(v.shownRows(), 18);
    v.s.virtualCameraEnabled = true;
    v.h.scheduler.runPending();
    EXPECT_EQ(v.shownRows(), 15);

    v.s.selectedAspectRatio = *AspectRatio::preset("Full Screen");
    v.h.scheduler.runPending();
    EXPECT_FALSE(v.find<MenuBarView::DimensionInputField>("width_field")->isEnabled());
    for (auto* button : v.view->findChildren<PaintedButton*>(QStringLiteral("position_button")))
        EXPECT_FALSE(button->isEnabled());
    auto* lock = v.find<SwitchButton>("lock_ratio");
    EXPECT_TRUE(lock->isOn());
    EXPECT_FALSE(lock->isEnabled());
}

TEST(MenuBarViewTest, SwitchFieldAndHeaderColoursByPixel) {
    ViewHarness v;
    auto* frame = v.find<SwitchButton>("always_show_frame");
    QTest::mouseClick(frame, Qt::LeftButton);
    EXPECT_TRUE(v.s.showFrame.get());
    v.h.scheduler.runPending();
    EXPECT_TRUE(frame->isOn());
    ASSERT_TRUE(processEventsUntil([&] { return frame->knobRect().left() > 15; })); // the knob slid right
    EXPECT_EQ(frame->grab().toImage().pixelColor(5, 11), toQColor(AccentColorManager::shared().currentAccentColor()))
        << "the track in the accent colour";
    auto* width = v.find<MenuBarView::DimensionInputField>("width_field");
    EXPECT_EQ(width->grab().toImage().pixelColor(3, 12), QColor(0xD9, 0xD9, 0xDA)) << "the field's own background";
    EXPECT_EQ(v.view->grab().toImage().pixelColor(5, 5), QColor(0xD9, 0xD9, 0xDA));
    v.h.colorScheme->set(true);
    v.s.applyDarkModePreference();
    EXPECT_EQ(v.view->grab().toImage().pixelColor(5, 5), QColor(0x2A, 0x2A, 0x2A)) << "the header follows at once";
}

// Saved ratio cells: a new one opens for naming and, left unnamed, goes again; a name shows as
// plain text, a rename trims spaces and tabs only, and the delete question takes the name as it is.
TEST(MenuBarViewTest, SavedRatioCells) {
    ViewHarness v;
    v.s.savedRatios = {SavedRatio{"fresh", "", 4, 3}, SavedRatio{"named", "Talk <b>1</b>", 5, 4}};
    v.s.selectedAspectRatio = SavedRatio{"named", "Talk <b>1</b>", 5, 4}.toAspectRatio();
    v.s.pendingEditRatioID = std::string("fresh");
    v.h.scheduler.runPending();
    MenuBarView::SavedRatioButton *fresh = nullptr, *named = nullptr;
    for (QWidget* widget : v.view->findChildren<QWidget*>(QStringLiteral("saved_ratio"))) {
        auto* cell = dynamic_cast<MenuBarView::SavedRatioButton*>(widget);
        (cell->id() == "fresh" ? fresh : named) = cell;
    }
    ASSERT_TRUE(fresh && named);
    v.actions.take();
    EXPECT_TRUE(fresh->isEditing());
    EXPECT_FALSE(v.s.pendingEditRatioID.get()) << "taken once";
    EXPECT_TRUE(fresh->nameField()->isVisibleTo(fresh));
    EXPECT_EQ(fresh->button()->label(), QString());
    EXPECT_EQ(named->button()->label(), QStringLiteral("Talk <b>1</b>"));
    EXPECT_TRUE(named->button()->isSelected());
    EXPECT_FALSE(fresh->button()->isSelected());

    QTest::keyClick(fresh->nameField(), Qt::Key_Escape);
    EXPECT_FALSE(fresh->isEditing());
    EXPECT_EQ(v.actions.take(), std::vector<std::string>{"deleteSavedRatio(fresh)"});

    named->startEditing(QStringLiteral("Talk"));
    named->nameField()->setText(QStringLiteral(" \t New\u00a0name \t"));
    named->commitEdit();
    EXPECT_FALSE(named->isEditing());
    EXPECT_EQ(v.actions.take(), std::vector<std::string>{"updateSavedRatio(New\u00a0name)"});
    named->startEditing(QStringLiteral("Talk"));
    named->nameField()->setText(QStringLiteral(" \t "));
    named->commitEdit();
    EXPECT_TRUE(named->isEditing()) << "an empty name is not taken";
    EXPECT_TRUE(v.actions.take().empty());

    EXPECT_EQ(MenuBarView::SavedRatioButton::deleteMessage(QStringLiteral("50% %@ off")),
              QStringLiteral("Are you sure you want to delete \"50% %@ off\"?"));
}

// Text and symbols on the accent read on any accent: Start and a selected saved ratio's hover
// buttons are black on yellow, white on navy; Stop keeps white on its fixed red.
TEST(MenuBarViewTest, TextOnTheAccentReadsOnAnyAccent) {
    ViewHarness v;
    v.s.savedRatios = {SavedRatio{"talk", "Talk", 5, 4}};
    v.s.selectedAspectRatio = SavedRatio{"talk", "Talk", 5, 4}.toAspectRatio();
    v.h.scheduler.runPending();
    AccentColorManager& accents = AccentColorManager::shared();
    const AccentColorOption before = accents.selectedAccentColor.get();
    auto* startStop = v.find<PaintedButton>("start_stop");
    auto* cell = dynamic_cast<MenuBarView::SavedRatioButton*>(v.view->findChild<QWidget*>(QStringLiteral("saved_ratio")));
    ASSERT_TRUE(startStop && cell);
    for (auto [option, ink] : {std::pair{AccentColorOption::yellow, QColor(Qt::black)}, std::pair{AccentColorOption::navy, QColor(Qt::white)}}) {
        accents.setAccentColor(option);
        v.h.scheduler.runPending();
        EXPECT_EQ(startStop->colors().background, toQColor(accents.currentAccentColor())) << rawValue(option);
        EXPECT_EQ(startStop->colors().text, ink) << rawValue(option);
        EXPECT_EQ(cell->editButton()->colors().text, ink) << rawValue(option);
    }
    accents.setAccentColor(AccentColorOption::yellow);
    v.s.isMirroring = true;
    v.h.scheduler.runPending();
    EXPECT_EQ(startStop->colors().text, QColor(Qt::white)) << "Stop";
    v.s.selectedAspectRatio = *AspectRatio::preset("16:9");
    v.h.scheduler.runPending();
    EXPECT_EQ(cell->editButton()->colors().text, QColor(Qt::white)) << "not selected: on grey";
    accents.setAccentColor(before);
}

// The popup asks for its height before it is shown: what changed while it was hidden counts.
TEST(MenuBarViewTest, TheHeightAskedForBeforeShowingIsTheHeightShown) {
    qtApplication();
    AppStateHarness h;
    h.granted->second = false; // the permission card first, taller than the controls
    AppState& s = h.launch();
    RecordingActions actions;
    MenuBarView view(s, MenuBarView::Services{actions, h.theme, AccentColorManager::shared(), *h.localization, *h.permissions});
    h.granted->second = true;
    h.permissions->checkScreenCapturePermission();
    s.isOptionsSectionExpanded = false;
    h.scheduler.runPending();
    const int asked = view.fittingHeight();
    view.show();
    settle(view);
    EXPECT_EQ(asked, view.fittingHeight());
}

// The badge: a second display chosen within 3 s replaces the first badge at once and stays a full
// 3 s from then; the fade-out closes its window.
TEST(MenuBarViewTest, TheBadgeStaysThreeSecondsFromTheLatestChoice) {
    qtApplication();
    ManualScheduler scheduler;
    DisplayIDIndicator badge;
    badge.show(1, QRect(0, 0, 1440, 900));
    QPointer<QWidget> first = badge.window();
    ASSERT_TRUE(first);
    EXPECT_EQ(first->geometry().topLeft(), QPoint(1440 - 20 - DisplayIDIndicator::kWidth, 20));
    scheduler.advance(2.0);
    badge.show(3, QRect(1440, 0, 1920, 1080));
    QPointer<QWidget> second = badge.window();
    EXPECT_FALSE(first) << "the first badge stays";
    ASSERT_TRUE(second);
    EXPECT_EQ(second->accessibleName(), QStringLiteral("Display 3"));
    EXPECT_EQ(second->geometry().topRight(), QPoint(1440 + 1920 - 1 - 20, 20));
    scheduler.advance(2.9);
    processEventsUntil([] { return false; }, std::chrono::milliseconds(400)); // a fade would end meanwhile
    EXPECT_TRUE(second && second->isVisible());
    scheduler.advance(0.1);
    EXPECT_TRUE(processEventsUntil([&] { return !badge.window(); }));
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_FALSE(second) << "the faded badge's window stays";
}

// A section closes and opens, and the controls change when a run starts, moving into place; every
// transition ends where the state says.
TEST(MenuBarViewTest, SectionsAndControlsMoveIntoPlace) {
    ViewHarness v;
    auto* options = v.find<QWidget>("options");
    auto* header = v.find<MenuBarView::CollapsibleSectionHeader>("options_header");
    QTest::mouseClick(header, Qt::LeftButton);
    EXPECT_FALSE(v.s.isOptionsSectionExpanded.get());
    v.h.scheduler.runPending();
    EXPECT_TRUE(options->isVisible()) << "closed without a transition";
    EXPECT_TRUE(v.view->isAnimating());
    ASSERT_TRUE(processEventsUntil([&] { return !v.view->isAnimating(); }));
    EXPECT_FALSE(options->isVisible());

    // Opened again, and closed while it opens: it turns round and ends closed.
    v.s.isOptionsSectionExpanded = true;
    v.h.scheduler.runPending();
    processEventsUntil([&] { return options->height() > 0; });
    v.s.isOptionsSectionExpanded = false;
    v.h.scheduler.runPending();
    v.s.isOptionsSectionExpanded = true;
    v.h.scheduler.runPending();
    ASSERT_TRUE(settle(*v.view));
    EXPECT_TRUE(options->isVisible());
    EXPECT_EQ(options->maximumHeight(), QWIDGETSIZE_MAX);
    EXPECT_FALSE(options->graphicsEffect());
    EXPECT_GE(options->height(), options->heightForWidth(options->width()));

    auto* startStop = v.find<PaintedButton>("start_stop");
    auto* clock = v.find<QLabel>("session_clock");
    auto* hint = v.find<QLabel>("share_hint");
    EXPECT_FALSE(clock->isVisible());
    v.s.isMirroring = true;
    v.h.scheduler.runPending();
    EXPECT_EQ(startStop->label(), QStringLiteral("Stop Screen Mirror"));
    EXPECT_TRUE(startStop->isCrossFading());
    EXPECT_TRUE(clock->isVisible());
    EXPECT_TRUE(hint->isVisible()) << "leaves with a fade";
    ASSERT_TRUE(processEventsUntil([&] { return !v.view->isAnimating(); }));
    EXPECT_FALSE(startStop->isCrossFading());
    EXPECT_TRUE(clock->isVisible());
    EXPECT_FALSE(hint->isVisible());
}

// Every text of the popup at its width, in every language, with every section open: one-line texts
// fit the rectangle they are painted in, at no less than half their size; wrapping texts get the
// height they need, for their lines and for every part of their letters (the two-line options'
// descenders, the marks below Arabic letters); nothing lies outside the popup, and the right margin
// stays empty.
enum class PopupState { idle, mirroring, permissionMissing };

class PopupClipping : public testing::TestWithParam<std::tuple<SupportedLanguage, PopupState>> {};

std::string describe(const QWidget* widget) {
    return widget->metaObject()->className() + std::string(" ") + widget->objectName().toStdString();
}

TEST_P(PopupClipping, EveryTextFitsAndEveryWidgetLiesInside) {
    const auto [language, state] = GetParam();
    LocalizationManager::shared().setCurrentLanguage(language);
    struct English {
        ~English() { LocalizationManager::shared().setCurrentLanguage(SupportedLanguage::english); }
    } english;
    ViewHarness v;
    v.s.savedRatios = {SavedRatio{"saved-1", "A rather long name for a saved ratio", 5, 4}};
    if (state == PopupState::mirroring) v.s.isMirroring = true;
    if (state == PopupState::permissionMissing) {
        v.h.granted->second = false;
        v.h.permissions->checkScreenCapturePermission();
    }
    v.h.scheduler.runPending();
    v.view->refresh();
    v.view->resize(MenuBarView::kWidth, 700);
    ASSERT_TRUE(settle(*v.view));

    const std::string where = std::string(rawValue(language)) + "/" + std::to_string(int(state));
    QScrollArea* scroll = v.view->scrollArea();
    ASSERT_TRUE(scroll->verticalScrollBar()->isVisible()) << where;
    EXPECT_EQ(v.find<QWidget>("controls")->isVisibleTo(v.view.get()), state != PopupState::permissionMissing);
    QWidget* content = scroll->widget();
    const int contentWidth = scroll->viewport()->width();
    ASSERT_EQ(content->width(), contentWidth);

    int lowest = 0;
    for (QWidget* child : content->findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
        if (child->isVisibleTo(content)) lowest = std::max(lowest, child->geometry().bottom());
    EXPECT_LE(content->height() - 1 - lowest, 10) << "empty space below the controls in " << where;
    int checked = 0;
    for (QWidget* widget : v.view->findChildren<QWidget*>()) {
        if (!widget->isVisibleTo(v.view.get()) || widget->parentWidget() == scroll ||
            widget == scroll->verticalScrollBar() || widget->window() != v.view.get())
            continue;
        const std::string name = describe(widget) + " in " + where;
        // Inside the popup: the header's parts in the header, the list's in the list's width.
        if (content->isAncestorOf(widget)) {
            const QRect inContent(widget->mapTo(content, QPoint(0, 0)), widget->size());
            EXPECT_GE(inContent.left(), 0) << name;
            EXPECT_LE(inContent.right(), contentWidth - 1) << name;
            EXPECT_LE(inContent.bottom(), content->height() - 1) << name;
        } else if (scroll->isAncestorOf(widget)) {
            continue; // the scroll area's own parts
        } else {
            const QRect inView(widget->mapTo(v.view.get(), QPoint(0, 0)), widget->size());
            EXPECT_TRUE(v.view->rect().contains(inView)) << name;
        }

        if (auto* button = dynamic_cast<PaintedButton*>(widget); button && !button->label().isEmpty()) {
            const QFont painted = button->paintedFont();
            EXPECT_LE(QFontMetricsF(painted).horizontalAdvance(button->paintedText()), button->textRect().width() + 0.01)
                << name << " " << button->paintedText().toStdString();
            EXPECT_GE(painted.pixelSize() * 2, button->font().pixelSize()) << name;
            EXPECT_LE(QFontMetricsF(painted).height(), button->textRect().height() + 0.5) << name;
            EXPECT_TRUE(QRectF(button->rect()).contains(button->textRect())) << name;
            ++checked;
        } else if (auto* header = dynamic_cast<MenuBarView::CollapsibleSectionHeader*>(widget)) {
            // Section titles are never shortened.
            EXPECT_LE(QFontMetricsF(header->titleFont()).horizontalAdvance(header->accessibleName()),
                      header->titleRect().width())
                << name << " " << header->accessibleName().toStdString();
            ++checked;
        } else if (auto* stepper = dynamic_cast<Stepper*>(widget)) {
            EXPECT_LE(QFontMetricsF(stepper->paintedFont()).horizontalAdvance(stepper->paintedText()),
                      stepper->valueRect().width())
                << name;
            EXPECT_EQ(stepper->paintedText(), stepper->valueText()) << name;
            ++checked;
        } else if (auto* label = qobject_cast<QLabel*>(widget); label && !label->text().isEmpty()) {
            expectLabelShowsItsText(*label, name);
            if (label->wordWrap()) expectLabelShowsAllItsGlyphs(*label, name);
            ++checked;
        }
    }
    EXPECT_GT(checked, 40) << where; // the walk found the popup's texts

    // Kept for a look, per language and state; the right margin of the list shows only background.
    const QImage grab = v.view->grab().toImage();
    QDir().mkpath(QStringLiteral("popup_grabs"));
    grab.save(QStringLiteral("popup_grabs/%1-%2.png").arg(QString::fromLatin1(rawValue(language).data())).arg(int(state)));
    const QColor background = v.view->palette().color(QPalette::Window);
    const int top = scroll->mapTo(v.view.get(), QPoint(0, 0)).y();
    const qreal ratio = grab.devicePixelRatio();
    int stray = 0;
    for (int y = top; y < v.view->height(); ++y)
        for (int x = contentWidth - 8; x < contentWidth; ++x)
            if (grab.pixelColor(int(x * ratio), int(y * ratio)) != background) ++stray;
    EXPECT_EQ(stray, 0) << where;
}

std::string clippingCaseName(const testing::TestParamInfo<PopupClipping::ParamType>& info) {
    static const char* const states[] = {"Idle", "Mirroring", "PermissionMissing"};
    return std::string(rawValue(std::get<0>(info.param))) + states[int(std::get<1>(info.param))];
}

INSTANTIATE_TEST_SUITE_P(
    Languages, PopupClipping,
    testing::Combine(testing::Values(SupportedLanguage::english, SupportedLanguage::german, SupportedLanguage::spanish,
                                     SupportedLanguage::french, SupportedLanguage::italian, SupportedLanguage::portuguese,
                                     SupportedLanguage::dutch, SupportedLanguage::russian, SupportedLanguage::japanese,
                                     SupportedLanguage::korean, SupportedLanguage::chinese, SupportedLanguage::arabic),
                     testing::Values(PopupState::idle, PopupState::mirroring, PopupState::permissionMissing)),
    clippingCaseName);

} // namespace
} // namespace orvessa::test
