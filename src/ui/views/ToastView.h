#pragma once
// The toast's capsule: a glowing dot and one line of text in the toast's colours, with an outline
// in the text colour. Its size hint is exactly what it needs.
#include "models/Color.h"

#include <QWidget>

namespace orvessa {

class ToastView : public QWidget {
public:
    ToastView(const QString& message, Color backgroundColor, Color textColor, QWidget* parent = nullptr);

    QSize sizeHint() const override;
    const QString& message() const { return message_; }
    Color backgroundColor() const { return backgroundColor_; }
    Color textColor() const { return textColor_; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QFont textFont() const;

    QString message_;
    Color backgroundColor_;
    Color textColor_;
};

} // namespace orvessa
