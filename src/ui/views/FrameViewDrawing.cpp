// How the frame view paints: the dimming around the frame, then, cut off at the frame's edges, the
// annotations in their stacking order with the stroke in progress and the edited text slotted in,
// the selection outlines and the edit badge, the pointers, the keystrokes and the countdown.
#include "FrameView.h"

#include "FramePainting.h"

#include "models/ColorQt.h"
#include "platform/ui/SymbolPainter.h"
#include "services/appearance/Theme.h"
#include "services/toolbar/Toolbar.h"
#include "state/AppState.h"

#include <QGuiApplication>
#include <QPaintEvent>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <cmath>
#include <optional>

namespace orvessa {
namespace {

QColor withAlpha(const Color& color, double alpha) {
    Color result = color;
    result.alpha = alpha;
    return toQColor(result);
}

// Round caps and joins, as strokes are drawn.
QPen roundPen(const QColor& color, double width) { return QPen(color, width, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin); }

// The system's default line: butt caps, mitred joins up to 10 times the width.
QPen defaultPen(const QColor& color, double width) {
    QPen pen(color, width, Qt::SolidLine, Qt::FlatCap, Qt::MiterJoin);
    pen.setMiterLimit(10);
    return pen;
}

// A dash of `on` and `off` points; Qt measures dashes in pen widths.
void setDash(QPen& pen, double on, double off) {
    const double width = pen.widthF() > 0 ? pen.widthF() : 1;
    pen.setDashPattern({on / width, off / width});
    pen.setDashOffset(0);
}

} // namespace

void FrameView::paintEvent(QPaintEvent* event) {
    if (!unblendedShapeHandler_) {
        QPainter painter(this);
        paint(painter, true);
        return;
    }
    // Unblended: what the view paints is also what the window shows, and nothing else. Every change
    // asks for a redraw (setNeedsDisplay), so a paint the server asked for (the window's shape grew)
    // shows the last painting as it stands; a redraw still due is painted now, and the rest of what
    // it changed shown next.
    const QRegion region = event->region();
    if (unblendedRenderQueued_ || !unblended_.fits(*this)) {
        unblendedRenderQueued_ = false;
        const QRegion rest = renderUnblended().subtracted(region);
        if (!rest.isEmpty()) {
            unblendedShown_ += rest;
            update(rest);
        }
    }
    unblendedShown_ -= region;
    QPainter painter(this);
    unblended_.show(painter);
}

void FrameView::paint(QPainter& painter, bool dimming, bool blended) {
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::TextAntialiasing);
    const double H = displayBounds_.height;
    const RectL frame = calculateFrameRect();

    if (dimming && overlayColor.alpha > 0) {
        QPainterPath outside;
        outside.setFillRule(Qt::OddEvenFill);
        outside.addRect(toWidget(displayBounds_, H));
        outside.addRect(toWidget(frame, H));
        painter.fillPath(outside, toQColor(overlayColor));
    }

    // What is drawn for the frame ends at its edges, as the picture does: a drawing, a text or a
    // pointer near an edge is cut off there rather than running out over the desktop.
    painter.save();
    painter.setClipRect(toWidget(frame, H), Qt::IntersectClip);

    // Unblended the view paints into a transparent image: what it paints first may replace pixels.
    canvasBlank_ = !dimming;
    if (toolbar_->isDrawToolActive() &&
        (!annotations_.zOrder.empty() || annotations_.currentDrawingPath || annotations_.isEditingText))
        drawAnnotations(painter);
    else annotationLayers_.clear();
    canvasBlank_ = false;
    strokeOutlines_.sweep();

    FrameCanvas canvas{painter, H, blended};
    if (appState_.isSpotlightActive.get()) spotlightPointer().drawSpotlightOverlay(canvas, frame);
    if (appState_.isLaserPointerActive.get()) laserPointer().drawLaserPointer(canvas, frame);
    if (appState_.isZoomPointerActive.get()) zoomPointer().drawZoomPointer(canvas, frame);
    if (appState_.captureMouseClicks.get()) mouseClickPointer_->drawClickIndicator(canvas, frame);
    if (appState_.showKeystrokes.get() && keystrokeOverlay_) keystrokeOverlay_->drawKeystrokes(canvas, frame);
    if (appState_.isCountdownTimerActive.get())
        parts_.drawTimerDisplay(canvas, frame, appState_.countdownTimerRemaining.get());
    painter.restore();
}

void FrameView::drawAnnotations(QPainter& painter) {
    using Kind = FrameAnnotations::DrawStep::Kind;
    const auto mode = toolbar_->currentDrawMode();
    const bool stroke = annotations_.currentDrawingPath && mode;
    std::vector<FrameAnnotations::DrawStep> run;
    std::size_t layer = 0;
    auto flush = [&] {
        if (run.empty()) return;
        drawAnnotationRun(painter, run, layer++);
        run.clear();
    };
    for (const auto& step : annotations_.drawingOrder(stroke, annotations_.isEditingText)) {
        switch (step.kind) {
        case Kind::drawingPath:
        case Kind::text:
        case Kind::number: run.push_back(step); break;
        case Kind::currentStroke:
            flush();
            drawCurrentDrawingPath(painter, *annotations_.currentDrawingPath, *mode);
            canvasBlank_ = false;
            break;
        case Kind::editingOverlay:
            flush();
            drawEditingTextOverlay(painter);
            canvasBlank_ = false;
            break;
        }
    }
    flush();
    annotationLayers_.resize(layer);
}

namespace {
// Appends what a value looks like to a signature.
template <class T>
void append(std::string& signature, const T& value) {
    signature.append(reinterpret_cast<const char*>(&value), sizeof value);
}
void append(std::string& signature, const std::string& text) {
    append(signature, text.size());
    signature += text;
}
void append(std::string& signature, const Color& color) {
    for (double part : {color.red, color.green, color.blue, color.alpha}) append(signature, part);
}
} // namespace

namespace {
// The one displacement that every point of a run shares, if there is one.
class CommonShift {
public:
    static constexpr double tolerance = 1e-6;
    bool add(PointD from, PointD to) {
        const PointD d{to.x - from.x, to.y - from.y};
        if (!shift_) {
            shift_ = d;
            return true;
        }
        return std::abs(d.x - shift_->x) < tolerance && std::abs(d.y - shift_->y) < tolerance;
    }
    // Whether `now` is `before` with every point moved by the shift.
    bool add(const AnnotationPath& before, const AnnotationPath& now) {
        using Type = AnnotationPath::Element::Type;
        if (&before == &now) return add(PointD{}, PointD{});
        const auto &a = before.elements(), &b = now.elements();
        if (a.size() != b.size()) return false;
        for (std::size_t i = 0; i < a.size(); ++i) {
            if (a[i].type != b[i].type) return false;
            const int points = a[i].type == Type::cubic ? 3 : a[i].type == Type::close ? 0 : 1;
            for (int k = 0; k < points; ++k)
                if (!add(a[i].points[std::size_t(k)], b[i].points[std::size_t(k)])) return false;
        }
        return true;
    }
    PointD value() const { return shift_.value_or(PointD{}); }

private:
    std::optional<PointD> shift_;
};

// Whether `value` pixels is a whole number of them.
bool whole(double value) { return std::abs(value - std::round(value)) < CommonShift::tolerance; }
} // namespace

QRectF FrameView::storedElementExtent(const FrameAnnotations::DrawStep& step) const {
    using Kind = FrameAnnotations::DrawStep::Kind;
    const FrameAnnotations& a = annotations_;
    auto grown = [](const RectL& r, double margin) {
        return RectL(r.x - margin, r.y - margin, r.width + 2 * margin, r.height + 2 * margin);
    };
    // Beyond the model's outline: half the widest pen (a highlight's, a mitred corner's), an
    // arrowhead, the selection outline and the edit badge, and the antialiasing.
    switch (step.kind) {
    case Kind::drawingPath: {
        const DrawingPath& path = a.drawingPaths[step.index];
        return toWidget(grown(path.path->bounds(), 6 * path.strokeWidth + 32), displayBounds_.height);
    }
    case Kind::text: {
        const TextAnnotation& text = a.textAnnotations[step.index];
        return toWidget(grown(text.boundingRect(QtTextMeasurer::shared()), text.fontSize + 24), displayBounds_.height);
    }
    case Kind::number: {
        const NumberAnnotation& badge = a.numberAnnotations[step.index];
        return toWidget(grown(badge.boundingRect(), badge.size / 2 + 10), displayBounds_.height);
    }
    default: return {};
    }
}

void FrameView::drawAnnotationRun(QPainter& painter, const std::vector<FrameAnnotations::DrawStep>& run, std::size_t index) {
    using Kind = FrameAnnotations::DrawStep::Kind;
    const FrameAnnotations& a = annotations_;
    // Everything the run's pixels depend on but where its elements stand.
    std::string signature;
    std::vector<std::shared_ptr<const AnnotationPath>> paths;
    std::vector<PointD> positions;
    append(signature, QGuiApplication::font().key().toStdString());
    append(signature, displayBounds_.height);
    append(signature, devicePixelRatioF());
    const auto mode = toolbar_->currentDrawMode();
    const bool hand = mode && mode->kind() == DrawMode::Kind::hand;
    append(signature, hand);
    append(signature, hoveredEditIcon);
    append(signature, appState_.theme().isDark());
    append(signature, a.isEditingText);
    append(signature, a.editingAnnotationId.text());
    const auto selectedPath = a.selectedDrawingPathIndex();
    for (const auto& step : run) {
        append(signature, step.kind);
        switch (step.kind) {
        case Kind::drawingPath: {
            const DrawingPath& path = a.drawingPaths[step.index];
            paths.push_back(path.path);
            append(signature, path.color);
            append(signature, path.strokeWidth);
            append(signature, path.mode.kind());
            append(signature, path.mode.arrow() || path.mode.filled());
            append(signature, selectedPath == step.index);
            break;
        }
        case Kind::text: {
            const TextAnnotation& text = a.textAnnotations[step.index];
            positions.push_back(text.position);
            append(signature, text.id.text());
            append(signature, text.text);
            append(signature, text.fontSize);
            append(signature, text.color);
            append(signature, a.selectedTextAnnotationId == text.id);
            break;
        }
        case Kind::number: {
            const NumberAnnotation& badge = a.numberAnnotations[step.index];
            positions.push_back(badge.position);
            append(signature, badge.number);
            append(signature, badge.size);
            append(signature, badge.color);
            append(signature, a.selectedNumberAnnotationId == badge.id);
            break;
        }
        default: break;
        }
    }
    if (annotationLayers_.size() <= index) annotationLayers_.resize(index + 1);
    AnnotationLayer& layer = annotationLayers_[index];
    const qreal ratio = devicePixelRatioF();
    const QSize pixels(std::max(1, int(std::ceil(width() * ratio))), std::max(1, int(std::ceil(height() * ratio))));

    // The same run, perhaps moved: shown from its image where that shows exactly what painting it
    // there would (moved by whole pixels, nothing of it cut off by the image's edges before).
    if (layer.image.size() == pixels && layer.signature == signature && layer.paths.size() == paths.size() &&
        layer.positions.size() == positions.size()) {
        CommonShift shift;
        bool same = true;
        for (std::size_t i = 0; same && i < paths.size(); ++i) same = shift.add(*layer.paths[i], *paths[i]);
        for (std::size_t i = 0; same && i < positions.size(); ++i) same = shift.add(layer.positions[i], positions[i]);
        const QPointF offset(shift.value().x * ratio, -shift.value().y * ratio); // in pixels, y down
        if (same && whole(offset.x()) && whole(offset.y()) &&
            (offset.isNull() || QRectF(QPointF(0, 0), QSizeF(size())).contains(layer.extent))) {
            for (const auto& path : layer.paths) strokeOutlines_.keep(path.get());
            drawLayer(painter, layer, QPointF(std::round(offset.x()) / ratio, std::round(offset.y()) / ratio));
            return;
        }
    }

    if (layer.image.size() != pixels) {
        layer.image = QImage(pixels, QImage::Format_ARGB32_Premultiplied);
        layer.image.setDevicePixelRatio(ratio);
    }
    layer.image.fill(Qt::transparent);
    {
        QPainter layerPainter(&layer.image);
        layerPainter.setRenderHints(painter.renderHints());
        for (const auto& step : run) drawStoredElement(layerPainter, step);
    }
    layer.extent = QRectF();
    for (const auto& step : run) layer.extent |= storedElementExtent(step);
    layer.signature = std::move(signature);
    layer.paths = std::move(paths);
    layer.positions = std::move(positions);
    drawLayer(painter, layer, QPointF(0, 0));
}

// Only the part of the layer's image its elements may cover, which is all that is painted there.
void FrameView::drawLayer(QPainter& painter, const AnnotationLayer& layer, QPointF offset) {
    const qreal ratio = layer.image.devicePixelRatio();
    const QRectF pixels = QRectF(layer.extent.x() * ratio, layer.extent.y() * ratio, layer.extent.width() * ratio,
                                 layer.extent.height() * ratio)
                              .toAlignedRect()
                              .intersected(layer.image.rect());
    if (pixels.isEmpty()) return;
    const QRectF target(pixels.x() / ratio + offset.x(), pixels.y() / ratio + offset.y(), pixels.width() / ratio,
                        pixels.height() / ratio);
    // On a blank canvas the layer is copied, not blended.
    if (canvasBlank_) painter.setCompositionMode(QPainter::CompositionMode_Source);
    painter.drawImage(target, layer.image, pixels);
    if (canvasBlank_) painter.setCompositionMode(QPainter::CompositionMode_SourceOver);
    canvasBlank_ = false;
}

void FrameView::drawStoredElement(QPainter& painter, const FrameAnnotations::DrawStep& step) {
    using Kind = FrameAnnotations::DrawStep::Kind;
    switch (step.kind) {
    case Kind::drawingPath: drawDrawingPath(painter, step.index); break;
    case Kind::text: drawTextAnnotation(painter, annotations_.textAnnotations[step.index]); break;
    case Kind::number: drawNumberAnnotation(painter, annotations_.numberAnnotations[step.index]); break;
    default: break;
    }
}

void FrameView::drawDrawingPath(QPainter& painter, std::size_t index) {
    if (index >= annotations_.drawingPaths.size()) return;
    const DrawingPath& entry = annotations_.drawingPaths[index];
    if (annotations_.selectedDrawingPathIndex() == index) {
        const RectL bounds = entry.path->bounds();
        if (!bounds.isEmpty()) drawSelectionOutline(painter, bounds, 6, 6, entry.color);
    }
    strokePath(painter, *entry.path, entry.mode, entry.color, entry.strokeWidth, &entry.path);
}

void FrameView::drawCurrentDrawingPath(QPainter& painter, const AnnotationPath& path, const DrawMode& mode) {
    strokePath(painter, path, mode, appState_.drawingColor.get(), Toolbar::strokeWidthForIndex(toolbar_->currentStrokeWidthIndex));
}

void FrameView::strokePath(QPainter& painter, const AnnotationPath& path, const DrawMode& mode, const Color& color,
                           double width, const std::shared_ptr<const AnnotationPath>* stored) {
    const double H = displayBounds_.height;
    const QColor ink = toQColor(color);
    // A stored path's outline is filled; the one being drawn changes with every point.
    auto stroke = [&](const QPen& pen) {
        if (stored) painter.fillPath(strokeOutlines_.outline(*stored, pen, H), pen.brush());
        else painter.strokePath(toWidget(path, H), pen);
    };
    painter.setBrush(Qt::NoBrush);
    switch (mode.kind()) {
    case DrawMode::Kind::line:
        if (mode.arrow()) {
            drawArrowhead(painter, path, color, width);
            return;
        }
        stroke(roundPen(ink, width));
        return;
    case DrawMode::Kind::square:
    case DrawMode::Kind::circle:
        if (mode.filled()) painter.fillPath(toWidget(path, H), ink);
        stroke(defaultPen(ink, width));
        return;
    case DrawMode::Kind::highlight: stroke(roundPen(withAlpha(color, 0.35), 4.5 * width)); return;
    default: stroke(roundPen(ink, width)); return;
    }
}

void FrameView::drawArrowhead(QPainter& painter, const AnnotationPath& path, const Color& color, double width) {
    const auto arrow = arrowheadFor(path, width);
    if (!arrow) return;
    const double H = displayBounds_.height;
    const QColor ink = toQColor(color);
    QPen shaft(ink, width, Qt::SolidLine, Qt::RoundCap, Qt::MiterJoin);
    shaft.setMiterLimit(10);
    painter.setPen(shaft);
    painter.drawLine(toWidget(arrow->start, H), toWidget(arrow->shaftEnd, H));
    QPainterPath head;
    head.moveTo(toWidget(arrow->tip, H));
    head.lineTo(toWidget(arrow->side1, H));
    head.lineTo(toWidget(arrow->side2, H));
    head.closeSubpath();
    painter.fillPath(head, ink);
    painter.strokePath(head, defaultPen(ink, arrow->outlineWidth));
}

void FrameView::drawSelectionOutline(QPainter& painter, const RectL& box, double dx, double dy, const Color& color) {
    const RectL grown(box.x - dx, box.y - dy, box.width + 2 * dx, box.height + 2 * dy);
    QPainterPath outline;
    outline.addRoundedRect(toWidget(grown, displayBounds_.height), 4, 4);
    painter.fillPath(outline, withAlpha(color, 0.1));
    QPen pen = defaultPen(withAlpha(color, 0.4), 1);
    setDash(pen, 3, 2);
    painter.strokePath(outline, pen);
}

void FrameView::drawNumberAnnotation(QPainter& painter, const NumberAnnotation& badge) {
    const double H = displayBounds_.height;
    const RectL box = badge.boundingRect();
    if (annotations_.selectedNumberAnnotationId == badge.id) drawSelectionOutline(painter, box, 6, 6, badge.color);
    QPainterPath disc;
    disc.addEllipse(toWidget(box, H));
    painter.fillPath(disc, toQColor(badge.color));
    painter.strokePath(disc, defaultPen(withAlpha(badge.color, 0.7), 1.5));
    const TextAttributes digits = NumberAnnotation::numberTextAttributes(0.7 * badge.size);
    const QString text = QString::number(badge.number);
    const SizeD size = QtTextMeasurer::shared().size(text.toStdString(), digits);
    const RectL textBox(badge.position.x - size.width / 2, badge.position.y - size.height / 2, size.width, size.height);
    drawTextLine(painter, toWidget(textBox, H).topLeft(), text, digits);
}

void FrameView::drawTextLines(QPainter& painter, const TextMeasurement& m, const std::vector<RectL>& rects,
                              const TextAttributes& attributes) {
    for (std::size_t k = 0; k < m.lines.size() && k < rects.size(); ++k) {
        if (m.lines[k].empty()) continue;
        drawTextLine(painter, toWidget(rects[k], displayBounds_.height).topLeft(), QString::fromStdString(m.lines[k]), attributes);
    }
}

void FrameView::drawTextAnnotation(QPainter& painter, const TextAnnotation& text) {
    if (annotations_.isEditingText && text.id == annotations_.editingAnnotationId) return;
    const TextMeasurer& measurer = QtTextMeasurer::shared();
    const TextMeasurement m = TextAnnotation::measureText(text.text, text.fontSize, measurer);
    const RectL box = text.boundingRect(measurer);
    const bool selected = annotations_.selectedTextAnnotationId == text.id;
    if (selected) drawSelectionOutline(painter, box, 4, 2, text.color);
    drawTextLines(painter, m, textLineRects(m, box, text.position.x), TextAnnotation::textAttributes(text.fontSize, text.color));
    const auto mode = toolbar_->currentDrawMode();
    if (selected && mode && mode->kind() == DrawMode::Kind::hand && !annotations_.isEditingText)
        drawEditIcon(painter, TextAnnotation::editIconRect(box), hoveredEditIcon);
}

void FrameView::drawEditingTextOverlay(QPainter& painter) {
    const FrameAnnotations& a = annotations_;
    const EditingTextLayout layout = annotationEditor().editingLayout();
    const double H = displayBounds_.height;
    QPainterPath box;
    box.addRoundedRect(toWidget(layout.frameBox, H), 4, 4);
    QPen dashed = defaultPen(withAlpha(a.editingTextColor, 0.5), 1);
    setDash(dashed, 3, 2);
    painter.strokePath(box, dashed);
    drawTextLines(painter, layout.measurement, layout.lineRects,
                  TextAnnotation::textAttributes(a.editingTextFontSize, a.editingTextColor));
    if (layout.caret) {
        painter.setPen(defaultPen(toQColor(a.editingTextColor), 1.5));
        painter.drawLine(toWidget((*layout.caret)[0], H), toWidget((*layout.caret)[1], H));
    }
}

void FrameView::drawEditIcon(QPainter& painter, const RectL& rect, bool hovered) {
    RectL r = rect;
    if (hovered) {
        const double grow = 0.15;
        r = RectL(r.x - r.width * grow / 2, r.y - r.height * grow / 2, r.width * (1 + grow), r.height * (1 + grow));
    }
    const bool dark = appState_.theme().isDark();
    const QRectF area = toWidget(r, displayBounds_.height);
    QPainterPath badge;
    badge.addRoundedRect(area, 6, 6);
    painter.fillPath(badge, dark ? QColor::fromRgbF(0, 0, 0, 0.85) : QColor::fromRgbF(1, 1, 1, 0.85));
    painter.strokePath(badge, defaultPen(dark ? QColor::fromRgbF(1, 1, 1, 0.15) : QColor::fromRgbF(0, 0, 0, 0.1), 0.5));
    if (hovered) painter.fillPath(badge, QColor::fromRgbF(1, 1, 1, dark ? 0.08 : 0.15));
    const double side = area.width() / 2;
    const QRectF glyph(area.center().x() - side / 2, area.center().y() - side / 2, side, side);
    SymbolPainter::draw("pencil", painter, glyph, dark ? QColor(Qt::white) : toQColor(appState_.theme().labelColor()), hovered);
}

} // namespace orvessa
