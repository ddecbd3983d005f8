#include "AppearanceSettingsTab.h"

#include "CustomColorPicker.h"
#include "SettingsPageParts.h"

#include "models/ColorQt.h"
#include "models/SettingEnums.h"
#include "services/appearance/AccentColorManager.h"
#include "services/appearance/Theme.h"
#include "state/AppState.h"
#include "ui/components/SegmentedControl.h"
#include "ui/components/SettingsColors.h"
#include "ui/components/SettingsItem.h"
#include "ui/components/Typography.h"

#include <QGridLayout>
#include <QLabel>
#include <QVBoxLayout>

#include <array>

namespace orvessa {
namespace {

constexpr std::array<DarkModePreference, 3> kThemes{DarkModePreference::system, DarkModePreference::light, DarkModePreference::dark};
constexpr std::array<ToolbarSize, 3> kSizes{ToolbarSize::small, ToolbarSize::medium, ToolbarSize::large};
constexpr int kPaletteColumns = 5;
constexpr int kWheelSize = 200;

SegmentedControl* picker(const char* name) {
    auto* control = new SegmentedControl();
    control->setObjectName(QString::fromLatin1(name));
    control->setMaximumWidth(250);
    return control;
}

} // namespace

AppearanceSettingsTab::AppearanceSettingsTab(AppState& appState, SettingsServices services, QWidget* parent)
    : SettingsPage(parent), appState_(appState), services_(std::move(services)) {
    setObjectName(QStringLiteral("appearance_tab"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(24, 24, 24, 24);
    column->setSpacing(20);
    heading_ = plainLabel(this, Typography::font(Typography::headline, QFont::DemiBold), true);
    heading_->setObjectName(QStringLiteral("appearance_heading"));
    column->addWidget(heading_);

    auto* settings = new QVBoxLayout();
    settings->setSpacing(12);
    themePicker_ = picker("theme");
    themePicker_->onSelect = [this](int index) {
        appState_.darkModePreference = kThemes[std::size_t(index)];
        appState_.applyDarkModePreference();
        appState_.saveSettings();
    };
    themeRow_ = new SettingsItem("moon.circle", themePicker_, this);
    settings->addWidget(themeRow_);
    dividers_.push_back(new Divider(this));
    settings->addWidget(dividers_.back());
    sizePicker_ = picker("toolbar_size");
    // The settings reactions give the toolbar its new size, rebuild a shown overlay and save.
    sizePicker_->onSelect = [this](int index) { appState_.toolbarSize = kSizes[std::size_t(index)]; };
    sizeRow_ = new SettingsItem("slider.horizontal.3", sizePicker_, this);
    settings->addWidget(sizeRow_);
    dividers_.push_back(new Divider(this));
    settings->addWidget(dividers_.back());
    accentHeading_ = plainLabel(this, Typography::font(Typography::headline, QFont::DemiBold), true);
    settings->addWidget(accentHeading_);
    accentDescription_ = plainLabel(this, Typography::font(12), true);
    settings->addWidget(accentDescription_);
    column->addLayout(settings);
    column->addWidget(buildAccentColors());
    column->addStretch(1);
    refresh();
}

AppearanceSettingsTab::~AppearanceSettingsTab() = default;

QLabel* AppearanceSettingsTab::groupTitle(QWidget* parent, const char* key, const char* english) {
    QLabel* title = plainLabel(parent, Typography::font(Typography::subheadline + 1, QFont::Medium), true);
    groupTitles_.push_back({title, {key, english}});
    return title;
}

QWidget* AppearanceSettingsTab::buildAccentColors() {
    AccentColorManager& accents = services_.accentColors;
    auto* content = new QWidget(this);
    content->setObjectName(QStringLiteral("accent_colors"));
    auto* groups = new QVBoxLayout(content);
    groups->setContentsMargins(0, 0, 0, 0);
    groups->setSpacing(20);
    auto group = [&](const char* key, const char* english) {
        auto* box = new QVBoxLayout();
        box->setSpacing(12);
        box->addWidget(groupTitle(content, key, english));
        groups->addLayout(box);
        return box;
    };

    // The system's accent colour, read anew at every paint.
    QVBoxLayout* system = group("system_accent_color", "System Accent Color");
    systemSwatch_ = new ColorSwatch([&accents] { return toQColor(accents.color(AccentColorOption::systemAccent)); }, content);
    systemSwatch_->setObjectName(QStringLiteral("accent_system"));
    connect(systemSwatch_, &QAbstractButton::clicked, this, [this, &accents] {
        accents.setAccentColor(AccentColorOption::systemAccent);
        picker_->setExpanded(false);
    });
    system->addWidget(systemSwatch_, 0, Qt::AlignLeft);

    QVBoxLayout* paletteBox = group("color_palette", "Color Palette");
    auto* grid = new QGridLayout();
    grid->setHorizontalSpacing(12);
    grid->setVerticalSpacing(12);
    for (AccentColorOption option : allCases<AccentColorOption>()) {
        if (option == AccentColorOption::systemAccent || option == AccentColorOption::custom) continue;
        auto* swatch = new ColorSwatch([&accents, option] { return toQColor(accents.color(option)); }, content);
        swatch->setObjectName(QStringLiteral("accent_") + QString::fromLatin1(rawValue(option).data()));
        connect(swatch, &QAbstractButton::clicked, this, [this, &accents, option] {
            accents.setAccentColor(option);
            picker_->setExpanded(false);
        });
        const int index = int(palette_.size());
        grid->addWidget(swatch, index / kPaletteColumns, index % kPaletteColumns, Qt::AlignCenter);
        palette_.push_back(swatch);
    }
    for (int column = 0; column < kPaletteColumns; ++column) grid->setColumnStretch(column, 1);
    paletteBox->addLayout(grid);

    QVBoxLayout* custom = group("custom_color", "Custom Color");
    picker_ = new CustomColorPicker(accents, accents.customColor.get(), {}, kWheelSize, content);
    picker_->onCircleClick = [&accents] { accents.setAccentColor(AccentColorOption::custom); };
    // Every change shows at once; the store is written when a press or a release ends it.
    picker_->onColorChange = [&accents](const Color& color, bool store) {
        if (store) accents.setCustomColor(color);
        else accents.customColor = color;
    };
    custom->addWidget(picker_);
    return content;
}

void AppearanceSettingsTab::refresh() {
    const bool dark = services_.theme.isDark();
    const QColor heading = SettingsColors::heading(dark);
    heading_->setText(localizedText("appearance", "Appearance"));
    accentHeading_->setText(localizedText("accent_color", "Accent Color"));
    accentDescription_->setText(
        localizedText("accent_color_description", "Choose your preferred accent color for the app interface."));
    for (QLabel* label : {heading_, accentHeading_}) setTextColor(label, heading);
    setTextColor(accentDescription_, SettingsColors::secondaryText(dark));
    for (auto& [label, texts] : groupTitles_) {
        label->setText(localizedText(texts.first, texts.second));
        setTextColor(label, heading);
    }
    for (Divider* line : dividers_) line->setDark(dark);

    themeRow_->setDark(dark);
    themeRow_->setTexts(localizedText("theme", "Theme"),
                        localizedText("theme_description", "Select your preferred theme for the app interface."));
    std::vector<QString> themes;
    for (DarkModePreference theme : kThemes) themes.push_back(QString::fromStdString(localizedTitle(theme)));
    themePicker_->setLabels(themes);
    themePicker_->setDark(dark);
    themePicker_->setSelectedIndex(indexOf(kThemes, appState_.darkModePreference.get()));

    sizeRow_->setDark(dark);
    sizeRow_->setTexts(localizedText("toolbar_size", "Toolbar Size"),
                       localizedText("toolbar_size_description", "Select the size of the toolbar buttons."));
    std::vector<QString> sizes;
    for (ToolbarSize size : kSizes) sizes.push_back(QString::fromStdString(localizedTitle(size)));
    sizePicker_->setLabels(sizes);
    sizePicker_->setDark(dark);
    sizePicker_->setSelectedIndex(indexOf(kSizes, appState_.toolbarSize.get()));

    const AccentColorOption chosen = services_.accentColors.selectedAccentColor.get();
    systemSwatch_->setChosen(chosen == AccentColorOption::systemAccent);
    systemSwatch_->update();
    for (ColorSwatch* swatch : palette_) {
        const auto option = fromRawValue<AccentColorOption>(swatch->objectName().mid(7).toStdString());
        swatch->setChosen(option == chosen);
    }
    picker_->refresh(dark);
}

} // namespace orvessa
