#pragma once
// A segmented picker: equally wide segments side by side on a rounded track, the chosen one raised.
// A click asks for a segment (`onSelect`); the owner writes its setting, and the setting comes back
// through setSelectedIndex(). Labels shrink to half size, then elide, to fit their segment.
#include <QWidget>

#include <functional>
#include <optional>
#include <vector>

namespace orvessa {

class SegmentedControl : public QWidget {
public:
    explicit SegmentedControl(QWidget* parent = nullptr);

    // Replaces a label only when it differs; the count of segments follows the list.
    void setLabels(const std::vector<QString>& labels);
    void setSelectedIndex(std::optional<int> index);
    std::optional<int> selectedIndex() const { return selected_; }
    void setDark(bool dark);
    // Runs on a click on a segment that is not the chosen one.
    std::function<void(int)> onSelect;

    int count() const { return int(labels_.size()); }
    QString label(int index) const { return labels_.at(std::size_t(index)); }
    // Where a segment and its text lie, and the text and font painted there.
    QRectF segmentRect(int index) const;
    QRectF textRect(int index) const;
    QString paintedText(int index) const;
    QFont paintedFont(int index) const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    std::optional<int> segmentAt(const QPointF& point) const;

    std::vector<QString> labels_;
    std::optional<int> selected_;
    std::optional<int> pressed_;
    std::optional<int> hovered_;
    bool dark_ = false;
};

} // namespace orvessa
