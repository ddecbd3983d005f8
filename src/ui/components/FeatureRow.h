#pragma once
// One point of a hint or of the release notes: a symbol on a disc of its colour beside a wrapping
// line of text (15 px), and optionally a picture below it, lined up with the text. Follows light and
// dark.
#include <QColor>
#include <QWidget>

#include <string>

class QLabel;

namespace orvessa {

class RoundedPicture;
class SymbolDisc;

class FeatureRow : public QWidget {
public:
    // `image`: the name of a picture of the resources, or empty for none.
    FeatureRow(const std::string& icon, const QColor& iconColor, const QString& text, const QString& image = {},
               QWidget* parent = nullptr);

    QLabel* textLabel() const { return text_; }
    SymbolDisc* disc() const { return disc_; }
    RoundedPicture* picture() const { return picture_; }

protected:
    void changeEvent(QEvent* event) override;

private:
    void applyColors();

    QColor iconColor_;
    SymbolDisc* disc_;
    QLabel* text_;
    RoundedPicture* picture_ = nullptr;
};

} // namespace orvessa
