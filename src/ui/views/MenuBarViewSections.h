#pragma once
// What the popup's section files share: the column a section stacks in, the stop button's red,
// and how long a section takes to open or close and the controls to change.
#include <QColor>
#include <QVBoxLayout>
#include <QWidget>

namespace orvessa::menubar {

// A section opening or closing; the controls changing between idle and mirroring.
constexpr int kSectionMilliseconds = 200;
constexpr int kSessionMilliseconds = 250;

inline QColor red() { return QColor(255, 59, 48); }

// A widget in `parent` with a vertical layout (returned in `layout`) inset on both sides.
inline QWidget* column(QWidget* parent, int spacing, int horizontalInset, QVBoxLayout** layout) {
    auto* widget = new QWidget(parent);
    auto* box = new QVBoxLayout(widget);
    box->setContentsMargins(horizontalInset, 0, horizontalInset, 0);
    box->setSpacing(spacing);
    *layout = box;
    return widget;
}

} // namespace orvessa::menubar
