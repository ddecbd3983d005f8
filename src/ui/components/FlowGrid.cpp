#include "FlowGrid.h"

#include <QWidget>

#include <algorithm>

namespace orvessa {

FlowGrid::FlowGrid(QWidget* parent, int minimumCellWidth, int columnSpacing, int rowSpacing)
    : QLayout(parent), minimumCellWidth_(minimumCellWidth), columnSpacing_(columnSpacing), rowSpacing_(rowSpacing) {
    setContentsMargins(0, 0, 0, 0);
}

FlowGrid::~FlowGrid() {
    for (QLayoutItem* item : items_) delete item;
}

int FlowGrid::columns(int width, int minimumCellWidth, int spacing) {
    return std::max(1, (width + spacing) / std::max(1, minimumCellWidth + spacing));
}

void FlowGrid::addItem(QLayoutItem* item) { items_.push_back(item); }

QLayoutItem* FlowGrid::itemAt(int index) const {
    return index >= 0 && index < count() ? items_[std::size_t(index)] : nullptr;
}

QLayoutItem* FlowGrid::takeAt(int index) {
    if (index < 0 || index >= count()) return nullptr;
    QLayoutItem* item = items_[std::size_t(index)];
    items_.erase(items_.begin() + index);
    return item;
}

QSize FlowGrid::sizeHint() const { return QSize(minimumCellWidth_, heightForWidth(minimumCellWidth_)); }
QSize FlowGrid::minimumSize() const { return sizeHint(); }

int FlowGrid::heightForWidth(int width) const { return layOut(QRect(0, 0, width, 0), false); }

void FlowGrid::setGeometry(const QRect& rect) {
    QLayout::setGeometry(rect);
    layOut(rect, true);
}

int FlowGrid::layOut(const QRect& rect, bool apply) const {
    const QRect area = rect.marginsRemoved(contentsMargins());
    std::vector<QLayoutItem*> shown;
    for (QLayoutItem* item : items_)
        if (!item->isEmpty()) shown.push_back(item);
    const int cols = columns(area.width(), minimumCellWidth_, columnSpacing_);
    const double cellWidth = double(area.width() - (cols - 1) * columnSpacing_) / cols;
    int y = area.y();
    for (std::size_t first = 0; first < shown.size(); first += std::size_t(cols)) {
        const std::size_t last = std::min(shown.size(), first + std::size_t(cols));
        int rowHeight = 0;
        for (std::size_t i = first; i < last; ++i) rowHeight = std::max(rowHeight, shown[i]->sizeHint().height());
        if (apply) {
            for (std::size_t i = first; i < last; ++i) {
                const int column = int(i - first);
                const int x0 = area.x() + int(column * (cellWidth + columnSpacing_));
                const int x1 = area.x() + int(column * (cellWidth + columnSpacing_) + cellWidth);
                shown[i]->setGeometry(QRect(x0, y, x1 - x0, rowHeight));
            }
        }
        y += rowHeight + (last < shown.size() ? rowSpacing_ : 0);
    }
    const QMargins m = contentsMargins();
    return y - area.y() + m.top() + m.bottom();
}

} // namespace orvessa
