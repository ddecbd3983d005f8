#pragma once
// One line of outside text (an application's name, a rule's pattern) in whatever width its layout
// gives: elided at the end when it does not fit, never wrapped or clipped. Plain text.
#include <QLabel>

namespace orvessa {

class ElidedLabel : public QLabel {
public:
    explicit ElidedLabel(QWidget* parent = nullptr);

    void setFullText(const QString& text);
    const QString& fullText() const { return fullText_; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void resizeEvent(QResizeEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void elide();

    QString fullText_;
};

} // namespace orvessa
