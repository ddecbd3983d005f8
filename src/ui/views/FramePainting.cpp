#include "FramePainting.h"

#include "models/ColorQt.h"
#include "platform/display/CoordinateSpaces.h"

#include <QFontMetricsF>
#include <QGuiApplication>
#include <QPainter>
#include <QPainterPathStroker>
#include <QStaticText>
#include <QWidget>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <map>
#include <tuple>
#include <unordered_map>
#include <utility>

namespace orvessa {

QPointF toWidget(PointD point, double displayHeight) { return QPointF(point.x, displayHeight - point.y); }

QRectF toWidget(const RectL& rect, double displayHeight) {
    const RectT t = CoordinateSpaces::toT(rect, displayHeight);
    return QRectF(t.x, t.y, t.width, t.height);
}

PointD fromWidget(QPointF point, double displayHeight) { return {point.x(), displayHeight - point.y()}; }

QPainterPath toWidget(const AnnotationPath& path, double displayHeight) {
    using Type = AnnotationPath::Element::Type;
    QPainterPath result;
    for (const auto& element : path.elements()) {
        switch (element.type) {
        case Type::move: result.moveTo(toWidget(element.points[0], displayHeight)); break;
        case Type::line: result.lineTo(toWidget(element.points[0], displayHeight)); break;
        case Type::cubic:
            result.cubicTo(toWidget(element.points[0], displayHeight), toWidget(element.points[1], displayHeight),
                           toWidget(element.points[2], displayHeight));
            break;
        case Type::close: result.closeSubpath(); break;
        }
    }
    return result;
}

const QPainterPath& StrokeOutlines::outline(const std::shared_ptr<const AnnotationPath>& path, const QPen& pen,
                                            double displayHeight) {
    auto found = entries_.find(path.get());
    if (found != entries_.end()) {
        Entry& entry = found->second;
        if (entry.width == pen.widthF() && entry.displayHeight == displayHeight && entry.cap == int(pen.capStyle()) &&
            entry.join == int(pen.joinStyle())) {
            entry.used = true;
            return entry.outline;
        }
        entries_.erase(found);
    }
    QPainterPathStroker stroker(pen);
    QPainterPath outline = stroker.createStroke(toWidget(*path, displayHeight));
    outline.setFillRule(Qt::WindingFill);
    Entry entry{path, pen.widthF(), displayHeight, int(pen.capStyle()), int(pen.joinStyle()), std::move(outline), true};
    return entries_.insert_or_assign(path.get(), std::move(entry)).first->second.outline;
}

void StrokeOutlines::keep(const AnnotationPath* path) {
    if (auto found = entries_.find(path); found != entries_.end()) found->second.used = true;
}

void StrokeOutlines::sweep() {
    for (auto it = entries_.begin(); it != entries_.end();) {
        if (!it->second.used) {
            it = entries_.erase(it);
            continue;
        }
        it->second.used = false;
        ++it;
    }
}

namespace {
using Intervals = std::vector<std::pair<int, int>>; // [begin, end) along a row, sorted and apart

// The union of two sorted lists of intervals that do not touch within each list.
void unite(const Intervals& a, const Intervals& b, Intervals& out) {
    out.clear();
    std::size_t i = 0, j = 0;
    while (i < a.size() || j < b.size()) {
        const auto& next = j == b.size() || (i < a.size() && a[i].first <= b[j].first) ? a[i++] : b[j++];
        if (!out.empty() && next.first <= out.back().second) out.back().second = std::max(out.back().second, next.second);
        else out.push_back(next);
    }
}

// The first pixel at or after `x` whose alpha is not 0, or `width`. Mostly transparent rows are
// skipped eight pixels at a time.
int firstPainted(const QRgb* line, int x, int width) {
    while (x < width && (x & 7)) {
        if (qAlpha(line[x])) return x;
        ++x;
    }
    constexpr std::uint64_t alphas = 0xFF000000FF000000ull;
    for (; x + 8 <= width; x += 8) {
        std::uint64_t words[4];
        std::memcpy(words, line + x, sizeof words);
        if (((words[0] | words[1]) | (words[2] | words[3])) & alphas) break;
    }
    while (x < width && !qAlpha(line[x])) ++x;
    return x;
}

// One past the last pixel whose alpha is not 0, or 0; passed over as firstPainted does.
int lastPainted(const QRgb* line, int width) {
    int x = width;
    while (x > 0 && (x & 7)) {
        if (qAlpha(line[x - 1])) return x;
        --x;
    }
    constexpr std::uint64_t alphas = 0xFF000000FF000000ull;
    for (; x >= 8; x -= 8) {
        std::uint64_t words[4];
        std::memcpy(words, line + x - 8, sizeof words);
        if (((words[0] | words[1]) | (words[2] | words[3])) & alphas) break;
    }
    while (x > 0 && !qAlpha(line[x - 1])) --x;
    return x;
}
} // namespace

namespace {
// Row `y`'s painted runs, grown sideways by `grow` (runs closer than twice that merge).
void scanRow(const QImage& image, int y, int grow, Intervals& runs) {
    runs.clear();
    const int width = image.width();
    const auto* line = reinterpret_cast<const QRgb*>(image.constScanLine(y));
    for (int x = firstPainted(line, 0, width); x < width; x = firstPainted(line, x, width)) {
        const int begin = x;
        while (x < width && qAlpha(line[x]) != 0) ++x;
        const int from = std::max(0, begin - grow), to = std::min(width, x + grow);
        if (!runs.empty() && from <= runs.back().second) runs.back().second = to;
        else runs.emplace_back(from, to);
    }
}

// Row `y` grown up and down: the union of the runs of the rows within `grow` of it.
void growRow(const std::vector<Intervals>& runs, int y, int grow, Intervals& row, Intervals& scratch) {
    row.clear();
    const int height = static_cast<int>(runs.size());
    for (int k = std::max(0, y - grow); k <= std::min(height - 1, y + grow); ++k) {
        const Intervals& line = runs[std::size_t(k)];
        if (line.empty()) continue;
        if (row.empty()) {
            row = line;
            continue;
        }
        unite(row, line, scratch);
        std::swap(row, scratch);
    }
}

// Rows alike joined into bands of rectangles.
std::vector<QRect> banded(const std::vector<Intervals>& rows) {
    std::vector<QRect> rects;
    const Intervals none;
    const Intervals* band = &none;
    int bandTop = 0;
    auto closeBand = [&](int bottom) {
        for (const auto& [begin, end] : *band) rects.emplace_back(begin, bandTop, end - begin, bottom - bandTop);
    };
    for (int y = 0; y < static_cast<int>(rows.size()); ++y) {
        if (rows[std::size_t(y)] == *band) continue;
        closeBand(y);
        band = &rows[std::size_t(y)];
        bandTop = y;
    }
    closeBand(static_cast<int>(rows.size()));
    return rects;
}
} // namespace

std::vector<QRect> paintedRectangles(const QImage& source, int grow) {
    const QImage image = source.format() == QImage::Format_ARGB32_Premultiplied || source.format() == QImage::Format_ARGB32
                             ? source
                             : source.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    const int height = image.height();
    std::vector<Intervals> runs(static_cast<std::size_t>(height)), grown(static_cast<std::size_t>(height));
    for (int y = 0; y < height; ++y) scanRow(image, y, grow, runs[std::size_t(y)]);
    Intervals scratch;
    for (int y = 0; y < height; ++y) growRow(runs, y, grow, grown[std::size_t(y)], scratch);
    return banded(grown);
}

namespace {
// Every pixel of `rect` (the image's pixels) made transparent.
void clearPixels(QImage& image, const QRect& rect) {
    const QRect r = rect & image.rect();
    for (int y = r.top(); y <= r.bottom(); ++y)
        std::memset(image.scanLine(y) + std::size_t(r.left()) * 4, 0, std::size_t(r.width()) * 4);
}

// Paints `widget` with `paint` into `image`, made of the widget's size in pixels where it is not;
// only `extent` of an image of that size may hold painted pixels.
void paintAfresh(const QWidget& widget, QImage& image, const QRect& extent, const std::function<void(QPainter&)>& paint) {
    const qreal ratio = widget.devicePixelRatioF();
    const QSize pixels(std::max(1, int(widget.width() * ratio)), std::max(1, int(widget.height() * ratio)));
    if (image.size() != pixels) {
        image = QImage(pixels, QImage::Format_ARGB32_Premultiplied);
        image.setDevicePixelRatio(ratio);
        image.fill(Qt::transparent);
    } else {
        clearPixels(image, extent);
    }
    QPainter painter(&image);
    paint(painter);
}

// Where `after` differs from `before` within `area` (both images' pixels; `before` holds that area
// from `origin` on): per run of differing rows, the columns from the first to the last differing one.
QRegion changedPixels(const QImage& before, QPoint origin, const QImage& after, const QRect& area) {
    QRegion changed;
    const int width = area.width();
    int top = -1, left = area.right() + 1, right = -1;
    auto close = [&](int bottom) {
        if (top >= 0) changed += QRect(left, top, right - left + 1, bottom - top);
        top = -1, left = area.right() + 1, right = -1;
    };
    for (int y = area.top(); y <= area.bottom(); ++y) {
        const auto* a = reinterpret_cast<const QRgb*>(before.constScanLine(y - origin.y())) + (area.left() - origin.x());
        const auto* b = reinterpret_cast<const QRgb*>(after.constScanLine(y)) + area.left();
        if (std::memcmp(a, b, std::size_t(width) * sizeof(QRgb)) == 0) {
            close(y);
            continue;
        }
        // Equal stretches passed sixteen pixels at a time.
        constexpr int step = 16;
        int first = 0, last = width - 1;
        while (first + step <= width && std::memcmp(a + first, b + first, step * sizeof(QRgb)) == 0) first += step;
        while (a[first] == b[first]) ++first;
        while (last + 1 - step >= first && std::memcmp(a + last + 1 - step, b + last + 1 - step, step * sizeof(QRgb)) == 0)
            last -= step;
        while (a[last] == b[last]) --last;
        if (top < 0) top = y;
        left = std::min(left, area.left() + first);
        right = std::max(right, area.left() + last);
    }
    close(area.bottom() + 1);
    return changed;
}

// The smallest rectangle holding every run.
QRect extentOf(const std::vector<Intervals>& rows) {
    int top = -1, bottom = -1, left = std::numeric_limits<int>::max(), right = -1;
    for (int y = 0; y < static_cast<int>(rows.size()); ++y) {
        const Intervals& row = rows[std::size_t(y)];
        if (row.empty()) continue;
        if (top < 0) top = y;
        bottom = y;
        left = std::min(left, row.front().first);
        right = std::max(right, row.back().second);
    }
    return top < 0 ? QRect() : QRect(left, top, right - left, bottom - top + 1);
}

// The shape of painted `runs` (grown sideways already) grown up and down by `grow`, in bands of
// `bandRows` rows, each covering what any of its rows covers; bands alike are joined.
std::vector<QRect> coarseBands(const std::vector<Intervals>& runs, int grow, int bandRows) {
    std::vector<QRect> rects;
    const int height = static_cast<int>(runs.size());
    Intervals band, previous, scratch;
    int previousTop = 0;
    auto close = [&](int bottom) {
        for (const auto& [begin, end] : previous) rects.emplace_back(begin, previousTop, end - begin, bottom - previousTop);
    };
    for (int top = 0; top < height; top += bandRows) {
        band.clear();
        for (int y = std::max(0, top - grow); y <= std::min(height - 1, top + bandRows - 1 + grow); ++y) {
            if (runs[std::size_t(y)].empty()) continue;
            unite(band, runs[std::size_t(y)], scratch);
            std::swap(band, scratch);
        }
        if (top > 0 && band == previous) continue;
        close(top);
        std::swap(previous, band);
        previousTop = top;
    }
    close(height);
    return rects;
}
} // namespace

void showOpaque(const QImage& painting, QImage& shown, const QRect& rect) {
    const QRect r = rect & painting.rect();
    for (int y = r.top(); y <= r.bottom(); ++y) {
        const auto* in = reinterpret_cast<const QRgb*>(painting.constScanLine(y));
        auto* out = reinterpret_cast<QRgb*>(shown.scanLine(y));
        for (int x = r.left(); x <= r.right();) {
            // Clear stretches eight pixels at a time.
            if (x + 8 <= r.right() + 1) {
                std::uint64_t words[4];
                std::memcpy(words, in + x, sizeof words);
                if (((words[0] | words[1]) | (words[2] | words[3])) == 0) {
                    std::memset(out + x, 0, sizeof words);
                    x += 8;
                    continue;
                }
            }
            const QRgb pixel = in[x];
            const int alpha = qAlpha(pixel);
            out[x++] = alpha < kShownAlpha ? 0 : alpha == 255 ? pixel : qUnpremultiply(pixel) | 0xFF000000u;
        }
    }
}

QRegion UnblendedCanvas::render(QWidget& widget, const std::function<void(QPainter&)>& paint,
                                const std::function<void(const std::vector<QRect>&)>& shape, const std::optional<QRegion>& dirty,
                                int bandRows) {
    const qreal ratio = widget.devicePixelRatioF();
    QRegion changed;
    if (dirty && fits(widget)) {
        // Painted again in place where it may have changed; the rest stays as it is.
        QRegion area;
        for (const QRect& r : *dirty)
            area += QRectF(r.x() * ratio, r.y() * ratio, r.width() * ratio, r.height() * ratio).toAlignedRect();
        area &= shown_.rect();
        if (area.isEmpty()) return {};
        const QRect box = area.boundingRect();
        const QImage before = shown_.copy(box);
        for (const QRect& r : area) clearPixels(shown_, r);
        {
            QPainter painter(&shown_);
            painter.setClipRegion(*dirty);
            paint(painter);
        }
        for (const QRect& r : area) changed += changedPixels(before, box.topLeft(), shown_, r);
    } else {
        // `next_` is painted afresh, cleared only where it was painted before.
        const QRect shownExtent = extentOf(painted_);
        paintAfresh(widget, next_, nextExtent_, paint);
        changed = shown_.size() == next_.size() ? changedPixels(shown_, QPoint(0, 0), next_, next_.rect()) : QRegion(next_.rect());
        std::swap(shown_, next_);
        nextExtent_ = shown_.size() == next_.size() ? shownExtent : next_.rect();
    }
    if (changed.isEmpty()) return {};
    // What the window shows and the rows of its shape and of the painting made again only where
    // they may have changed.
    const int height = shown_.height();
    auto scan = [&](int y) {
        const auto* line = reinterpret_cast<const QRgb*>(shown_.constScanLine(y));
        const int first = firstPainted(line, 0, shown_.width());
        Intervals& span = painted_[std::size_t(y)];
        span.clear();
        if (first < shown_.width()) span.emplace_back(first, lastPainted(line, shown_.width()));
        scanRow(opaque_, y, 0, runs_[std::size_t(y)]);
    };
    if (opaque_.size() != shown_.size()) {
        opaque_ = QImage(shown_.size(), QImage::Format_ARGB32_Premultiplied);
        opaque_.setDevicePixelRatio(ratio);
        showOpaque(shown_, opaque_, shown_.rect());
        runs_.assign(std::size_t(height), {});
        painted_.assign(std::size_t(height), {});
        for (int y = 0; y < height; ++y) scan(y);
    } else {
        for (const QRect& r : changed) {
            showOpaque(shown_, opaque_, r);
            for (int y = r.top(); y <= r.bottom(); ++y) scan(y);
        }
    }
    reshape(shape, bandRows);
    if (ratio == 1) return changed;
    QRegion scaled;
    for (const QRect& r : changed)
        scaled += QRectF(r.x() / ratio, r.y() / ratio, r.width() / ratio, r.height() / ratio).toAlignedRect();
    return scaled;
}

void UnblendedCanvas::reshape(const std::function<void(const std::vector<QRect>&)>& shape, int bandRows) {
    if (shown_.isNull()) return;
    shape(bandRows > 1 ? coarseBands(runs_, 0, bandRows) : banded(runs_));
}

void UnblendedCanvas::show(QPainter& painter) const {
    painter.setCompositionMode(QPainter::CompositionMode_Source);
    painter.drawImage(QPointF(0, 0), opaque_);
}

bool UnblendedCanvas::fits(const QWidget& widget) const {
    const qreal ratio = widget.devicePixelRatioF();
    return !shown_.isNull() &&
           shown_.size() == QSize(std::max(1, int(widget.width() * ratio)), std::max(1, int(widget.height() * ratio)));
}

void UnblendedCanvas::clear() {
    shown_ = QImage();
    next_ = QImage();
    opaque_ = QImage();
    nextExtent_ = QRect();
    runs_.clear();
    painted_.clear();
}

namespace {

// What picks a font: the size in whole pixels and the weight.
using FontKey = std::pair<int, TextAttributes::Weight>;
FontKey fontKey(const TextAttributes& attributes) {
    return {std::max(1, static_cast<int>(std::lround(attributes.fontSize))), attributes.weight};
}

// The fonts and their metrics, made again when the application's font changes.
struct FontCache {
    QFont base;
    std::map<FontKey, std::pair<QFont, QFontMetricsF>> fonts;

    const std::pair<QFont, QFontMetricsF>& entry(const TextAttributes& attributes) {
        const QFont application = QGuiApplication::font();
        if (!(application == base)) {
            base = application;
            fonts.clear();
        }
        const FontKey key = fontKey(attributes);
        auto found = fonts.find(key);
        if (found != fonts.end()) return found->second;
        QFont font = base;
        font.setPixelSize(key.first);
        switch (key.second) {
        case TextAttributes::Weight::regular: font.setWeight(QFont::Normal); break;
        case TextAttributes::Weight::medium: font.setWeight(QFont::Medium); break;
        case TextAttributes::Weight::bold: font.setWeight(QFont::Bold); break;
        }
        // monospacedDigits needs nothing more: the application font's digits are of equal width
        // already (DejaVu Sans).
        return fonts.emplace(key, std::make_pair(font, QFontMetricsF(font))).first->second;
    }
    static FontCache& shared() {
        static FontCache cache;
        return cache;
    }
};

// A bounded memory of texts already laid out or measured: emptied whole when full.
template <class Value>
class TextMemory {
public:
    using Key = std::tuple<QString, int, int>;
    Value* find(const QString& text, FontKey font) {
        auto found = entries_.find(Key{text, font.first, int(font.second)});
        return found == entries_.end() ? nullptr : &found->second;
    }
    Value& insert(const QString& text, FontKey font, Value value) {
        if (entries_.size() >= kCapacity) entries_.clear();
        return entries_.insert_or_assign(Key{text, font.first, int(font.second)}, std::move(value)).first->second;
    }
    void clear() { entries_.clear(); }

private:
    static constexpr std::size_t kCapacity = 2048;
    struct Hash {
        std::size_t operator()(const Key& key) const {
            return qHash(std::get<0>(key)) ^ (std::size_t(std::get<1>(key)) << 8) ^ std::size_t(std::get<2>(key));
        }
    };
    std::unordered_map<Key, Value, Hash> entries_;
};

// The memories belong to one application font.
template <class Value>
TextMemory<Value>& memory() {
    static TextMemory<Value> texts;
    static QFont base;
    if (!(QGuiApplication::font() == base)) {
        base = QGuiApplication::font();
        texts.clear();
    }
    return texts;
}

} // namespace

QFont fontFor(const TextAttributes& attributes) { return FontCache::shared().entry(attributes).first; }

void drawTextLine(QPainter& painter, QPointF topLeft, const QString& text, const TextAttributes& attributes) {
    const auto& [font, metrics] = FontCache::shared().entry(attributes);
    TextMemory<QStaticText>& texts = memory<QStaticText>();
    QStaticText* laidOut = texts.find(text, fontKey(attributes));
    if (!laidOut) {
        QStaticText line(text);
        line.setTextFormat(Qt::PlainText);
        line.setPerformanceHint(QStaticText::AggressiveCaching);
        line.prepare(QTransform(), font);
        laidOut = &texts.insert(text, fontKey(attributes), std::move(line));
    }
    painter.setFont(font);
    painter.setPen(toQColor(attributes.color));
    painter.drawStaticText(topLeft, *laidOut);
}

SizeD QtTextMeasurer::size(const std::string& text, const TextAttributes& attributes) const {
    const QFontMetricsF& metrics = FontCache::shared().entry(attributes).second;
    const QString line = QString::fromStdString(text);
    TextMemory<double>& widths = memory<double>();
    const double* known = widths.find(line, fontKey(attributes));
    const double width = known ? *known : widths.insert(line, fontKey(attributes), metrics.horizontalAdvance(line));
    return {width, metrics.height()};
}

const QtTextMeasurer& QtTextMeasurer::shared() {
    static const QtTextMeasurer measurer;
    return measurer;
}

} // namespace orvessa
