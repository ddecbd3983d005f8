#pragma once
// One line of text in a fixed width: shrunk down to half its size when it does not fit, then
// elided at half size. It never wraps and never clips.
#include <QFont>
#include <QString>

#include <vector>

namespace orvessa {

struct FittedText {
    QString text; // elided when even half size does not fit
    QFont font;   // the size it is painted at

    static FittedText fit(const QString& text, const QFont& font, qreal width);
    // A row of texts, each in the same width, shrinks together: the largest pixel size, down to half
    // the font's, at which every one of them fits (half when not all do even then).
    static int rowPixelSize(const std::vector<QString>& texts, const QFont& font, qreal width);
};

} // namespace orvessa
