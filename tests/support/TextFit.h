#pragma once
// Checks of the clipping walks over our windows: a label shows its whole text.
#include <QFontMetricsF>
#include <QImage>
#include <QLabel>

#include <gtest/gtest.h>

#include <string>

namespace orvessa::test {

// A wrapping label is as tall as its text needs at its width; a one-line label as wide.
inline void expectLabelShowsItsText(const QLabel& label, const std::string& where) {
    if (label.wordWrap()) {
        const int frame = label.height() - label.contentsRect().height();
        EXPECT_GE(label.contentsRect().height(), label.heightForWidth(label.width()) - frame)
            << where << " " << label.text().toStdString();
    } else {
        EXPECT_LE(QFontMetricsF(label.font()).horizontalAdvance(label.text()), label.contentsRect().width())
            << where << " " << label.text().toStdString();
    }
}

// Every part of the label's letters is painted: given more height, it paints no more of them (a
// descender or a mark below the last line would come into view).
inline void expectLabelShowsAllItsGlyphs(QLabel& label, const std::string& where) {
    auto ink = [&label] {
        const qreal ratio = label.devicePixelRatioF();
        QImage image((QSizeF(label.size()) * ratio).toSize(), QImage::Format_ARGB32_Premultiplied);
        image.setDevicePixelRatio(ratio);
        image.fill(Qt::transparent);
        label.render(&image, QPoint(), QRegion(), QWidget::DrawChildren); // the text alone
        long long painted = 0;
        for (int y = 0; y < image.height(); ++y) {
            const auto* line = reinterpret_cast<const QRgb*>(image.constScanLine(y));
            for (int x = 0; x < image.width(); ++x) painted += qAlpha(line[x]);
        }
        return painted;
    };
    const QSize size = label.size();
    const long long shown = ink();
    label.resize(size.width(), size.height() + 8); // the text moves down by whole pixels
    const long long whole = ink();
    label.resize(size);
    EXPECT_EQ(shown, whole) << where << " " << label.text().toStdString() << ": part of its letters is cut off";
}

} // namespace orvessa::test
