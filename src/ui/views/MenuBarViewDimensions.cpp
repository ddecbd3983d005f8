// The popup's Dimensions and Position section: the width and height fields, the ratio lock and the
// nine positions.
#include "MenuBarViewParts.h"
#include "MenuBarViewSections.h"

#include "models/LocalizedText.h"

#include "controllers/MenuBarActions.h"
#include "controllers/SessionActions.h"
#include "state/AppState.h"
#include "ui/components/PaintedButton.h"
#include "ui/components/SwitchButton.h"
#include "ui/components/Transition.h"
#include "ui/components/Typography.h"
#include "ui/components/WrappingLabel.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

#include <cmath>

namespace orvessa {

QWidget* MenuBarView::buildDimensions() {
    dimensions_ = new QWidget(content_);
    dimensions_->setObjectName(QStringLiteral("dimensions"));
    auto* box = new QVBoxLayout(dimensions_);
    box->setContentsMargins(0, 0, 0, 0);
    box->setSpacing(10);
    auto* fields = new QHBoxLayout();
    fields->setContentsMargins(8, 0, 8, 0);
    fields->setSpacing(12);
    for (bool isWidth : {true, false}) {
        auto* stack = new QVBoxLayout();
        stack->setSpacing(4);
        auto* caption = new WrappingLabel(dimensions_);
        caption->setAlignment(Qt::AlignCenter);
        caption->setFont(Typography::font(Typography::body, QFont::Medium));
        auto* field = new DimensionInputField(dimensions_);
        field->setObjectName(isWidth ? QStringLiteral("width_field") : QStringLiteral("height_field"));
        field->writeValue = [this, isWidth](const std::string& digits) {
            if (appState_.selectedAspectRatio.get().id == "Custom")
                (isWidth ? appState_.customWidth : appState_.customHeight) = digits;
        };
        field->onDebouncedChange = [this, isWidth](const std::string& value) {
            MenuBarActions::handleDimensionChange(value, isWidth, appState_, services_.actions);
        };
        stack->addWidget(caption);
        stack->addWidget(field);
        fields->addLayout(stack, 1);
        (isWidth ? widthCaption_ : heightCaption_) = caption;
        (isWidth ? widthField_ : heightField_) = field;
    }
    box->addLayout(fields);

    lockSwitch_ = new SwitchButton();
    lockSwitch_->setObjectName(QStringLiteral("lock_ratio"));
    lockSwitch_->onToggle = [this](bool on) {
        if (!isRatioLockOffered()) return; // a preset always keeps its ratio
        auto locks = appState_.lockRatioByRatio.get();
        locks[appState_.selectedAspectRatio.get().id] = on;
        appState_.lockRatioByRatio = std::move(locks);
        services_.actions.saveSettings();
    };
    lockRow_ = new OptionsItem("lock.rectangle", lockSwitch_, dimensions_);
    lockRow_->setContentsMargins(8, 0, 8, 0);
    box->addWidget(lockRow_);

    positionTitle_ = new WrappingLabel(dimensions_);
    positionTitle_->setFont(Typography::font(Typography::body, QFont::Medium));
    positionTitle_->setContentsMargins(8, 0, 8, 0);
    box->addWidget(positionTitle_);
    auto* grid = new QGridLayout();
    grid->setContentsMargins(8, 0, 8, 0);
    grid->setHorizontalSpacing(8);
    grid->setVerticalSpacing(6);
    for (int index = 0; index < 9; ++index) {
        auto* button = new PaintedButton(dimensions_);
        button->setObjectName(QStringLiteral("position_button"));
        button->setFont(Typography::font(14, QFont::DemiBold));
        button->setLabel(QString::fromStdString(MenuBarActions::positionSymbol(index)));
        connect(button, &QAbstractButton::clicked, this,
                [this, index] { MenuBarActions::applyPositionToFrame(index, appState_, services_.actions); });
        grid->addWidget(button, index / 3, index % 3);
        positionButtons_.push_back(button);
    }
    box->addLayout(grid);
    return dimensions_;
}

bool MenuBarView::isRatioLockOffered() const {
    return appState_.selectedAspectRatio.get().id == "Custom" || appState_.isUserCreatedRatioSelected();
}

std::string MenuBarView::dimensionText(bool isWidth) const {
    if (appState_.selectedAspectRatio.get().id == "Custom")
        return isWidth ? appState_.customWidth.get() : appState_.customHeight.get();
    const auto& frame = appState_.frameRect.get();
    if (!frame) return {};
    return std::to_string(static_cast<long long>(std::trunc(isWidth ? frame->width : frame->height)));
}

void MenuBarView::refreshDimensions(const QColor& accent) {
    AppState& s = appState_;
    dimensionsHeader_->setTitle(localizedText("dimensions_and_position", "Dimensions and Position"));
    dimensionsHeader_->setExpanded(s.isDimensionsSectionExpanded.get());
    Transition::setVisible(dimensions_, s.isDimensionsSectionExpanded.get(), menubar::kSectionMilliseconds);
    const bool fullScreen = s.selectedAspectRatio.get().id == "Full Screen";
    widthCaption_->setText(localizedText("width_px", "Width (px)"));
    heightCaption_->setText(localizedText("height_px", "Height (px)"));
    for (QLabel* caption : {widthCaption_, heightCaption_}) {
        QPalette p = caption->palette();
        QColor c = palette().color(QPalette::WindowText);
        if (fullScreen) c.setAlphaF(0.5);
        p.setColor(QPalette::WindowText, c);
        caption->setPalette(p);
    }
    for (bool isWidth : {true, false}) {
        DimensionInputField* field = isWidth ? widthField_ : heightField_;
        field->setDisabledField(fullScreen);
        field->setValueFromOutside(QString::fromStdString(dimensionText(isWidth)));
    }
    const bool lockOffered = isRatioLockOffered();
    lockRow_->setTexts(localizedText("lock_ratio", "Lock Ratio"), localizedText("lock_ratio_tooltip", "Keep aspect ratio locked when resizing the frame"));
    lockRow_->setControlDisabled(!lockOffered);
    lockSwitch_->setAccentColor(accent);
    lockSwitch_->setOn(lockOffered ? s.isRatioLocked() : true);
    positionTitle_->setText(localizedText("position", "Position"));
    for (PaintedButton* button : positionButtons_) {
        PaintedButton::Colors colors;
        if (fullScreen) colors.hoverBackground = colors.background;
        button->setColors(colors);
        button->setEnabled(!fullScreen);
    }
}

} // namespace orvessa
