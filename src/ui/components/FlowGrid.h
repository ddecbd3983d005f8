#pragma once
// A grid of equally wide cells that puts as many cells in a row as the width allows, each at least
// `minimumCellWidth` wide: columns = max(1, ⌊(width + spacing) / (minimum + spacing)⌋). Rows are
// as high as their tallest cell.
#include <QLayout>

#include <vector>

namespace orvessa {

class FlowGrid : public QLayout {
public:
    explicit FlowGrid(QWidget* parent = nullptr, int minimumCellWidth = 70, int columnSpacing = 8, int rowSpacing = 6);
    ~FlowGrid() override;

    static int columns(int width, int minimumCellWidth, int spacing);

    void addItem(QLayoutItem* item) override;
    int count() const override { return int(items_.size()); }
    QLayoutItem* itemAt(int index) const override;
    QLayoutItem* takeAt(int index) override;
    QSize sizeHint() const override;
    QSize minimumSize() const override;
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    void setGeometry(const QRect& rect) override;
    Qt::Orientations expandingDirections() const override { return Qt::Horizontal; }

private:
    int layOut(const QRect& rect, bool apply) const;

    std::vector<QLayoutItem*> items_;
    int minimumCellWidth_;
    int columnSpacing_;
    int rowSpacing_;
};

} // namespace orvessa
