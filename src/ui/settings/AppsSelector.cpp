#include "AppsSelector.h"

#include "models/LocalizedText.h"

#include "ExpandableAppItem.h"
#include "GenericAppPickerView.h"

#include "models/ColorQt.h"
#include "models/Localization.h"
#include "platform/foundation/Scheduler.h"
#include "platform/foundation/SerialQueue.h"
#include "services/appearance/AccentColorManager.h"
#include "services/appearance/Theme.h"
#include "ui/components/PaintedButton.h"
#include "ui/components/SettingsColors.h"
#include "ui/components/Typography.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

namespace orvessa {
namespace {



} // namespace

AppsSelector::AppsSelector(AppListKind kind, AppState& appState, const AvailableApps& preloadedApps,
                           AppSelectorServices services, QWidget* parent)
    : SettingsPage(parent), design_(AppListDesign::of(kind)), preloadedApps_(preloadedApps),
      services_(services), selection_(appState, services.session, kind) {
    setObjectName(kind == AppListKind::blurred ? QStringLiteral("blurred_apps") : QStringLiteral("excluded_apps"));
    setFixedWidth(kWidth);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(12);

    auto* header = new QHBoxLayout();
    header->setSpacing(12);
    header->addStretch(1);
    plus_ = new PaintedButton(this);
    plus_->setObjectName(QStringLiteral("add_apps"));
    plus_->setSymbol("plus", 14, true);
    plus_->setHoverScale(1.0);
    plus_->setHorizontalPadding(0);
    plus_->setMinimumContentHeight(22);
    plus_->setFixedSize(22, 22);
    plus_->setCornerRadius(11);
    connect(plus_, &QAbstractButton::clicked, this, [this] { showAppPicker(); });
    header->addWidget(plus_);
    column->addLayout(header);

    entryList_ = new QWidget(this);
    entryList_->setObjectName(QStringLiteral("app_entries"));
    entryColumn_ = new QVBoxLayout(entryList_);
    entryColumn_->setContentsMargins(0, 0, 0, 0);
    entryColumn_->setSpacing(8);
    column->addWidget(entryList_);

    emptyNote_ = new QLabel(this);
    emptyNote_->setObjectName(QStringLiteral("no_apps_selected"));
    emptyNote_->setTextFormat(Qt::PlainText);
    emptyNote_->setFont(Typography::font(12));
    emptyNote_->setWordWrap(true);
    emptyNote_->setAlignment(Qt::AlignCenter);
    emptyNote_->setMargin(8);
    column->addWidget(emptyNote_);
    refresh();
}

AppsSelector::~AppsSelector() {
    if (picker_) delete picker_.data();
}

BlurredAppsSelector::BlurredAppsSelector(AppState& appState, const AvailableApps& preloadedApps,
                                         AppSelectorServices services, QWidget* parent)
    : AppsSelector(AppListKind::blurred, appState, preloadedApps, services, parent) {}

ExcludedAppsSelector::ExcludedAppsSelector(AppState& appState, const AvailableApps& preloadedApps,
                                           AppSelectorServices services, QWidget* parent)
    : AppsSelector(AppListKind::excluded, appState, preloadedApps, services, parent) {}

void AppsSelector::showEvent(QShowEvent* event) {
    SettingsPage::showEvent(event);
    // The tab's scan when it has one (the same full scan as ours); else ours, in the background.
    if (!preloadedApps_.apps.empty()) setAvailableApps(preloadedApps_);
    else if (availableApps_.apps.empty()) loadAvailableAppsInBackground();
}

void AppsSelector::loadAvailableAppsInBackground() {
    QPointer<AppsSelector> self(this);
    AppScanner* scanner = &services_.scanner;
    GlobalQueue::shared().async([self = std::move(self), scanner]() mutable {
        AvailableApps apps = scanner->scanAvailableApps();
        MainQueue::async([self = std::move(self), apps = std::move(apps)]() mutable {
            if (!self) return; // the selector is gone: the list with it
            sortByDisplayName(apps.apps);
            self->setAvailableApps(std::move(apps));
        });
    });
}

void AppsSelector::loadAvailableApps() {
    AvailableApps apps = services_.scanner.scanAvailableApps();
    sortByDisplayName(apps.apps);
    setAvailableApps(std::move(apps));
}

void AppsSelector::setAvailableApps(AvailableApps apps) {
    // An equal list changes nothing and prunes nothing again.
    if (apps == availableApps_) return;
    availableApps_ = std::move(apps);
    AppScanner& scanner = services_.scanner;
    const bool dropped = selection_.removeDeinstalledApps(
        availableApps_, [&scanner](const std::string& id) { return scanner.installedApp(id).has_value(); });
    if (dropped) refresh();
}

void AppsSelector::showAppPicker() {
    if (picker_) {
        picker_->raise();
        picker_->activateWindow();
        return;
    }
    // The tab's scan may have landed before our own; only when neither did does a scan run on
    // this thread.
    if (availableApps_.apps.empty() && !preloadedApps_.apps.empty()) setAvailableApps(preloadedApps_);
    if (availableApps_.apps.empty()) loadAvailableApps();
    GenericAppPickerView::Binding binding{
        [this](const std::string& id) { return selection_.isSelected(id); },
        [this](const std::string& id) { selection_.toggleSelection(id); },
    };
    picker_ = new GenericAppPickerView(this, localizedText(design_.pickerTitleKey, design_.pickerTitle), availableApps_.apps,
                                       std::move(binding), [this] { refresh(); }, services_.icons);
    picker_->refresh(services_.theme.isDark(), toQColor(services_.accentColors.currentAccentColor()));
    picker_->open();
}

void AppsSelector::removeApp(const std::string& bundleIdentifier) {
    selection_.removeApp(bundleIdentifier);
    expandedApps_.erase(bundleIdentifier);
    refresh();
}

void AppsSelector::toggleExpand(const std::string& bundleIdentifier) {
    if (!expandedApps_.erase(bundleIdentifier)) expandedApps_.insert(bundleIdentifier);
    refresh();
}

std::optional<AppInfo> AppsSelector::getAppInfo(const std::string& bundleIdentifier) {
    return services_.scanner.getAppInfo(bundleIdentifier, appInfoCache_, availableApps_.apps);
}

GenericAppPickerView* AppsSelector::picker() const { return picker_.data(); }

ExpandableAppItem* AppsSelector::entry(const std::string& bundleIdentifier) const {
    const auto it = entries_.find(bundleIdentifier);
    return it == entries_.end() ? nullptr : it->second;
}

void AppsSelector::updateEntries() {
    std::vector<std::string> listed;
    for (const std::string& id : selection_.identifiers())
        if (std::find(listed.begin(), listed.end(), id) == listed.end()) listed.push_back(id);
    while (QLayoutItem* item = entryColumn_->takeAt(0)) delete item;
    for (auto it = entries_.begin(); it != entries_.end();) {
        if (std::find(listed.begin(), listed.end(), it->first) != listed.end()) {
            ++it;
            continue;
        }
        // Later: the entry's own remove button may be what asked for this.
        it->second->hide();
        it->second->deleteLater();
        it = entries_.erase(it);
    }
    for (const std::string& id : listed) {
        ExpandableAppItem*& item = entries_[id];
        if (!item) {
            ExpandableAppItem::Actions actions{
                [this, id] { toggleExpand(id); },
                [this, id] { removeApp(id); },
                [this](const std::string& wanted) { return getAppInfo(wanted); },
            };
            if (design_.kind == AppListKind::excluded)
                item = new ExpandableExcludedAppItem(selection_, id, std::move(actions), services_.icons, entryList_);
            else item = new ExpandableAppItem(design_, selection_, id, std::move(actions), services_.icons, entryList_);
            item->setVisible(true);
        }
        entryColumn_->addWidget(item);
    }
    emptyNote_->setVisible(listed.empty());
}

void AppsSelector::refresh() {
    const bool dark = services_.theme.isDark();
    const QColor accent = toQColor(services_.accentColors.currentAccentColor());
    plus_->setColors(PaintedButton::Colors::filled(accent));
    emptyNote_->setText(localizedText("no_apps_selected", "No apps selected"));
    QPalette palette = emptyNote_->palette();
    palette.setColor(QPalette::WindowText, SettingsColors::gray());
    emptyNote_->setPalette(palette);
    updateEntries();
    for (const auto& [id, item] : entries_) item->refresh(dark, accent, expandedApps_.contains(id));
    if (picker_) picker_->refresh(dark, accent);
}

} // namespace orvessa
