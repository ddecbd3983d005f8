#pragma once
// Checks of the clipping walks over our windows: a label shows its whole text.
#include <QFontMetricsF>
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

} // namespace orvessa::test
