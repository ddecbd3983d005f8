#pragma once
// The preview window: the captured picture stretched over the whole window on a black ground. It
// never takes the focus, offers no close button, is on every desktop and keeps the normal level;
// without a title bar it is frameless and moved by dragging anywhere in it.
#include "platform/video/PixelBuffer.h"

#include <QMargins>
#include <QPoint>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>

namespace orvessa {

class ColorConverter;

class OffscreenWindow : public QWidget {
public:
    // `title` is shown only with a title bar.
    OffscreenWindow(bool hideTitleBar, const QString& title);
    ~OffscreenWindow() override;

    // The picture to show: BGRA, or YUV 4:2:0 converted when painted. Nothing shows black.
    void setContents(PixelBufferRef picture);
    const PixelBufferRef& contents() const { return contents_; }

    // The window manager's decoration around the content (title bar, borders), as it reports it;
    // none before it has or without one.
    QMargins decorationMargins() const;
    // The outer frame in Qt's global coordinates: the content grown by the decoration.
    QRect frameRect() const;
    // Asks for an outer frame: the content is resized to fit it and the frame moved to its corner.
    // The window manager may place it elsewhere; frameRect() then tells where.
    void setFrameRect(const QRect& frame);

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

    bool frameless_;
    PixelBufferRef contents_;
    PixelBufferRef converted_; // BGRA of YUV contents, made when painted
    std::weak_ptr<PixelBuffer> convertedFrom_;
    std::unique_ptr<ColorConverter> converter_;
    std::optional<QPoint> dragOffset_; // a manual drag of the frameless window
};

} // namespace orvessa
