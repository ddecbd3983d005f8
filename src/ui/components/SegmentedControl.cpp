#include "SegmentedControl.h"

#include "FittedText.h"
#include "SettingsColors.h"
#include "Typography.h"

#include <QFontMetricsF>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <utility>

namespace orvessa {
namespace {
constexpr qreal kInset = 2;       // between the track and the raised segment
constexpr qreal kTextPadding = 6; // either side of a label
constexpr int kHeight = 24;
constexpr int kMaximumWidth = 307;
} // namespace

SegmentedControl::SegmentedControl(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("segmented_control"));
    setFont(Typography::font(Typography::body));
    setMouseTracking(true);
    setFixedHeight(kHeight);
    setMaximumWidth(kMaximumWidth);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

void SegmentedControl::setLabels(const std::vector<QString>& labels) {
    if (labels == labels_) return;
    labels_ = labels;
    setAccessibleName(labels_.empty() ? QString() : labels_.front());
    updateGeometry();
    update();
}

void SegmentedControl::setSelectedIndex(std::optional<int> index) {
    if (index == selected_) return;
    selected_ = index;
    update();
}

void SegmentedControl::setDark(bool dark) {
    if (dark == dark_) return;
    dark_ = dark;
    update();
}

QSize SegmentedControl::sizeHint() const { return QSize(kMaximumWidth, kHeight); }
QSize SegmentedControl::minimumSizeHint() const { return QSize(40 * std::max(1, count()), kHeight); }

QRectF SegmentedControl::segmentRect(int index) const {
    if (labels_.empty()) return {};
    const qreal width = (QRectF(rect()).width() - 2 * kInset) / qreal(labels_.size());
    return QRectF(kInset + index * width, kInset, width, height() - 2 * kInset);
}

QRectF SegmentedControl::textRect(int index) const {
    return segmentRect(index).adjusted(kTextPadding, 0, -kTextPadding, 0);
}

QFont SegmentedControl::paintedFont(int index) const {
    // The labels shrink together, as far as the widest needs in the chosen segment's weight: all
    // keep one size, whichever segment is chosen.
    QFont widest = font();
    widest.setWeight(QFont::Medium);
    QFont painted = font();
    if (selected_ == index) painted.setWeight(QFont::Medium);
    painted.setPixelSize(FittedText::rowPixelSize(labels_, widest, textRect(index).width()));
    return painted;
}

QString SegmentedControl::paintedText(int index) const {
    return QFontMetricsF(paintedFont(index)).elidedText(label(index), Qt::ElideRight, std::max<qreal>(0, textRect(index).width()));
}

std::optional<int> SegmentedControl::segmentAt(const QPointF& point) const {
    for (int i = 0; i < count(); ++i)
        if (segmentRect(i).contains(point)) return i;
    return std::nullopt;
}

void SegmentedControl::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath track;
    track.addRoundedRect(QRectF(rect()), 6, 6);
    painter.fillPath(track, dark_ ? QColor(255, 255, 255, 26) : QColor(0, 0, 0, 18));
    const QColor divider = dark_ ? QColor(255, 255, 255, 40) : QColor(0, 0, 0, 30);
    for (int i = 0; i < count(); ++i) {
        const QRectF segment = segmentRect(i);
        if (selected_ == i) {
            QPainterPath raised;
            raised.addRoundedRect(segment, 5, 5);
            if (!dark_) painter.fillPath(raised.translated(0, 0.5), QColor(0, 0, 0, 30)); // a hairline shadow
            painter.fillPath(raised, dark_ ? QColor(0x63, 0x63, 0x66) : QColor(Qt::white));
        } else {
            if (hovered_ == i || pressed_ == i) {
                QPainterPath tint;
                tint.addRoundedRect(segment, 5, 5);
                painter.fillPath(tint, dark_ ? QColor(255, 255, 255, pressed_ == i ? 30 : 15)
                                             : QColor(0, 0, 0, pressed_ == i ? 20 : 10));
            }
            // A divider between two segments that are not raised.
            if (i > 0 && selected_ != i - 1)
                painter.fillRect(QRectF(segment.left() - 0.5, segment.top() + 4, 1, segment.height() - 8), divider);
        }
        QColor text = SettingsColors::primaryText(dark_);
        if (!isEnabled()) text.setAlphaF(0.4);
        painter.setPen(text);
        painter.setFont(paintedFont(i));
        painter.drawText(textRect(i), Qt::AlignCenter | Qt::TextSingleLine, paintedText(i));
    }
}

void SegmentedControl::mousePressEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) return QWidget::mousePressEvent(event);
    pressed_ = segmentAt(event->position());
    update();
}

void SegmentedControl::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) return QWidget::mouseReleaseEvent(event);
    const std::optional<int> released = segmentAt(event->position());
    const std::optional<int> pressed = std::exchange(pressed_, std::nullopt);
    update();
    if (released && released == pressed && released != selected_ && onSelect) onSelect(*released);
}

void SegmentedControl::mouseMoveEvent(QMouseEvent* event) {
    const std::optional<int> hovered = segmentAt(event->position());
    if (hovered != hovered_) {
        hovered_ = hovered;
        update();
    }
    QWidget::mouseMoveEvent(event);
}

void SegmentedControl::leaveEvent(QEvent* event) {
    hovered_.reset();
    update();
    QWidget::leaveEvent(event);
}

} // namespace orvessa
