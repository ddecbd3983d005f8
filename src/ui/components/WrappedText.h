#pragma once
// Lines of text wrapped to a width at word boundaries (inside a word only when it does not fit on
// a line of its own), each line aligned as asked: for texts painted rather than shown in a label.
#include <QFont>
#include <QString>

class QColor;
class QPainter;
class QPointF;

namespace orvessa {

struct WrappedText {
    QString text;
    QFont font;
    qreal width = 0;
    Qt::Alignment alignment = Qt::AlignHCenter;

    qreal height() const;
    // The widest line's advance.
    qreal naturalWidth() const;
    // Draws the lines below `topLeft`, the pen set to `color`.
    void draw(QPainter& painter, const QPointF& topLeft, const QColor& color) const;
};

} // namespace orvessa
