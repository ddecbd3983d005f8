#pragma once
// A plain-text label of the dialogs and the introduction in one of their text tones, which follows
// light and dark by itself. Wrapping labels report their height for a width, so layouts give them
// every line.
#include <QLabel>

#include <functional>

namespace orvessa {

class DialogLabel : public QLabel {
public:
    enum class Tone { primary, secondary };

    DialogLabel(const QString& text, int pixelSize, QFont::Weight weight, Tone tone, Qt::Alignment alignment,
                bool wraps, QWidget* parent = nullptr);
    // A colour of the owner's (read again whenever the appearance changes, and by refreshColor()).
    void setColorSource(std::function<QColor(bool dark)> color);
    void refreshColor();

protected:
    void changeEvent(QEvent* event) override;

private:
    Tone tone_;
    std::function<QColor(bool dark)> color_;
};

} // namespace orvessa
