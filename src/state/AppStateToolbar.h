#pragma once
// The application state's answers to the toolbar model.
#include "services/toolbar/ToolbarAppState.h"

namespace orvessa {

class AppState;

class AppStateToolbarAdapter final : public ToolbarAppState {
public:
    explicit AppStateToolbarAdapter(const AppState& state) : state_(state) {}

    Color drawingColor() const override;
    ToolbarSize toolbarSize() const override;
    int strokeWidth() const override;
    int textFontSize() const override;
    ToolbarPosition toolbarPosition() const override;
    bool isDarkAppearance() const override;

private:
    const AppState& state_;
};

} // namespace orvessa
