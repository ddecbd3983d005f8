#pragma once
// What the toolbar model reads from the application state. The application state answers it; every
// call is on the main thread.
#include "models/Color.h"
#include "models/SettingEnums.h"
#include "models/ToolbarTypes.h"

namespace orvessa {

class ToolbarAppState {
public:
    virtual Color drawingColor() const = 0;
    virtual ToolbarSize toolbarSize() const = 0;
    // Indices 0 to 4 into the toolbar's stroke-width and text-size tables.
    virtual int strokeWidth() const = 0;
    virtual int textFontSize() const = 0;
    virtual ToolbarPosition toolbarPosition() const = 0;
    // The interface's current appearance; the toolbox's preset colours follow it.
    virtual bool isDarkAppearance() const = 0;

protected:
    ~ToolbarAppState() = default;
};

} // namespace orvessa
