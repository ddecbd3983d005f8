#pragma once
// The preview window: the captured picture stretched over the whole window on a black ground, a
// blurred copy of it shown through a mask, and, while paused, the picture as it was with a pause
// sign over it. It never takes the focus, offers no close button, is on every desktop and keeps the
// normal level; without a title bar it is frameless and moved by dragging anywhere in it.
#include "BgraPicture.h"
#include "platform/video/ImageFilters.h"
#include "platform/video/PixelBuffer.h"

#include <QImage>
#include <QMargins>
#include <QPainterPath>
#include <QPoint>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>

namespace orvessa {


class OffscreenWindow : public QWidget {
public:
    // The blur's standard deviation in picture pixels (the camera picture's blur is the same).
    static constexpr double blurSigma = 10.0;

    // `title` is shown only with a title bar.
    OffscreenWindow(bool hideTitleBar, const QString& title);
    ~OffscreenWindow() override;

    // The picture to show: BGRA, or YUV 4:2:0 converted when painted. Nothing shows black.
    void setContents(PixelBufferRef picture);
    const PixelBufferRef& contents() const { return contents_; }

    // The blurred copy: shown or hidden, and where it shows: inside the mask (the window's points,
    // origin at its lower-left corner, y up), everywhere without one. An empty mask shows none of it.
    void setBlurVisible(bool visible);
    void setBlurMask(std::optional<QPainterPath> mask);
    // The whole picture blurred, whatever the copy shows.
    void setPictureBlurred(bool blurred);
    bool blurVisible() const { return blurVisible_; }
    const std::optional<QPainterPath>& blurMask() const { return blurMask_; }

    // Paused: what the window shows now stays, dimmed under a pause sign, at its present size
    // from the lower-left corner, whatever happens to the window; unpaused: gone.
    void setFrozen(bool frozen);
    bool isFrozen() const { return !frozenPicture_.isNull(); }

    // The window manager's decoration around the content (title bar, borders), as it reports it;
    // none before it has or without one.
    QMargins decorationMargins() const;
    // The outer frame in Qt's global coordinates: the content grown by the decoration.
    QRect frameRect() const;
    // Asks for an outer frame: the content is resized to fit it and the frame moved to its corner.
    // The window manager may place it elsewhere; frameRect() then tells where. Until the window is
    // first shown, frameRect() is the frame asked for.
    void setFrameRect(const QRect& frame);
    // Shows the window behind every other window, without the focus; the first time at the frame
    // last asked for.
    void showBehindOthers();

    // Called after every move or resize, whoever made it; after every resize.
    std::function<void()> onGeometryChanged;
    std::function<void()> onResized;

protected:
    void paintEvent(QPaintEvent* event) override;
    void moveEvent(QMoveEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    void prepareX11Window();
    // The picture with its blur, over the whole window.
    void paintPicture(QPainter& painter);
    // `area` of the picture (its pixels) blurred, made when asked for another area or picture.
    const QImage& blurredArea(const PixelBufferRef& picture, const QRect& area);
    void paintPauseOverlay(QPainter& painter, const QRect& bounds) const;

    bool frameless_;
    PixelBufferRef contents_;
    BgraPicture bgra_; // BGRA of YUV contents, made when painted
    std::optional<QPoint> dragOffset_; // a manual drag of the frameless window
    // The frame last asked for before the window was first shown: Qt may hear of the new window's
    // first geometry from the server after that, and take it for the window's.
    std::optional<QRect> askedFrame_;
    bool shown_ = false;

    bool blurVisible_ = false;
    std::optional<QPainterPath> blurMask_ = QPainterPath(); // nothing blurred until told
    bool pictureBlurred_ = false;
    ImageFilters filters_;
    PixelBufferRef blurredSource_, blurred_; // the area last blurred and its picture
    QRect blurredFrom_;
    QImage blurredImage_;
    QImage frozenPicture_;
};

} // namespace orvessa
