#pragma once
// The two forms of a window whose view can paint through an UnblendedCanvas (see showOpaque).
// Blended (a compositing manager runs): the window is unshaped and the view paints translucent.
// Unblended: the view shows its painting opaque and the window is shaped to what it paints.
#include "platform/ui/X11Windows.h"

#include <QPointer>
#include <QWidget>

#include <memory>
#include <vector>

namespace orvessa {

// `View` has isUnblended() and setUnblendedShapeHandler(handler).
template <class View>
void applyUnblendedForm(QWidget* window, View* view, bool blended) {
    if (blended) {
        if (view->isUnblended()) view->setUnblendedShapeHandler(nullptr);
        x11::clearBoundingShape(window);
        return;
    }
    if (view->isUnblended()) return;
    // Nothing shows until the first paint gives the shape: no black window meanwhile, and that
    // shape only covers (uncovering a shape of many rectangles costs the server much).
    x11::setBoundingShape(window, {});
    view->setUnblendedShapeHandler([window = QPointer<QWidget>(window), shape = std::make_shared<x11::BoundingShape>()](
                                       const std::vector<QRect>& painted) {
        if (window) shape->set(window, painted);
    });
}

} // namespace orvessa
