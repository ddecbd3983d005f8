#pragma once
// What the popup's controls do, without the widgets: the typed frame size, keeping the frame
// inside its display, the position grid, the display choice, the two steppers, resizing the active
// window and quitting. They read the state and act through SessionActions. Sizes and positions are
// in the selected display's points, y up. Main thread.
#include "platform/display/DisplayList.h"
#include "platform/display/Rects.h"

#include <optional>
#include <string>

namespace orvessa {

class AppState;
class SessionActions;

namespace MenuBarActions {

// A typed whole number: an optional sign and ASCII digits only; nothing otherwise.
std::optional<long long> parseWholeNumber(const std::string& text);

// A width (or height) typed into the size fields, committed: limited to the display, the ratio
// kept where the selected ratio demands it, the frame kept inside the display. Nothing for text
// that is not a number above 0, or on a display without size.
void handleDimensionChange(const std::string& newValue, bool isWidth, AppState& appState, SessionActions& actions);

// `rect` shrunk to the display's size and shifted back inside it.
RectL adjustFrameRectToBounds(const RectL& rect, const AppState& appState, DisplayID display);

// The position grid's nine places, 0 to 8 row by row from the top left.
std::string positionSymbol(int index);
// The frame's origin at that place on a display of `bounds`; other indices keep the origin.
PointD positionOrigin(int index, const RectL& frame, const RectL& bounds);
void applyPositionToFrame(int index, AppState& appState, SessionActions& actions);

// The display button: the frame moves to the same relative place on `display`, drawings and
// pointers go off, the overlay or the capture follows, the choice is remembered, the badge shows.
void selectDisplay(DisplayID display, AppState& appState, SessionActions& actions);

// The two steppers' handlers.
void updateInset(double inset, AppState& appState, SessionActions& actions);
void updateOpacity(double opacity, AppState& appState, SessionActions& actions);

// The active window takes the frame's place while the frame is shown or mirroring runs.
void resizeActiveWindowToFrame(AppState& appState, SessionActions& actions);

// Stops mirroring, auto-follow, the overlay, tracking and the update checks, saves, and ends the
// application 0.1 s later.
void quitApplication(AppState& appState, SessionActions& actions);

} // namespace MenuBarActions
} // namespace orvessa
