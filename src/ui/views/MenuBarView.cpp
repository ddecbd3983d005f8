// The popup's root: header band, sections and the start and stop controls, brought up to date in
// place by refresh().
#include "MenuBarViewParts.h"
#include "MenuBarViewSections.h"

#include "models/LocalizedText.h"

#include "controllers/MenuBarActions.h"
#include "controllers/SessionActions.h"
#include "models/ColorQt.h"
#include "services/appearance/AccentColorManager.h"
#include "services/appearance/Theme.h"
#include "services/permissions/PermissionManager.h"
#include "services/session/SessionTimer.h"
#include "services/updates/AutoUpdateManager.h"
#include "state/AppState.h"
#include "ui/components/PaintedButton.h"
#include "ui/components/Transition.h"
#include "ui/components/Typography.h"
#include "UpdateDialogView.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QScrollArea>
#include <QVBoxLayout>

namespace orvessa {

MenuBarView::MenuBarView(AppState& appState, Services services, QWidget* parent)
    : QWidget(parent), appState_(appState), services_(services),
      updates_(services.updates ? services.updates : &AutoUpdateManager::shared()) {
    setObjectName(QStringLiteral("menu_bar_view"));
    setFixedWidth(kWidth);
    build();
    appState_.objectWillChange.sink([this] { refreshSoon_.schedule(); }).store(cancellables_);
    services_.accentColors.objectWillChange.sink([this] { refreshSoon_.schedule(); }).store(cancellables_);
    services_.localization.objectWillChange.sink([this] { refreshSoon_.schedule(); }).store(cancellables_);
    services_.permissions.objectWillChange.sink([this] { refreshSoon_.schedule(); }).store(cancellables_);
    updates_->objectWillChange.sink([this] { refreshSoon_.schedule(); }).store(cancellables_);
    services_.theme.onChange([this] { refresh(); }).store(cancellables_);
    if (auto timer = appState_.sessionTimer.get())
        timer->objectWillChange.sink([this] { refreshSoon_.schedule(); }).store(cancellables_);
    refresh();
}

MenuBarView::~MenuBarView() = default;

void MenuBarView::build() {
    auto* root = new QVBoxLayout(this);
    root->setContentsMargins(0, 0, 0, 0);
    root->setSpacing(0);
    root->addWidget(buildHeader());
    scroll_ = new QScrollArea(this);
    scroll_->setFrameShape(QFrame::NoFrame);
    scroll_->setWidgetResizable(true);
    scroll_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll_->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    content_ = new QWidget();
    content_->setObjectName(QStringLiteral("menu_content"));
    auto* list = new QVBoxLayout(content_);
    list->setContentsMargins(10, 10, 10, 10);
    list->setSpacing(12);
    list->addWidget(buildDisplays());
    list->addWidget(buildMainView());
    list->addWidget(buildControls());
    updatePanel_ = new UpdateDialogView({*updates_, services_.theme, services_.localization}, content_);
    list->addWidget(updatePanel_);
    list->addStretch(1);
    // The list is as tall as its height for the popup's width: its minimum would add up the least
    // widths of every wrapping text, much taller, and leave empty space below the controls.
    list->setSizeConstraint(QLayout::SetNoConstraint);
    content_->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Ignored);
    scroll_->setWidget(content_);
    root->addWidget(scroll_, 1);
}

QWidget* MenuBarView::buildHeader() {
    header_ = new QWidget(this);
    header_->setObjectName(QStringLiteral("menu_header"));
    header_->setAutoFillBackground(true);
    auto* row = new QHBoxLayout(header_);
    row->setContentsMargins(10, 10, 10, 10);
    title_ = new QLabel(header_);
    title_->setTextFormat(Qt::PlainText);
    title_->setFont(Typography::font(Typography::title2));
    row->addWidget(title_);
    row->addStretch(1);
    PaintedButton::Colors clear;
    clear.background = clear.hoverBackground = Qt::transparent;
    gear_ = new PaintedButton(header_);
    quit_ = new PaintedButton(header_);
    gear_->setObjectName(QStringLiteral("settings"));
    quit_->setObjectName(QStringLiteral("quit"));
    for (PaintedButton* button : {gear_, quit_}) {
        button->setColors(clear);
        button->setFixedSize(20, 20);
        button->setMinimumContentHeight(20);
        button->setHoverScale(1.15);
        row->addWidget(button);
    }
    gear_->setSymbol("gear", 14, true);
    quit_->setSymbol("power", 14, true);
    connect(gear_, &QAbstractButton::clicked, this, [this] {
        services_.actions.hideMenuWindow();
        services_.actions.showSettingsWindow();
    });
    connect(quit_, &QAbstractButton::clicked, this,
            [this] { MenuBarActions::quitApplication(appState_, services_.actions); });
    return header_;
}

QColor MenuBarView::accentColor() const { return toQColor(services_.accentColors.currentAccentColor()); }

QColor MenuBarView::headerColor() const {
    return services_.theme.isDark() ? QColor(0x2A, 0x2A, 0x2A) : QColor(0xD9, 0xD9, 0xDA);
}

void MenuBarView::refresh() {
    QPalette headerPalette = header_->palette();
    headerPalette.setColor(QPalette::Window, headerColor());
    header_->setPalette(headerPalette);
    title_->setText(localizedText("orvessa", "Orvessa"));
    gear_->setPlainToolTip(localizedText("settings", "Settings"));
    quit_->setPlainToolTip(localizedText("quit_orvessa", "Quit Orvessa"));

    const QColor accent = accentColor();
    refreshDisplays(accent);
    refreshRatios(accent);
    refreshDimensions(accent);
    refreshOptions(accent);
    refreshControls(accent);

    // The update panel, for what an automatic check found (a check from the settings shows there).
    updatePanel_->setVisible(updates_->showUpdateDialog.get() && !updates_->isManualCheck);
    updateGeometry();
    update();
}

int MenuBarView::heightForWidth(int width) const {
    // A hidden window's layouts wait for it to be shown before they take in what changed: bring
    // them up to date, the innermost first, so that the height asked for before showing is right.
    if (!isVisible()) {
        const QList<QWidget*> inside = content_->findChildren<QWidget*>();
        for (auto widget = inside.rbegin(); widget != inside.rend(); ++widget)
            if (QLayout* layout = (*widget)->layout()) layout->activate();
        content_->layout()->activate();
    }
    const int contentWidth = width;
    const int contentHeight = content_->layout()->totalHeightForWidth(contentWidth);
    return header_->sizeHint().height() + contentHeight;
}

bool MenuBarView::isAnimating() const { return Transition::isRunning(this) || startStop_->isCrossFading(); }

int MenuBarView::fittingHeight() const { return heightForWidth(kWidth); }

QSize MenuBarView::sizeHint() const { return QSize(kWidth, fittingHeight()); }

void MenuBarView::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    services_.actions.checkForUpdates();
}

void MenuBarView::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.fillRect(rect(), palette().color(QPalette::Window));
}

} // namespace orvessa
