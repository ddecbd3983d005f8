#include "IntroImage.h"

#include "platform/ui/SymbolPainter.h"

#include <QFontDatabase>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>

namespace orvessa {
namespace {

const QColor kBlue(0x4C, 0x7B, 0xF0);
const QColor kInk(0x33, 0x33, 0x33);
const QColor kLine(0xD9, 0xDC, 0xE3);
const QColor kPanel(Qt::white);

void roundedRect(QPainter& painter, const QRectF& rect, qreal radius, const QColor& fill) {
    QPainterPath path;
    path.addRoundedRect(rect, radius, radius);
    painter.fillPath(path, fill);
}

// A soft shadow under a rounded rectangle, in a few spreading steps.
void shadow(QPainter& painter, const QRectF& rect, qreal radius) {
    for (int step = 1; step <= 8; ++step) {
        QPainterPath path;
        path.addRoundedRect(rect.adjusted(-step, -step + 6, step, step + 6), radius + step, radius + step);
        painter.fillPath(path, QColor(20, 30, 60, 5));
    }
}

// A line of text drawn as a bar: words are left out on purpose.
void textBar(QPainter& painter, qreal x, qreal y, qreal width, qreal height = 10, QColor color = kLine) {
    roundedRect(painter, QRectF(x, y, width, height), height / 2, color);
}

void badge(QPainter& painter, const QPointF& centre, int number, const QFont& font) {
    painter.setPen(Qt::NoPen);
    painter.setBrush(kBlue);
    painter.drawEllipse(centre, 22, 22);
    QFont digits = font;
    digits.setPixelSize(24);
    painter.setFont(digits);
    painter.setPen(Qt::white);
    painter.drawText(QRectF(centre.x() - 22, centre.y() - 22, 44, 44), Qt::AlignCenter, QString::number(number));
}

QRectF panel(QPainter& painter, int index) {
    const QRectF rect(40 + index * 413, 96, 374, 584);
    shadow(painter, rect, 22);
    roundedRect(painter, rect, 22, kPanel);
    return rect;
}

// 1: a settings list whose camera row is switched on.
void drawOutputSwitch(QPainter& painter, const QRectF& area) {
    const qreal left = area.left() + 36;
    const qreal width = area.width() - 72;
    textBar(painter, left, area.top() + 60, 150, 16, QColor(0xC4, 0xC9, 0xD4));
    for (int row = 0; row < 5; ++row) {
        const qreal y = area.top() + 120 + row * 82;
        const bool camera = row == 2;
        const QRectF rowRect(left - 12, y - 16, width + 24, 64);
        if (camera) roundedRect(painter, rowRect, 14, QColor(0xEE, 0xF3, 0xFF));
        roundedRect(painter, QRectF(left, y, 32, 32), 9, camera ? kBlue : QColor(0xE6, 0xE8, 0xEE));
        if (camera) SymbolPainter::draw("camera.fill", painter, QRectF(left + 5, y + 5, 22, 22), Qt::white, false);
        textBar(painter, left + 48, y + 6, camera ? 120 : 90 + 25 * (row % 3));
        textBar(painter, left + 48, y + 24, camera ? 80 : 60 + 15 * (row % 2), 7, QColor(0xE8, 0xEA, 0xEF));
        // The switch: on (blue, knob right) for the camera, off for the rest.
        const QRectF track(left + width - 52, y + 2, 52, 30);
        roundedRect(painter, track, 15, camera ? kBlue : QColor(0xDD, 0xDF, 0xE5));
        painter.setPen(Qt::NoPen);
        painter.setBrush(Qt::white);
        painter.drawEllipse(QPointF(camera ? track.right() - 15 : track.left() + 15, track.center().y()), 12, 12);
    }
}

// 2: the desktop's authentication prompt: a padlock, a masked password, two buttons.
void drawPasswordPrompt(QPainter& painter, const QRectF& area) {
    const QRectF dialog = area.adjusted(30, 90, -30, -90);
    roundedRect(painter, dialog, 16, QColor(0xF4, 0xF5, 0xF8));
    const QPointF lockCentre(dialog.center().x(), dialog.top() + 80);
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(0xFF, 0xE9, 0xC2));
    painter.drawEllipse(lockCentre, 44, 44);
    SymbolPainter::draw("lock", painter, QRectF(lockCentre.x() - 30, lockCentre.y() - 30, 60, 60), QColor(0xC7, 0x7C, 0x02), false);
    textBar(painter, dialog.left() + 50, dialog.top() + 150, dialog.width() - 100, 12, QColor(0xC4, 0xC9, 0xD4));
    textBar(painter, dialog.left() + 80, dialog.top() + 172, dialog.width() - 160, 8);
    const QRectF field(dialog.left() + 34, dialog.top() + 212, dialog.width() - 68, 50);
    QPainterPath border;
    border.addRoundedRect(field, 10, 10);
    painter.fillPath(border, Qt::white);
    painter.setPen(QPen(kBlue, 2.5));
    painter.setBrush(Qt::NoBrush);
    painter.drawPath(border);
    painter.setPen(Qt::NoPen);
    painter.setBrush(kInk);
    for (int dot = 0; dot < 8; ++dot) painter.drawEllipse(QPointF(field.left() + 26 + dot * 22, field.center().y()), 6, 6);
    const qreal buttonWidth = (field.width() - 16) / 2;
    roundedRect(painter, QRectF(field.left(), dialog.bottom() - 70, buttonWidth, 44), 10, QColor(0xE2, 0xE4, 0xEA));
    roundedRect(painter, QRectF(field.right() - buttonWidth, dialog.bottom() - 70, buttonWidth, 44), 10, kBlue);
    textBar(painter, field.left() + buttonWidth / 2 - 30, dialog.bottom() - 53, 60, 10, QColor(0xB8, 0xBD, 0xC8));
    textBar(painter, field.right() - buttonWidth / 2 - 30, dialog.bottom() - 53, 60, 10, QColor(255, 255, 255, 200));
}

// 3: a meeting program: the camera's preview shows the mirrored region; its list has
// "Orvessa Camera" chosen.
void drawCameraList(QPainter& painter, const QRectF& area, const QFont& font) {
    const QRectF preview(area.left() + 24, area.top() + 60, area.width() - 48, (area.width() - 48) * 9 / 16);
    roundedRect(painter, preview, 14, QColor(0x1F, 0x26, 0x36));
    // The mirrored region: a window with a chart and a few lines, as the frame showed it.
    const QRectF shared = preview.adjusted(22, 18, -22, -18);
    roundedRect(painter, shared, 8, QColor(0xF7, 0xF8, 0xFB));
    roundedRect(painter, QRectF(shared.left(), shared.top(), shared.width(), 18), 8, QColor(0xE3, 0xE7, 0xF0));
    const QColor bars[] = {QColor(0x4C, 0x7B, 0xF0), QColor(0x7C, 0x4D, 0xFF), QColor(0x34, 0xC7, 0x59), QColor(0xFF, 0x95, 0x00)};
    for (int i = 0; i < 4; ++i) {
        const qreal height = 30 + 22 * ((i * 7) % 4);
        roundedRect(painter, QRectF(shared.left() + 22 + i * 36, shared.bottom() - 16 - height, 24, height), 4, bars[i]);
    }
    for (int line = 0; line < 4; ++line) textBar(painter, shared.left() + 180, shared.top() + 40 + line * 20, 80 - 12 * (line % 2), 8);
    // The red frame's corners around the region.
    painter.setPen(QPen(QColor(0xFF, 0x3B, 0x30), 3));
    painter.setBrush(Qt::NoBrush);
    painter.drawRect(shared.adjusted(-6, -6, 6, 6));

    const qreal top = preview.bottom() + 34;
    const QRectF list(area.left() + 24, top, area.width() - 48, 4 * 54 + 20);
    roundedRect(painter, list, 14, QColor(0xF4, 0xF5, 0xF8));
    for (int row = 0; row < 4; ++row) {
        const QRectF rowRect(list.left() + 10, list.top() + 12 + row * 54, list.width() - 20, 46);
        const bool chosen = row == 1;
        if (chosen) roundedRect(painter, rowRect, 10, kBlue);
        SymbolPainter::draw("camera.fill", painter, QRectF(rowRect.left() + 14, rowRect.center().y() - 12, 24, 24),
                            chosen ? QColor(Qt::white) : QColor(0xA8, 0xAE, 0xBA), false);
        if (chosen) {
            QFont name = font;
            name.setPixelSize(19);
            painter.setFont(name);
            painter.setPen(Qt::white);
            painter.drawText(rowRect.adjusted(50, 0, -40, 0), Qt::AlignLeft | Qt::AlignVCenter, QStringLiteral("Orvessa Camera"));
            SymbolPainter::draw("checkmark", painter, QRectF(rowRect.right() - 36, rowRect.center().y() - 11, 22, 22), Qt::white, true);
        } else {
            textBar(painter, rowRect.left() + 50, rowRect.center().y() - 5, 110 + 30 * (row % 2), 10);
        }
    }
}

} // namespace

QImage drawIntroImage(const QString& fontFile) {
    const int id = QFontDatabase::addApplicationFont(fontFile);
    const QStringList families = id < 0 ? QStringList() : QFontDatabase::applicationFontFamilies(id);
    if (families.isEmpty()) return {};
    QFont font(families.front());
    font.setBold(true);
    font.setHintingPreference(QFont::PreferNoHinting);
    font.setStyleStrategy(QFont::PreferAntialias);

    QImage image(1280, 720, QImage::Format_ARGB32_Premultiplied);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::TextAntialiasing);
    QLinearGradient backdrop(0, 0, 1280, 720);
    backdrop.setColorAt(0, QColor(0xE9, 0xEF, 0xFB));
    backdrop.setColorAt(1, QColor(0xF1, 0xEA, 0xFB));
    painter.fillRect(image.rect(), backdrop);

    const QRectF first = panel(painter, 0);
    drawOutputSwitch(painter, first);
    const QRectF second = panel(painter, 1);
    drawPasswordPrompt(painter, second);
    const QRectF third = panel(painter, 2);
    drawCameraList(painter, third, font);
    // The steps' numbers above the panels, and arrows between them.
    for (int index = 0; index < 3; ++index) {
        const QRectF rect = index == 0 ? first : index == 1 ? second : third;
        badge(painter, QPointF(rect.center().x(), 52), index + 1, font);
        if (index < 2) {
            const qreal x = rect.right() + 19.5;
            painter.setPen(QPen(QColor(0x9A, 0xA6, 0xC0), 4, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
            painter.drawLine(QPointF(x - 9, 380), QPointF(x + 6, 388));
            painter.drawLine(QPointF(x + 6, 388), QPointF(x - 9, 396));
        }
    }
    painter.end();
    return image;
}

} // namespace orvessa
