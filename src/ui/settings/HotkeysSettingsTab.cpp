#include "HotkeysSettingsTab.h"

#include "HotkeyItem.h"
#include "ModifierKeySelector.h"
#include "SettingsPageParts.h"

#include "models/AspectRatio.h"
#include "models/HotkeyFunction.h"
#include "models/Localization.h"
#include "services/appearance/Theme.h"
#include "state/AppState.h"
#include "ui/components/SettingsColors.h"
#include "ui/components/Typography.h"

#include <QLabel>
#include <QVBoxLayout>

#include <algorithm>

namespace orvessa {
namespace {

struct FunctionEntry {
    HotkeyFunction function;
    const char* icon;
    const char* color;
};

constexpr FunctionEntry kPrimaryControls[] = {
    {HotkeyFunction::mirroringShortcut, "command", "#4387FF"},
    {HotkeyFunction::openMenu, "square.stack.3d.up", "#FF9500"},
};

constexpr FunctionEntry kDisplayOptions[] = {
    {HotkeyFunction::alwaysShowFrame, "rectangle.dashed", "#9E66FF"},
    {HotkeyFunction::resizeActiveWindowToFrame, "square.and.arrow.down.on.square", "#42A5F5"},
    {HotkeyFunction::resizeFrameToActiveWindowOneTime, "rectangle.and.arrow.up.right.and.arrow.down.left", "#34caaf"},
    {HotkeyFunction::resizeFrameToActiveWindowAuto, "arrow.clockwise.circle", "#6e74c9"},
    {HotkeyFunction::focusOverlay, "target", "#175e9a"},
    {HotkeyFunction::captureCursor, "cursorarrow", "#FF6B6B"},
    {HotkeyFunction::showMouseClicks, "hand.tap", "#08c6b3"},
    {HotkeyFunction::blurContent, "drop", "#c9126d"},
    {HotkeyFunction::blurSpecificApps, "rectangle.on.rectangle.slash", "#ff6b9d"},
    {HotkeyFunction::hidePreviewWindow, "arrow.right.square", "#34C759"},
    {HotkeyFunction::pipWindow, "pip", "#5AC8FA"},
    {HotkeyFunction::lockFrame, "lock", "#8E8E93"},
};

constexpr FunctionEntry kToolbar[] = {
    {HotkeyFunction::toggleToolbarVisibility, "eye", "#9E66FF"},
    {HotkeyFunction::toggleToolbar, "paintbrush", "#FF6B6B"},
    {HotkeyFunction::rotatePosition, "arrow.triangle.2.circlepath", "#42A5F5"},
    {HotkeyFunction::toggleSpotlight, "flashlight.on.fill", "#FFD700"},
    {HotkeyFunction::toggleLaserPointer, "laser.burst", "#FF4444"},
    {HotkeyFunction::toggleZoomPointer, "magnifyingglass", "#34C759"},
    {HotkeyFunction::toggleKeystrokes, "keyboard", "#5AC8FA"},
    {HotkeyFunction::toggleTimer, "timer", "#FF9500"},
    {HotkeyFunction::togglePausePlay, "pause", "#5FCF92"},
};

constexpr const char* kRatioColor = "#34C759";

QString ratioStorageKey(const std::string& id) { return QStringLiteral("ratio_") + QString::fromStdString(id); }

} // namespace

HotkeysSettingsTab::HotkeysSettingsTab(AppState& appState, SettingsServices services, QWidget* parent)
    : SettingsPage(parent), appState_(appState), services_(std::move(services)) {
    setObjectName(QStringLiteral("hotkeys_tab"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(24, 20, 24, 20);
    column->setSpacing(18);
    auto divide = [&] {
        auto* line = new Divider(this);
        dividers_.push_back(line);
        column->addWidget(line);
    };

    QVBoxLayout* modifiers = addSection(column, "modifier_keys", "Modifier Keys");
    selector_ = new ModifierKeySelector(appState_, this);
    modifiers->addWidget(selector_);
    divide();

    auto functionSection = [&](const char* key, const char* english, const auto& entries) {
        QVBoxLayout* rows = addSection(column, key, english);
        for (const FunctionEntry& entry : entries)
            functionRows_.push_back({makeRow(std::string(rawValue(entry.function)), entry.icon, entry.color), int(entry.function)});
        for (auto it = functionRows_.end() - std::ptrdiff_t(std::size(entries)); it != functionRows_.end(); ++it)
            rows->addWidget(it->item);
    };
    functionSection("primary_controls", "Primary Controls", kPrimaryControls);
    divide();
    functionSection("display_options", "Display Options", kDisplayOptions);
    divide();
    functionSection("toolbar", "Toolbar", kToolbar);
    divide();

    QVBoxLayout* ratios = addSection(column, "ratios_hotkeys", "Ratios");
    for (const AspectRatio& ratio : AspectRatio::presets()) {
        HotkeyItem* item = makeRow(ratioStorageKey(ratio.id).toStdString(), ratioHotkeyIcon(ratio), kRatioColor);
        presetRows_.push_back({item, ratio.id});
        ratios->addWidget(item);
    }
    savedColumn_ = new QVBoxLayout();
    savedColumn_->setSpacing(6);
    ratios->addLayout(savedColumn_);
    updateSavedRatioRows();
    column->addStretch(1);
    refresh();
}

HotkeysSettingsTab::~HotkeysSettingsTab() = default;

QVBoxLayout* HotkeysSettingsTab::addSection(QVBoxLayout* column, const char* key, const char* english) {
    auto* section = new QVBoxLayout();
    section->setSpacing(14);
    QLabel* title = plainLabel(this, Typography::font(Typography::headline, QFont::DemiBold), true);
    title->setObjectName(QStringLiteral("section_") + QString::fromLatin1(key));
    headings_.push_back({title, {key, english}});
    section->addWidget(title);
    auto* rows = new QVBoxLayout();
    rows->setSpacing(6);
    section->addLayout(rows);
    column->addLayout(section);
    return rows;
}

HotkeyItem* HotkeysSettingsTab::makeRow(const std::string& storageKey, const char* icon, const char* color) {
    return new HotkeyItem(appState_, storageKey, icon, QColor(QString::fromLatin1(color)), services_.isHotkeyRegistered, this);
}

QString HotkeysSettingsTab::ratioHotkeyDisplayName(const AspectRatio& ratio) {
    if (ratio.id == "Full Screen") return localizedText("full_screen", "Full Screen");
    if (ratio.id == "Custom") return localizedText("custom", "Custom");
    if (AspectRatio::preset(ratio.id)) return QString::fromStdString(ratio.id);
    return QString::fromStdString(ratio.name);
}

const char* HotkeysSettingsTab::ratioHotkeyIcon(const AspectRatio& ratio) {
    if (ratio.id == "16:9" || ratio.id == "21:9") return "rectangle.ratio.16.to.9";
    if (ratio.id == "4:3") return "rectangle.ratio.4.to.3";
    if (ratio.id == "1:1") return "square";
    if (ratio.id == "9:16") return "rectangle.portrait";
    if (ratio.id == "Custom") return "rectangle.dashed";
    return "rectangle";
}

void HotkeysSettingsTab::updateSavedRatioRows() {
    const auto& saved = appState_.savedRatios.get();
    // Rows of ratios that are gone go; the others stay as they are (a recording one records on).
    std::vector<RatioRow> kept;
    for (RatioRow& row : savedRows_) {
        const bool present = std::any_of(saved.begin(), saved.end(), [&](const SavedRatio& r) { return r.id == row.ratioID; });
        if (present) kept.push_back(row);
        else delete row.item;
    }
    std::vector<RatioRow> ordered;
    for (const SavedRatio& ratio : saved) {
        if (std::any_of(ordered.begin(), ordered.end(), [&](const RatioRow& row) { return row.ratioID == ratio.id; })) continue;
        auto found = std::find_if(kept.begin(), kept.end(), [&](const RatioRow& row) { return row.ratioID == ratio.id; });
        ordered.push_back(found != kept.end() ? *found
                                              : RatioRow{makeRow(ratioStorageKey(ratio.id).toStdString(), "rectangle", kRatioColor),
                                                         ratio.id});
    }
    for (std::size_t i = 0; i < ordered.size(); ++i) {
        if (savedColumn_->indexOf(ordered[i].item) != int(i)) {
            savedColumn_->removeWidget(ordered[i].item);
            savedColumn_->insertWidget(int(i), ordered[i].item);
        }
        if (isVisible()) ordered[i].item->show();
    }
    savedRows_ = std::move(ordered);
}

std::vector<HotkeyItem*> HotkeysSettingsTab::rows() const {
    std::vector<HotkeyItem*> all;
    for (const FunctionRow& row : functionRows_) all.push_back(row.item);
    for (const RatioRow& row : presetRows_) all.push_back(row.item);
    for (const RatioRow& row : savedRows_) all.push_back(row.item);
    return all;
}

HotkeyItem* HotkeysSettingsTab::row(const std::string& storageKey) const {
    for (HotkeyItem* item : rows())
        if (item->storageKey() == storageKey) return item;
    return nullptr;
}

void HotkeysSettingsTab::refresh() {
    const bool dark = services_.theme.isDark();
    for (auto& [label, texts] : headings_) {
        label->setText(localizedText(texts.first, texts.second));
        setTextColor(label, SettingsColors::heading(dark));
    }
    for (Divider* line : dividers_) line->setDark(dark);
    selector_->refresh(dark);
    for (const FunctionRow& row : functionRows_)
        row.item->refresh(QString::fromStdString(localizedDisplayName(HotkeyFunction(row.function))), dark);
    for (const RatioRow& row : presetRows_) row.item->refresh(ratioHotkeyDisplayName(*AspectRatio::preset(row.ratioID)), dark);
    updateSavedRatioRows();
    for (const RatioRow& row : savedRows_) {
        const auto& saved = appState_.savedRatios.get();
        auto ratio = std::find_if(saved.begin(), saved.end(), [&](const SavedRatio& r) { return r.id == row.ratioID; });
        const QString name = ratio == saved.end() || ratio->name.empty()
                                 ? localizedText("new_position_placeholder", "Name\u2026")
                                 : QString::fromStdString(ratio->name);
        row.item->refresh(name, dark);
    }
}

} // namespace orvessa
