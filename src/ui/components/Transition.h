#pragma once
// Shows or hides a widget in place with a short animation: it fades, and its height grows from or
// shrinks to nothing, so that what lies below it moves along (ease-in-ease-out). A widget that is
// not on screen is shown or hidden at once. Asking for the state it is already going to is a
// no-op; asking for the other one turns the running transition round. Main thread.
class QWidget;

namespace orvessa::Transition {

void setVisible(QWidget* widget, bool visible, int milliseconds);
// Whether a transition runs on `widget` or on any widget inside it.
bool isRunning(const QWidget* widget);

} // namespace orvessa::Transition
