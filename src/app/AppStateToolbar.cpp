#include "AppStateToolbar.h"

#include "AppState.h"

namespace orvessa {

Color AppStateToolbarAdapter::drawingColor() const { return state_.drawingColor.get(); }
ToolbarSize AppStateToolbarAdapter::toolbarSize() const { return state_.toolbarSize.get(); }
int AppStateToolbarAdapter::strokeWidth() const { return state_.strokeWidth.get(); }
int AppStateToolbarAdapter::textFontSize() const { return state_.textFontSize.get(); }
ToolbarPosition AppStateToolbarAdapter::toolbarPosition() const { return state_.toolbarPosition.get(); }

// The desktop's own colour scheme is not followed yet: "system" counts as light.
bool AppStateToolbarAdapter::isDarkAppearance() const {
    return state_.darkModePreference.get() == DarkModePreference::dark;
}

} // namespace orvessa
