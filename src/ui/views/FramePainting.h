#pragma once
// Painting the frame's models in a display-sized widget: display-local points (y up) turned into
// the widget's own coordinates (y down) on a display `displayHeight` points high, paths as Qt paths,
// text attributes as fonts, and the text measurer over Qt's font metrics. The painter is never
// flipped: text would be mirrored.
#include "models/AnnotationPath.h"
#include "models/Annotations.h"
#include "platform/display/Rects.h"

#include <QFont>
#include <QImage>
#include <QPainterPath>
#include <QPointF>
#include <QRegion>
#include <QRectF>

#include <functional>
#include <memory>
#include <optional>
#include <unordered_map>
#include <utility>
#include <vector>

class QPainter;
class QPen;
class QWidget;

namespace orvessa {

QPointF toWidget(PointD point, double displayHeight);
QRectF toWidget(const RectL& rect, double displayHeight);
PointD fromWidget(QPointF point, double displayHeight);
QPainterPath toWidget(const AnnotationPath& path, double displayHeight);

// The pixels of `image` that are not fully transparent, grown by `grow` pixels on every side, as
// rectangles in the image's pixels banded by rows (top to bottom, left to right in each band).
std::vector<QRect> paintedRectangles(const QImage& image, int grow);

// A window shown without a compositing manager shows its pixels as they are, never blended with
// what lies beneath by their alpha (a faint pixel shows nearly black). So it shows what it paints
// (premultiplied) with each pixel at least kShownAlpha opaque in its own colour, and every fainter
// one left out of its shape: `rect` of `painting` turned so into the same place of `shown` (an
// image of the same size and format).
constexpr int kShownAlpha = 48;
void showOpaque(const QImage& painting, QImage& shown, const QRect& rect);

// What a view shown without a compositing manager painted last. Each redraw is painted afresh into
// a second image and compared with it row by row, or, where the view knows all that may have changed,
// painted again there only; so only what changed needs to reach the screen (there, every pixel shown
// costs in proportion to the window's shape). The window shows the painting as showOpaque turns it.
// Main thread.
class UnblendedCanvas {
public:
    // Paints with `paint` at `widget`'s size: everything, or only `dirty` (the widget's coordinates)
    // when that holds all that may have changed since the last painting. When anything differs
    // from the last painting, hands `shape` the rectangles the window shows, in bands of `bandRows`
    // rows (see reshape), and returns where it differs, in the widget's coordinates; else returns
    // nothing.
    QRegion render(QWidget& widget, const std::function<void(QPainter&)>& paint,
                   const std::function<void(const std::vector<QRect>&)>& shape, const std::optional<QRegion>& dirty = std::nullopt,
                   int bandRows = 1);
    // Hands `shape` the shape of the last painting again: exact with `bandRows` 1; with more, each
    // band of that many rows covers what any of its rows covers (a little more is shown, and the X
    // server takes such a shape several times faster).
    void reshape(const std::function<void(const std::vector<QRect>&)>& shape, int bandRows = 1);
    // What the window shows of the last painting, put into the widget's painter as it stands.
    void show(QPainter& painter) const;
    // The last painting itself (premultiplied, in the widget's pixels).
    const QImage& painting() const { return shown_; }
    bool isEmpty() const { return shown_.isNull(); }
    // Whether the last painting has `widget`'s size.
    bool fits(const QWidget& widget) const;
    void clear();

private:
    QImage shown_, next_;
    QImage opaque_;    // `shown_` as the window shows it (showOpaque)
    QRect nextExtent_; // where `next_` may hold painted pixels
    // By rows: the runs of `opaque_` (the window's shape), and where `shown_` holds painted pixels
    // (one span from the first to the last).
    std::vector<std::vector<std::pair<int, int>>> runs_, painted_;
};

// The outlines of stored paths' strokes, so that a redraw only fills them: a stored path never
// changes (a change makes a new path), so each outline is made once for its pen. Entries that a
// paint did not ask for are dropped at its end (`sweep`). Main thread.
class StrokeOutlines {
public:
    // The outline of `path` stroked with `pen` on a display `displayHeight` points high, to be
    // filled with the winding rule.
    const QPainterPath& outline(const std::shared_ptr<const AnnotationPath>& path, const QPen& pen, double displayHeight);
    // Keeps the outlines made for `path` through the next sweep, though this paint did not ask for
    // them (its run was shown from its image).
    void keep(const AnnotationPath* path);
    void sweep();
    std::size_t size() const { return entries_.size(); }

private:
    struct Entry {
        std::shared_ptr<const AnnotationPath> path; // held, so that its address names only it
        double width, displayHeight;
        int cap, join;
        QPainterPath outline;
        bool used;
    };
    std::unordered_map<const AnnotationPath*, Entry> entries_;
};

// The application's font at the size in pixels (points are logical pixels here) and weight.
QFont fontFor(const TextAttributes& attributes);

// One line of text in the attributes' font and colour with its top-left corner at `topLeft`. Its
// layout is kept between paints (texts are drawn again on every redraw).
void drawTextLine(QPainter& painter, QPointF topLeft, const QString& text, const TextAttributes& attributes);

// Widths are advances, heights the font's line height. Fonts and widths are kept between calls,
// since every redraw measures each text again. Main thread.
class QtTextMeasurer final : public TextMeasurer {
public:
    SizeD size(const std::string& text, const TextAttributes& attributes) const override;
    static const QtTextMeasurer& shared();
};

} // namespace orvessa
