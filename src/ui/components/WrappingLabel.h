#pragma once
// A plain-text label that wraps at word boundaries and reports its height for a width, tall enough
// for every part of its letters: above its first line and below its last it keeps the room that
// glyphs reach beyond the lines (a font whose descenders go lower than it says, the marks of some
// scripts), so that no descender or mark is cut off.
#include <QLabel>

namespace orvessa {

class WrappingLabel : public QLabel {
public:
    explicit WrappingLabel(QWidget* parent = nullptr);
    // QLabel's, then the room the new text's glyphs need (the left and right margins stay).
    void setText(const QString& text);

protected:
    void changeEvent(QEvent* event) override;

private:
    void fitGlyphs();
};

} // namespace orvessa
