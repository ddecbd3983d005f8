#pragma once
// What the user places over the frame: drawn paths, texts and numbered badges, and the entries of
// their stacking order. Display-local points (y up). Texts are measured through a TextMeasurer, so
// the records need no fonts; the widgets measure with Qt's font metrics, tests with fixed metrics.
#include "AnnotationPath.h"
#include "Color.h"
#include "ToolbarTypes.h"
#include "Uuid.h"

#include <array>
#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace orvessa {

// How a text is set: the system font of `fontSize` points at a weight, digits of equal width when
// asked, in a colour.
struct TextAttributes {
    enum class Weight { regular, medium, bold };
    double fontSize = 0;
    Weight weight = Weight::medium;
    bool monospacedDigits = false;
    Color color{1, 1, 1, 1};
    bool operator==(const TextAttributes&) const = default;
};

class TextMeasurer {
public:
    virtual ~TextMeasurer() = default;
    // The width of `text` set on one line and the height of its font's line.
    virtual SizeD size(const std::string& text, const TextAttributes& attributes) const = 0;
};

struct TextMeasurement {
    double lineHeight = 0;
    double totalHeight = 0;
    double maxLineWidth = 0;
    std::vector<std::string> lines;
    std::vector<double> lineWidths; // one per line
};

struct TextAnnotation {
    Uuid id = Uuid::random();
    std::string text;        // lines separated by "\n"
    PointD position;         // centre of the text block
    double fontSize = 28;
    Color color{1, 1, 1, 1};

    // The same annotation, whatever it holds now.
    bool operator==(const TextAnnotation& other) const { return id == other.id; }

    // The text split at every line feed (an empty text is one empty line, a trailing line feed adds
    // an empty one); each line counts the height of "W", and its own width (0 when empty).
    static TextMeasurement measureText(const std::string& text, double fontSize, const TextMeasurer& measurer);
    // The medium-weight system font of the size, in the colour.
    static TextAttributes textAttributes(double fontSize, const Color& color);
    // The text's block, centred on its position.
    RectL boundingRect(const TextMeasurer& measurer) const;
    bool contains(PointD point, double margin, const TextMeasurer& measurer) const;
    // The edit badge of a text whose block is `block`: 22 points square on its top-right corner.
    static RectL editIconRect(const RectL& block);
};

// Where the lines of a measured block are set: each in a rectangle of its own width and the line
// height, centred on `centreX`, the top line directly under the block's top edge. An empty line
// keeps its place with an empty rectangle.
std::vector<RectL> textLineRects(const TextMeasurement& measurement, const RectL& block, double centreX);

// A text being edited inline: its block centred on `position`, the dashed box around it (at least
// 80 x 30, centred on the position where it is smaller) and, while the caret shows, the caret as a
// vertical segment from bottom to top. `cursorIndex` is a byte offset (none: the end).
struct EditingTextLayout {
    TextMeasurement measurement;
    RectL textBox;
    RectL frameBox;
    std::vector<RectL> lineRects;
    std::optional<std::array<PointD, 2>> caret;
};
EditingTextLayout editingTextLayout(const std::string& content, double fontSize, PointD position,
                                    std::optional<std::size_t> cursorIndex, bool cursorVisible, const TextMeasurer& measurer);

struct NumberAnnotation {
    Uuid id = Uuid::random();
    int number = 1;
    PointD position;         // centre of the badge
    double size = 36;        // diameter
    Color color{1, 0, 0, 1};

    bool operator==(const NumberAnnotation& other) const { return id == other.id; }

    // The bold system font of the size with digits of equal width, white.
    static TextAttributes numberTextAttributes(double fontSize);
    RectL boundingRect() const;
    bool contains(PointD point, double margin) const;
};

// A finished stroke or shape. Its outline is shared, never changed: snapshots of the list keep the
// outline they were taken with, and a moved path gets a new one.
struct DrawingPath {
    Uuid id = Uuid::random();
    std::shared_ptr<const AnnotationPath> path = std::make_shared<AnnotationPath>();
    Color color;
    DrawMode mode = DrawMode::freehand();
    double strokeWidth = 2;
};

// An arrow's head and shaft along a path from its first element's first point to its last
// element's first point: the shaft stops 0.7 head lengths before the tip, the head is a triangle
// with 30-degree sides, its outline half the stroke width (at least 1). None for a path with fewer
// than two elements.
struct Arrowhead {
    PointD start, shaftEnd, tip, side1, side2;
    double headLength = 0;
    double outlineWidth = 0;
};
std::optional<Arrowhead> arrowheadFor(const AnnotationPath& path, double strokeWidth);

// One entry of the stacking order: a path, a text or a badge by its id; kinds rank in that order.
struct AnnotationElement {
    enum class Kind { drawingPath, text, number };
    Kind kind = Kind::drawingPath;
    Uuid id = Uuid::random();
    bool operator==(const AnnotationElement&) const = default;
};

} // namespace orvessa
