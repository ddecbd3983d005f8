// The popup's Ratios section: the preset ratios, the saved ones with their rename row, and the
// button that adds one.
#include "MenuBarViewParts.h"
#include "MenuBarViewSections.h"

#include "models/LocalizedText.h"

#include "controllers/SessionActions.h"
#include "models/AspectRatio.h"
#include "state/AppState.h"
#include "ui/components/FlowGrid.h"
#include "ui/components/PaintedButton.h"
#include "ui/components/Transition.h"

#include <QVBoxLayout>

namespace orvessa {

QWidget* MenuBarView::buildMainView() {
    QVBoxLayout* box;
    QWidget* main = menubar::column(content_, 10, 8, &box);
    ratiosHeader_ = new CollapsibleSectionHeader(main);
    ratiosHeader_->setObjectName(QStringLiteral("ratios_header"));
    box->addWidget(ratiosHeader_);
    ratiosGrid_ = new QWidget(main);
    ratiosLayout_ = new FlowGrid(ratiosGrid_, 70, 8, 6);
    ratiosLayout_->setContentsMargins(5, 2, 5, 0);
    for (const AspectRatio& ratio : AspectRatio::presets()) {
        auto* button = new PaintedButton(ratiosGrid_);
        button->setObjectName(QStringLiteral("ratio_button"));
        const std::string id = ratio.id;
        connect(button, &QAbstractButton::clicked, this, [this, id] { services_.actions.applyRatioHotkey(id); });
        ratiosLayout_->addWidget(button);
        presetButtons_.push_back(button);
    }
    addRatioButton_ = new PaintedButton(ratiosGrid_);
    addRatioButton_->setObjectName(QStringLiteral("add_ratio"));
    addRatioButton_->setSymbol("plus", 12);
    addRatioButton_->setHoverScale(1.0);
    PaintedButton::Colors plain;
    plain.hoverBackground = plain.background;
    addRatioButton_->setColors(plain);
    connect(addRatioButton_, &QAbstractButton::clicked, this, [this] { services_.actions.addSavedRatio(); });
    ratiosLayout_->addWidget(addRatioButton_);
    box->addWidget(ratiosGrid_);

    dimensionsHeader_ = new CollapsibleSectionHeader(main);
    dimensionsHeader_->setObjectName(QStringLiteral("dimensions_header"));
    box->addWidget(dimensionsHeader_);
    box->addWidget(buildDimensions());
    optionsHeader_ = new CollapsibleSectionHeader(main);
    optionsHeader_->setObjectName(QStringLiteral("options_header"));
    box->addWidget(optionsHeader_);
    box->addWidget(buildOptions());

    const std::pair<CollapsibleSectionHeader*, Published<bool>*> sections[] = {
        {ratiosHeader_, &appState_.isRatiosSectionExpanded},
        {dimensionsHeader_, &appState_.isDimensionsSectionExpanded},
        {optionsHeader_, &appState_.isOptionsSectionExpanded}};
    for (const auto& [header, flag] : sections) {
        connect(header, &QAbstractButton::clicked, this, [this, header, flag] {
            *flag = header->isExpanded();
            services_.actions.saveSettings();
        });
    }
    return main;
}

void MenuBarView::rebuildSavedRatioButtons() {
    std::vector<std::string> ids;
    for (const auto& r : appState_.savedRatios.get()) ids.push_back(r.id);
    if (ids == shownSavedIds_) return;
    shownSavedIds_ = ids;
    for (SavedRatioButton* button : savedButtons_) {
        ratiosLayout_->removeWidget(button);
        delete button;
    }
    savedButtons_.clear();
    ratiosLayout_->removeWidget(addRatioButton_);
    for (const std::string& id : ids) {
        auto* button = new SavedRatioButton(appState_, services_.actions, id, ratiosGrid_);
        ratiosLayout_->addWidget(button);
        savedButtons_.push_back(button);
    }
    ratiosLayout_->addWidget(addRatioButton_);
}

void MenuBarView::refreshRatios(const QColor& accent) {
    AppState& s = appState_;
    ratiosHeader_->setTitle(localizedText("ratios", "Ratios"));
    ratiosHeader_->setExpanded(s.isRatiosSectionExpanded.get());
    Transition::setVisible(ratiosGrid_, s.isRatiosSectionExpanded.get(), menubar::kSectionMilliseconds);
    const auto& presets = AspectRatio::presets();
    for (std::size_t i = 0; i < presets.size(); ++i) {
        const std::string& id = presets[i].id;
        const QString name = id == "Full Screen" ? localizedText("full_screen", "Full Screen")
                             : id == "Custom"    ? localizedText("custom", "Custom")
                                                 : QString::fromStdString(presets[i].name);
        PaintedButton::Colors colors;
        colors.selectedBackground = accent;
        presetButtons_[i]->setColors(colors);
        presetButtons_[i]->setLabel(name);
        presetButtons_[i]->setSelected(s.selectedAspectRatio.get().id == id);
    }
    rebuildSavedRatioButtons();
    for (SavedRatioButton* button : savedButtons_) button->refresh(accent);
    addRatioButton_->setPlainToolTip(localizedText("add_custom_ratio_tooltip", "Add a custom ratio"));
}

} // namespace orvessa
