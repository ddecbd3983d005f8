#include "SettingsView.h"

#include "AboutSettingsTab.h"
#include "AppearanceSettingsTab.h"
#include "GeneralSettingsTab.h"
#include "HotkeysSettingsTab.h"
#include "LanguageSettingsTab.h"
#include "TabButton.h"

#include "models/ColorQt.h"
#include "models/Localization.h"
#include "services/appearance/AccentColorManager.h"
#include "services/appearance/Theme.h"
#include "services/camera/VirtualCameraManager.h"
#include "services/updates/AutoUpdateManager.h"
#include "state/AppState.h"
#include "ui/components/SettingsColors.h"

#include <QGraphicsOpacityEffect>
#include <QHBoxLayout>
#include <QLinearGradient>
#include <QPainter>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>
#include <QVariantAnimation>

namespace orvessa {
namespace {

constexpr std::array<SettingsView::SettingsTab, 5> kTabs{
    SettingsView::SettingsTab::general, SettingsView::SettingsTab::hotkeys, SettingsView::SettingsTab::language,
    SettingsView::SettingsTab::appearance, SettingsView::SettingsTab::about};

// The soft shadow the tab bar casts on the tab area: drawn above the area's top edge, clicks go
// through it.
class BarShadow final : public QWidget {
public:
    static constexpr int kHeight = 9;
    explicit BarShadow(QWidget* parent) : QWidget(parent) {
        setAttribute(Qt::WA_TransparentForMouseEvents);
        setFixedHeight(kHeight);
    }
    void setOpacity(qreal opacity) {
        if (opacity == opacity_) return;
        opacity_ = opacity;
        update();
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        QLinearGradient fade(0, 0, 0, height());
        fade.setColorAt(0, QColor(0, 0, 0, int(255 * opacity_ * 0.5)));
        fade.setColorAt(1, QColor(0, 0, 0, 0));
        painter.fillRect(rect(), fade);
    }

private:
    qreal opacity_ = 0.08;
};

} // namespace

// The bar behind the tab buttons, in the card colour.
class SettingsView::TabBar final : public QWidget {
public:
    explicit TabBar(QWidget* parent) : QWidget(parent) {
        setObjectName(QStringLiteral("tab_bar"));
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    }
    void setDark(bool dark) {
        if (dark == dark_) return;
        dark_ = dark;
        update();
    }

protected:
    void paintEvent(QPaintEvent*) override { QPainter(this).fillRect(rect(), SettingsColors::card(dark_)); }

private:
    bool dark_ = false;
};

QString SettingsView::localizedTitle(SettingsTab tab) {
    switch (tab) {
    case SettingsTab::general: return QString::fromStdString(localizedString("general", "General"));
    case SettingsTab::hotkeys: return QString::fromStdString(localizedString("hotkeys", "Hotkeys"));
    case SettingsTab::language: return QString::fromStdString(localizedString("language", "Language"));
    case SettingsTab::appearance: return QString::fromStdString(localizedString("appearance", "Appearance"));
    case SettingsTab::about: return QString::fromStdString(localizedString("about", "About"));
    }
    return {};
}

std::string_view SettingsView::icon(SettingsTab tab) {
    switch (tab) {
    case SettingsTab::general: return "gear";
    case SettingsTab::hotkeys: return "command";
    case SettingsTab::language: return "globe";
    case SettingsTab::appearance: return "paintpalette";
    case SettingsTab::about: return "info.circle";
    }
    return {};
}

SettingsView::SettingsView(AppState& appState, SettingsServices services, QWidget* parent)
    : QWidget(parent), appState_(appState), services_(std::move(services)) {
    setObjectName(QStringLiteral("settings_view"));
    setFixedWidth(kWidth);
    auto* root = new QVBoxLayout(this);
    root->setContentsMargins(0, 0, 0, 0);
    root->setSpacing(0);

    // The card of each button lies 4 px inside it: the bar's padding (20, 16) and the buttons'
    // spacing (8) are the card's.
    tabBar_ = new TabBar(this);
    auto* bar = new QHBoxLayout(tabBar_);
    bar->setContentsMargins(20 - TabButton::kMargin, 16 - TabButton::kMargin, 20 - TabButton::kMargin,
                            16 - TabButton::kMargin);
    bar->setSpacing(8 - 2 * TabButton::kMargin);
    for (SettingsTab tab : kTabs) {
        auto* button = new TabButton(std::string(icon(tab)), tabBar_);
        button->setObjectName(QStringLiteral("tab_") + QString::fromLatin1(rawValue(tab).data(), int(rawValue(tab).size())));
        connect(button, &QAbstractButton::clicked, this, [this, tab] { selectTab(tab); });
        bar->addWidget(button, 1);
        buttons_[std::size_t(tab)] = button;
    }
    root->addWidget(tabBar_);

    scroll_ = new QScrollArea(this);
    scroll_->setObjectName(QStringLiteral("settings_scroll"));
    scroll_->setFrameShape(QFrame::NoFrame);
    scroll_->setWidgetResizable(true);
    scroll_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll_->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    scroll_->setAutoFillBackground(false);
    scroll_->viewport()->setAutoFillBackground(false);
    content_ = new QWidget();
    content_->setObjectName(QStringLiteral("settings_content"));
    contentLayout_ = new QVBoxLayout(content_);
    contentLayout_->setContentsMargins(0, 16, 0, 0);
    contentLayout_->setSpacing(0);
    // As tall as its height for the area's width: its minimum would add up the least widths of
    // every wrapping text and leave empty space at the bottom.
    contentLayout_->setSizeConstraint(QLayout::SetNoConstraint);
    content_->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Ignored);
    scroll_->setWidget(content_);
    content_->setAutoFillBackground(false); // the view's own background shows through
    root->addWidget(scroll_, 1);

    shadow_ = new BarShadow(this);
    shadow_->setObjectName(QStringLiteral("tab_bar_shadow"));

    showPage(selectedTab_, false);

    appState_.objectWillChange.sink([this] { refreshSoon_.schedule(); }).store(cancellables_);
    services_.accentColors.objectWillChange.sink([this] { refreshSoon_.schedule(); }).store(cancellables_);
    services_.localization.currentLanguagePublisher().sink([this](const SupportedLanguage&) { refreshSoon_.schedule(); }).store(cancellables_);
    services_.camera.objectWillChange.sink([this] { refreshSoon_.schedule(); }).store(cancellables_);
    services_.updates.objectWillChange.sink([this] { refreshSoon_.schedule(); }).store(cancellables_);
    services_.theme.onChange([this] { refresh(); }).store(cancellables_);
    refresh();
}

SettingsView::~SettingsView() = default;

bool SettingsView::isDark() const { return services_.theme.isDark(); }

void SettingsView::selectTab(SettingsTab tab) {
    if (tab == selectedTab_) return;
    selectedTab_ = tab;
    showPage(tab, true);
    refresh();
}

QWidget* SettingsView::makePage(SettingsTab tab) {
    switch (tab) {
    case SettingsTab::general: return new GeneralSettingsTab(appState_, services_);
    case SettingsTab::hotkeys: return new HotkeysSettingsTab(appState_, services_);
    case SettingsTab::language: return new LanguageSettingsTab(appState_, services_);
    case SettingsTab::appearance: return new AppearanceSettingsTab(appState_, services_);
    case SettingsTab::about: return new AboutSettingsTab(appState_, services_);
    }
    return new SettingsPage();
}

void SettingsView::showPage(SettingsTab tab, bool fade) {
    // The page that goes takes its state with it.
    delete page_;
    page_ = makePage(tab);
    contentLayout_->addWidget(page_);
    // Each tab opens at its top, wherever the one before was scrolled to.
    scroll_->verticalScrollBar()->setValue(0);
    if (!isVisible()) return;
    // Shown now, not on the layout's next turn: the page starts its work when it appears.
    if (!fade) return page_->show();
    auto* effect = new QGraphicsOpacityEffect(page_);
    effect->setOpacity(0);
    page_->setGraphicsEffect(effect);
    page_->show();
    auto* animation = new QVariantAnimation(effect);
    animation->setStartValue(0.0);
    animation->setEndValue(1.0);
    animation->setDuration(kFadeInMilliseconds);
    animation->setEasingCurve(QEasingCurve::OutCubic);
    connect(animation, &QVariantAnimation::valueChanged, effect, [effect](const QVariant& value) { effect->setOpacity(value.toReal()); });
    QWidget* page = page_;
    // Once in, the page draws directly again.
    connect(animation, &QVariantAnimation::finished, page, [page] { page->setGraphicsEffect(nullptr); });
    animation->start();
}

bool SettingsView::isFadingIn() const { return page_ && page_->graphicsEffect(); }

void SettingsView::refresh() {
    const bool dark = isDark();
    const QColor accent = toQColor(services_.accentColors.currentAccentColor());
    static_cast<TabBar*>(tabBar_)->setDark(dark);
    for (SettingsTab tab : kTabs) {
        TabButton* button = buttons_[std::size_t(tab)];
        button->setTitle(localizedTitle(tab));
        button->setLook(tab == selectedTab_, dark, accent);
    }
    static_cast<BarShadow*>(shadow_)->setOpacity(dark ? 0.3 : 0.08);
    if (auto* page = dynamic_cast<SettingsPage*>(page_)) page->refresh();
    if (dark != paintedDark_) {
        paintedDark_ = dark;
        update();
    }
}

void SettingsView::placeShadow() {
    shadow_->setGeometry(0, tabBar_->geometry().bottom() + 1, width(), BarShadow::kHeight);
    shadow_->raise();
}

void SettingsView::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    placeShadow();
}

void SettingsView::paintEvent(QPaintEvent*) { QPainter(this).fillRect(rect(), SettingsColors::background(paintedDark_)); }

} // namespace orvessa
