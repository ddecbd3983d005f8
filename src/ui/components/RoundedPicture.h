#pragma once
// A picture of the application's resources, scaled to fit with its proportions kept, its corners
// rounded, casting a soft shadow (inside the widget's margins, so nothing is cut). Either as wide
// as it is given and as high as that makes it (`fitWidth`), or fitted into whatever room its layout
// leaves it (`fitRoom`), at most `maximumWidth` wide. Nothing is drawn without the picture.
#include <QImage>
#include <QWidget>

namespace orvessa {

class RoundedPicture : public QWidget {
public:
    enum class Fit { width, room };
    struct Shadow {
        qreal opacity = 0.2; // of black
        qreal radius = 8;
        QPointF offset{0, 4};
    };

    RoundedPicture(QImage image, Fit fit, qreal cornerRadius, Shadow shadow, int maximumWidth = QWIDGETSIZE_MAX,
                   QWidget* parent = nullptr);
    // The picture "name" of the resources (":/images/name.png"); a null image when there is none.
    static QImage resource(const QString& name);

    const QImage& image() const { return image_; }
    // Where the picture is drawn, in the widget.
    QRectF pictureRect() const;
    // Room for the shadow on each side.
    int shadowMargin() const;

    bool hasHeightForWidth() const override { return fit_ == Fit::width; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    QImage image_;
    Fit fit_;
    qreal cornerRadius_;
    Shadow shadow_;
    int maximumWidth_;
    QImage shadowImage_; // blurred for the current picture size
    QSize shadowFor_;
};

} // namespace orvessa
