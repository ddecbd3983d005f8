#pragma once
// One line of text in a fixed width: shrunk down to half its size when it does not fit, then
// elided at half size. It never wraps and never clips.
#include <QFont>
#include <QString>

namespace orvessa {

struct FittedText {
    QString text; // elided when even half size does not fit
    QFont font;   // the size it is painted at

    static FittedText fit(const QString& text, const QFont& font, qreal width);
};

} // namespace orvessa
