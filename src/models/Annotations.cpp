#include "Annotations.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace orvessa {
namespace {
RectL grown(const RectL& r, double margin) {
    return RectL(r.x - margin, r.y - margin, r.width + 2 * margin, r.height + 2 * margin);
}
} // namespace

TextMeasurement TextAnnotation::measureText(const std::string& text, double fontSize, const TextMeasurer& measurer) {
    const TextAttributes attributes{fontSize, TextAttributes::Weight::medium, false, {}};
    TextMeasurement result;
    std::size_t start = 0;
    for (;;) {
        const std::size_t end = text.find('\n', start);
        result.lines.push_back(text.substr(start, end == std::string::npos ? std::string::npos : end - start));
        if (end == std::string::npos) break;
        start = end + 1;
    }
    result.lineHeight = measurer.size("W", attributes).height;
    for (const std::string& line : result.lines) {
        const double width = line.empty() ? 0 : measurer.size(line, attributes).width;
        result.lineWidths.push_back(width);
        result.maxLineWidth = std::max(result.maxLineWidth, width);
    }
    result.totalHeight = result.lineHeight * static_cast<double>(std::max<std::size_t>(1, result.lines.size()));
    return result;
}

TextAttributes TextAnnotation::textAttributes(double fontSize, const Color& color) {
    return {fontSize, TextAttributes::Weight::medium, false, color};
}

RectL TextAnnotation::boundingRect(const TextMeasurer& measurer) const {
    const TextMeasurement m = measureText(text, fontSize, measurer);
    return RectL(position.x - m.maxLineWidth / 2, position.y - m.totalHeight / 2, m.maxLineWidth, m.totalHeight);
}

bool TextAnnotation::contains(PointD point, double margin, const TextMeasurer& measurer) const {
    return grown(boundingRect(measurer), margin).contains(point);
}

RectL TextAnnotation::editIconRect(const RectL& block) {
    constexpr double side = 22;
    return RectL(block.maxX() - side / 2, block.maxY() - side / 2, side, side);
}

std::vector<RectL> textLineRects(const TextMeasurement& m, const RectL& block, double centreX) {
    std::vector<RectL> rects;
    for (std::size_t k = 0; k < m.lines.size(); ++k) {
        const double width = k < m.lineWidths.size() ? m.lineWidths[k] : 0;
        const double bottom = block.maxY() - m.lineHeight * static_cast<double>(k + 1);
        rects.push_back(m.lines[k].empty() ? RectL(centreX, bottom, 0, 0) : RectL(centreX - width / 2, bottom, width, m.lineHeight));
    }
    return rects;
}

EditingTextLayout editingTextLayout(const std::string& content, double fontSize, PointD position,
                                    std::optional<std::size_t> cursorIndex, bool cursorVisible, const TextMeasurer& measurer) {
    EditingTextLayout layout;
    const TextMeasurement& m = layout.measurement = TextAnnotation::measureText(content, fontSize, measurer);
    layout.textBox = RectL(position.x - m.maxLineWidth / 2, position.y - m.totalHeight / 2, m.maxLineWidth, m.totalHeight);
    RectL box(layout.textBox.x - 6, layout.textBox.y - 4, layout.textBox.width + 12, layout.textBox.height + 8);
    if (box.width < 80) {
        box.x = position.x - 40;
        box.width = 80;
    }
    if (box.height < 30) {
        box.y = position.y - 15;
        box.height = 30;
    }
    layout.frameBox = box;
    layout.lineRects = textLineRects(m, layout.textBox, position.x);
    if (!cursorVisible) return layout;

    std::size_t index = std::min(cursorIndex.value_or(content.size()), content.size());
    while (index > 0 && index < content.size() && (static_cast<unsigned char>(content[index]) & 0xC0) == 0x80) --index;
    const std::string before = content.substr(0, index);
    const std::size_t lastBreak = before.rfind('\n');
    const std::string lastPart = lastBreak == std::string::npos ? before : before.substr(lastBreak + 1);
    const std::size_t parts = static_cast<std::size_t>(std::count(before.begin(), before.end(), '\n')) + 1;
    const TextAttributes attributes = TextAnnotation::textAttributes(fontSize, {});
    const double P = lastPart.empty() ? 0 : measurer.size(lastPart, attributes).width;
    const std::size_t line = std::min(m.lines.size() - 1, parts - 1);
    const double S = m.lineWidths[line] / 2;
    const double x = position.x - S + P + 1;
    const double y0 = layout.textBox.maxY() - m.lineHeight * static_cast<double>(line + 1) + 2;
    layout.caret = std::array<PointD, 2>{PointD{x, y0}, PointD{x, y0 + m.lineHeight - 4}};
    return layout;
}

std::optional<Arrowhead> arrowheadFor(const AnnotationPath& path, double w) {
    const auto& elements = path.elements();
    if (elements.size() < 2) return std::nullopt;
    Arrowhead arrow;
    arrow.start = elements.front().points[0];
    arrow.tip = elements.back().points[0];
    const double a = std::atan2(arrow.tip.y - arrow.start.y, arrow.tip.x - arrow.start.x);
    const double L = std::clamp(1.5 * w + 10, 8.0, 20.0);
    constexpr double spread = std::numbers::pi / 6;
    arrow.headLength = L;
    arrow.shaftEnd = {arrow.tip.x - 0.7 * L * std::cos(a), arrow.tip.y - 0.7 * L * std::sin(a)};
    arrow.side1 = {arrow.tip.x - L * std::cos(a - spread), arrow.tip.y - L * std::sin(a - spread)};
    arrow.side2 = {arrow.tip.x - L * std::cos(a + spread), arrow.tip.y - L * std::sin(a + spread)};
    arrow.outlineWidth = std::max(0.5 * w, 1.0);
    return arrow;
}

TextAttributes NumberAnnotation::numberTextAttributes(double fontSize) {
    return {fontSize, TextAttributes::Weight::bold, true, Color{1, 1, 1, 1}};
}

RectL NumberAnnotation::boundingRect() const { return RectL(position.x - size / 2, position.y - size / 2, size, size); }

bool NumberAnnotation::contains(PointD point, double margin) const {
    return grown(boundingRect(), margin).contains(point);
}

} // namespace orvessa
