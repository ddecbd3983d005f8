#include "RoundedPicture.h"

#include "SoftBlur.h"

#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <cmath>

namespace orvessa {

RoundedPicture::RoundedPicture(QImage image, Fit fit, qreal cornerRadius, Shadow shadow, int maximumWidth, QWidget* parent)
    : QWidget(parent), image_(std::move(image)), fit_(fit), cornerRadius_(cornerRadius), shadow_(shadow),
      maximumWidth_(maximumWidth) {
    QSizePolicy policy(QSizePolicy::Preferred, fit_ == Fit::width ? QSizePolicy::Preferred : QSizePolicy::Ignored);
    policy.setHeightForWidth(fit_ == Fit::width);
    setSizePolicy(policy);
}

QImage RoundedPicture::resource(const QString& name) { return QImage(QStringLiteral(":/images/%1.png").arg(name)); }

int RoundedPicture::shadowMargin() const {
    return SoftBlur::reach(shadow_.radius) + int(std::ceil(std::max(std::abs(shadow_.offset.x()), std::abs(shadow_.offset.y()))));
}

int RoundedPicture::heightForWidth(int width) const {
    if (image_.isNull()) return 0;
    const int margin = shadowMargin();
    const qreal shown = std::min<qreal>(width - 2 * margin, maximumWidth_);
    return int(std::ceil(std::max<qreal>(0, shown) * image_.height() / image_.width())) + 2 * margin;
}

QSize RoundedPicture::sizeHint() const {
    if (image_.isNull()) return QSize(0, 0);
    const int shown = std::min(maximumWidth_, image_.width());
    return QSize(shown + 2 * shadowMargin(), shown * image_.height() / image_.width() + 2 * shadowMargin());
}

QSize RoundedPicture::minimumSizeHint() const { return QSize(0, 0); }

QRectF RoundedPicture::pictureRect() const {
    if (image_.isNull()) return {};
    const QRectF room = QRectF(rect()).adjusted(shadowMargin(), shadowMargin(), -shadowMargin(), -shadowMargin());
    if (room.width() <= 0 || room.height() <= 0) return {};
    QSizeF size = QSizeF(image_.size()).scaled(QSizeF(std::min<qreal>(room.width(), maximumWidth_), room.height()), Qt::KeepAspectRatio);
    if (fit_ == Fit::width) size = QSizeF(std::min<qreal>(room.width(), maximumWidth_), std::min<qreal>(room.height(), size.height()));
    return QRectF(room.center().x() - size.width() / 2, room.center().y() - size.height() / 2, size.width(), size.height());
}

void RoundedPicture::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    update();
}

void RoundedPicture::paintEvent(QPaintEvent*) {
    const QRectF target = pictureRect();
    if (target.isEmpty()) return;
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    QPainterPath rounded;
    rounded.addRoundedRect(target, cornerRadius_, cornerRadius_);
    if (shadow_.opacity > 0) {
        if (shadowFor_ != target.size().toSize()) {
            QPainterPath shape;
            shape.addRoundedRect(QRectF(QPointF(0, 0), target.size()), cornerRadius_, cornerRadius_);
            shadowImage_ = SoftBlur::blurredShape(shape, QColor(0, 0, 0, int(std::lround(255 * shadow_.opacity))), shadow_.radius).image;
            shadowFor_ = target.size().toSize();
        }
        const int reach = SoftBlur::reach(shadow_.radius);
        painter.drawImage(target.topLeft() + shadow_.offset - QPointF(reach, reach), shadowImage_);
    }
    painter.setClipPath(rounded);
    painter.drawImage(target, image_);
}

} // namespace orvessa
