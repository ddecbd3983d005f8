// The popup's Displays section: one button per connected display, the selected one in the accent
// colour.
#include "MenuBarViewParts.h"
#include "MenuBarViewSections.h"

#include "models/LocalizedText.h"

#include "controllers/MenuBarActions.h"
#include "controllers/SessionActions.h"
#include "state/AppState.h"
#include "ui/components/FlowGrid.h"
#include "ui/components/PaintedButton.h"
#include "ui/components/Transition.h"

#include <QVBoxLayout>

namespace orvessa {

QWidget* MenuBarView::buildDisplays() {
    QVBoxLayout* box;
    QWidget* section = menubar::column(content_, 10, 8, &box);
    displaysHeader_ = new CollapsibleSectionHeader(section);
    displaysHeader_->setObjectName(QStringLiteral("displays_header"));
    box->addWidget(displaysHeader_);
    displaysGrid_ = new QWidget(section);
    displaysLayout_ = new FlowGrid(displaysGrid_, 70, 8, 6);
    displaysLayout_->setContentsMargins(5, 5, 5, 0);
    box->addWidget(displaysGrid_);
    connect(displaysHeader_, &QAbstractButton::clicked, this, [this] {
        appState_.isDisplaysSectionExpanded = displaysHeader_->isExpanded();
        services_.actions.saveSettings();
    });
    return section;
}

void MenuBarView::rebuildDisplayButtons() {
    const std::vector<DisplayID> displays = appState_.availableDisplays.get();
    if (displays == shownDisplays_) return;
    shownDisplays_ = displays;
    for (PaintedButton* button : displayButtons_) delete button;
    displayButtons_.clear();
    for (DisplayID display : displays) {
        auto* button = new PaintedButton(displaysGrid_);
        button->setObjectName(QStringLiteral("display_button"));
        // Not localised: the same in every language.
        button->setLabel(QStringLiteral("Display %1").arg(display));
        connect(button, &QAbstractButton::clicked, this,
                [this, display] { MenuBarActions::selectDisplay(display, appState_, services_.actions); });
        displaysLayout_->addWidget(button);
        displayButtons_.push_back(button);
    }
}

void MenuBarView::refreshDisplays(const QColor& accent) {
    AppState& s = appState_;
    displaysHeader_->setTitle(localizedText("displays", "Displays"));
    displaysHeader_->setExpanded(s.isDisplaysSectionExpanded.get());
    Transition::setVisible(displaysGrid_, s.isDisplaysSectionExpanded.get(), menubar::kSectionMilliseconds);
    rebuildDisplayButtons();
    for (std::size_t i = 0; i < displayButtons_.size(); ++i) {
        PaintedButton::Colors colors;
        colors.background = QColor(128, 128, 128, 26);
        colors.selectedBackground = accent;
        displayButtons_[i]->setColors(colors);
        displayButtons_[i]->setSelected(shownDisplays_[i] == s.selectedDisplay.get());
    }
}

} // namespace orvessa
