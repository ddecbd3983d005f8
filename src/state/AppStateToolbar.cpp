#include "AppStateToolbar.h"

#include "AppState.h"

#include "services/appearance/Theme.h"

namespace orvessa {

Color AppStateToolbarAdapter::drawingColor() const { return state_.drawingColor.get(); }
ToolbarSize AppStateToolbarAdapter::toolbarSize() const { return state_.toolbarSize.get(); }
int AppStateToolbarAdapter::strokeWidth() const { return state_.strokeWidth.get(); }
int AppStateToolbarAdapter::textFontSize() const { return state_.textFontSize.get(); }
ToolbarPosition AppStateToolbarAdapter::toolbarPosition() const { return state_.toolbarPosition.get(); }

bool AppStateToolbarAdapter::isDarkAppearance() const { return state_.theme().isDark(); }

} // namespace orvessa
