// Texts typed inline (start, caret and its blink, the edits, commit and cancel, sizes and the clamp
// into the frame), the keys while a tool is active, and the right click's selection. Texts are
// UTF-8; the caret is a byte offset that always sits between two user-perceived characters
// (grapheme clusters), found by Qt's boundary finder.
#include "AnnotationEditor.h"

#include "services/toolbar/Toolbar.h"

#include "platform/foundation/Scheduler.h"

#include <QList>
#include <QString>
#include <QTextBoundaryFinder>

#include <algorithm>

namespace orvessa {
namespace {

using Kind = AnnotationElement::Kind;

QString toQ(const std::string& text) { return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())); }

// The caret as a position in the UTF-16 text, and back.
qsizetype utf16Offset(const std::string& text, std::size_t byte) {
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(std::min(byte, text.size()))).size();
}
std::size_t byteOffset(const QString& text, qsizetype position) {
    return static_cast<std::size_t>(text.left(position).toUtf8().size());
}

// The starts of the text's grapheme clusters and its end.
std::vector<qsizetype> graphemeBoundaries(const QString& text) {
    std::vector<qsizetype> bounds{0};
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    while (finder.toNextBoundary() > 0) bounds.push_back(finder.position());
    if (bounds.back() != text.size()) bounds.push_back(text.size());
    return bounds;
}

// What a key may type: scalars from U+0020 below U+F700 that are neither control nor format
// characters (so no emoji and nothing from the private area of function keys).
std::string typeable(const std::string& characters) {
    QString kept;
    for (const uint scalar : toQ(characters).toUcs4()) {
        const char32_t c = scalar;
        if (c < 0x20 || c >= 0xF700) continue;
        const auto category = QChar::category(c);
        if (category == QChar::Other_Control || category == QChar::Other_Format) continue;
        kept += QString::fromUcs4(&c, 1);
    }
    return kept.toStdString();
}

template <class List>
auto findById(List& list, const Uuid& id) -> decltype(&list[0]) {
    for (auto& item : list)
        if (item.id == id) return &item;
    return nullptr;
}

} // namespace

void AnnotationEditor::stopCaretTimer() {
    if (cursorTimer_) cursorTimer_->invalidate();
    cursorTimer_.reset();
}

PointD AnnotationEditor::clampTextPosition(PointD point, const std::string& text, double fontSize) const {
    const RectL area = innerFrame();
    const TextMeasurement m = TextAnnotation::measureText(text.empty() ? "W" : text, fontSize, measurer_);
    const double w = m.maxLineWidth, h = m.totalHeight;
    return {std::max(area.minX() + w / 2, std::min(area.maxX() - w / 2, point.x)),
            std::max(area.minY() + h / 2, std::min(area.maxY() - h / 2, point.y))};
}

EditingTextLayout AnnotationEditor::editingLayout() const {
    const PointD place = clampTextPosition(a_.editingTextPosition, a_.editingTextContent, a_.editingTextFontSize);
    EditingTextLayout layout = editingTextLayout(a_.editingTextContent, a_.editingTextFontSize, place, a_.editingCursorIndex,
                                                 a_.cursorVisible, measurer_);
    // The box is larger than the block it holds: moved, it still holds it. Larger than the inner
    // frame, it sits on its minimum edges as a block does.
    const RectL area = innerFrame();
    RectL& box = layout.frameBox;
    box.x = std::max(area.minX(), std::min(area.maxX() - box.width, box.x));
    box.y = std::max(area.minY(), std::min(area.maxY() - box.height, box.y));
    return layout;
}

void AnnotationEditor::startInlineEditing(PointD point, const std::optional<TextAnnotation>& existing) {
    cancelTextEditing();
    a_.editingTextFontSize = existing ? existing->fontSize : Toolbar::textSizeForIndex(toolbar_.currentTextFontSizeIndex);
    a_.editingTextColor = existing ? existing->color : host_.drawingColor();
    a_.editingTextContent = a_.originalEditingText = existing ? existing->text : std::string();
    a_.editingTextPosition = clampTextPosition(point, a_.editingTextContent, a_.editingTextFontSize);
    a_.editingAnnotationId = existing ? existing->id : Uuid::random();
    a_.selectedTextAnnotationId = a_.editingAnnotationId;
    a_.isEditingText = true;
    a_.editingCursorIndex = a_.editingTextContent.size();
    a_.cursorVisible = true;
    stopCaretTimer();
    if (Scheduler::hasMain()) {
        cursorTimer_ = Timer::scheduled(caretBlinkInterval, true, [alive = std::weak_ptr<bool>(alive_), this](Timer&) {
            const auto living = alive.lock();
            if (!living || !*living || !a_.isEditingText) return;
            a_.cursorVisible = !a_.cursorVisible;
            host_.setNeedsDisplay();
        });
    }
    host_.activate();
    host_.setNeedsDisplay();
}

void AnnotationEditor::syncEditingAnnotationToArray() {
    if (TextAnnotation* stored = findById(a_.textAnnotations, a_.editingAnnotationId))
        stored->text = a_.editingTextContent;
}

void AnnotationEditor::setEditingContent(const std::string& content, std::size_t cursor) {
    a_.editingTextContent = content;
    a_.editingCursorIndex = cursor;
    syncEditingAnnotationToArray();
    host_.setNeedsDisplay();
}

void AnnotationEditor::insertAtCaret(const std::string& text) {
    const std::size_t caret = std::min(a_.editingCursorIndex.value_or(a_.editingTextContent.size()), a_.editingTextContent.size());
    std::string content = a_.editingTextContent;
    content.insert(caret, text);
    // A combining mark joins the character before it: the caret stays after the whole cluster.
    const QString q = toQ(content);
    const qsizetype after = utf16Offset(content, caret + text.size());
    const auto bounds = graphemeBoundaries(q);
    const qsizetype snapped = *std::lower_bound(bounds.begin(), bounds.end(), after);
    setEditingContent(content, byteOffset(q, snapped));
}

void AnnotationEditor::moveCursorVertically(bool up) {
    const std::string& content = a_.editingTextContent;
    const QString q = toQ(content);
    const auto bounds = graphemeBoundaries(q);
    const qsizetype caret = utf16Offset(content, a_.editingCursorIndex.value_or(content.size()));
    // Lines by characters: a start offset and a length each.
    std::vector<std::pair<std::size_t, std::size_t>> lines{{0, 0}};
    std::size_t offset = 0;
    for (std::size_t g = 0; g + 1 < bounds.size(); ++g) {
        if (bounds[g] < caret) offset = g + 1;
        if (q.mid(bounds[g], bounds[g + 1] - bounds[g]) == QStringLiteral("\n")) lines.push_back({g + 1, 0});
        else ++lines.back().second;
    }
    if (lines.size() < 2) return;
    std::size_t current = 0;
    while (current + 1 < lines.size() && lines[current].first + lines[current].second < offset) ++current;
    const std::size_t column = offset - lines[current].first;
    if ((up && current == 0) || (!up && current + 1 == lines.size())) return;
    const auto& target = lines[up ? current - 1 : current + 1];
    a_.editingCursorIndex = byteOffset(q, bounds[target.first + std::min(target.second, column)]);
    a_.cursorVisible = true;
    host_.setNeedsDisplay();
}

void AnnotationEditor::commitTextEditing() {
    if (!a_.isEditingText) return;
    a_.isEditingText = false;
    a_.editingCursorIndex.reset();
    stopCaretTimer();
    const std::string trimmed = toQ(a_.editingTextContent).trimmed().toStdString();
    const Uuid id = a_.editingAnnotationId;
    const AnnotationElement entry{Kind::text, id};
    const bool stored = findById(a_.textAnnotations, id) != nullptr;
    std::erase_if(a_.textAnnotations, [&](const TextAnnotation& t) { return t.id == id; });
    std::erase(a_.zOrder, entry);
    if (!trimmed.empty()) {
        TextAnnotation text;
        text.id = id;
        text.text = trimmed;
        text.position = clampTextPosition(a_.editingTextPosition, trimmed, a_.editingTextFontSize);
        text.fontSize = a_.editingTextFontSize;
        text.color = a_.editingTextColor;
        a_.textAnnotations.push_back(text);
        insertAtTopOfTypeLayer(entry);
        a_.redoSetAside.reset();
    } else if (stored) {
        // An emptied text is removed: the step taken at the start of the edit undoes that.
        a_.redoSetAside.reset();
    } else {
        popUndoSnapshot();
    }
    a_.selectedTextAnnotationId.reset();
    toolbar_.canUndo = a_.canUndo();
    syncSelectionFlags();
    host_.showHiddenCursor();
    host_.setCursor(AnnotationHost::Cursor::arrow);
    host_.setNeedsDisplay();
}

void AnnotationEditor::cancelTextEditing() {
    if (!a_.isEditingText) return;
    if (TextAnnotation* stored = findById(a_.textAnnotations, a_.editingAnnotationId)) stored->text = a_.originalEditingText;
    popUndoSnapshot();
    a_.isEditingText = false;
    a_.editingCursorIndex.reset();
    stopCaretTimer();
    a_.selectedTextAnnotationId.reset();
    syncSelectionFlags();
    host_.showHiddenCursor();
    host_.setCursor(AnnotationHost::Cursor::arrow);
    host_.setNeedsDisplay();
}

void AnnotationEditor::changeTextFontSize(const Uuid& id, int newSizeIndex) {
    const double size = Toolbar::textSizeForIndex(newSizeIndex);
    if (a_.isEditingText && a_.editingAnnotationId == id) {
        a_.editingTextFontSize = size;
    } else {
        TextAnnotation* text = findById(a_.textAnnotations, id);
        if (!text) return;
        pushPairedUndoSnapshot();
        findById(a_.textAnnotations, id)->fontSize = size;
    }
    host_.setNeedsDisplay();
}

void AnnotationEditor::insertTypedText(const std::string& text) {
    if (!a_.isEditingText) return;
    AnnotationKey key;
    key.characters = text;
    handleEditingKey(key);
}

// ---- Keys ----

bool AnnotationEditor::handleKeyDown(const AnnotationKey& key) {
    if (a_.isEditingText) return handleEditingKey(key);
    if (key.keyCode == AnnotationKey::deleteKey && deleteSelectedAnnotation()) return true;
    if (!key.command) {
        const double step = key.shift ? 10 : 1;
        double dx = 0, dy = 0;
        switch (key.keyCode) {
        case AnnotationKey::leftArrow: dx = -step; break;
        case AnnotationKey::rightArrow: dx = step; break;
        case AnnotationKey::downArrow: dy = -step; break;
        case AnnotationKey::upArrow: dy = step; break;
        default: break;
        }
        if ((dx != 0 || dy != 0) && nudgeSelectedElement(dx, dy)) {
            host_.setNeedsDisplay();
            return true;
        }
    }
    if (key.command && key.charactersIgnoringModifiers == "z") {
        if (key.shift && (!a_.redoStack.empty() || !a_.textRedoStack.empty())) {
            redo();
            return true;
        }
        if (!key.shift && (!a_.undoStack.empty() || !a_.textUndoStack.empty())) {
            undo();
            return true;
        }
    }
    return false;
}

bool AnnotationEditor::handleEditingKey(const AnnotationKey& key) {
    std::string& content = a_.editingTextContent;
    if (!a_.editingCursorIndex || *a_.editingCursorIndex > content.size()) a_.editingCursorIndex = content.size();
    const std::size_t caret = *a_.editingCursorIndex;
    const QString q = toQ(content);
    const auto bounds = graphemeBoundaries(q);
    const qsizetype at = utf16Offset(content, caret);
    // The neighbouring cluster boundaries of the caret.
    const auto next = std::upper_bound(bounds.begin(), bounds.end(), at);
    const qsizetype after = next == bounds.end() ? q.size() : *next;
    const auto previous = std::lower_bound(bounds.begin(), bounds.end(), at);
    const qsizetype before = previous == bounds.begin() ? 0 : *(previous - 1);

    switch (key.keyCode) {
    case AnnotationKey::leftArrow:
        if (caret == 0) return true;
        a_.editingCursorIndex = byteOffset(q, before);
        a_.cursorVisible = true;
        host_.setNeedsDisplay();
        return true;
    case AnnotationKey::rightArrow:
        if (caret >= content.size()) return true;
        a_.editingCursorIndex = byteOffset(q, after);
        a_.cursorVisible = true;
        host_.setNeedsDisplay();
        return true;
    case AnnotationKey::downArrow: moveCursorVertically(false); return true;
    case AnnotationKey::upArrow: moveCursorVertically(true); return true;
    case AnnotationKey::returnKey:
        if (key.shift) insertAtCaret("\n");
        else commitTextEditing();
        host_.setNeedsDisplay();
        return true;
    case AnnotationKey::deleteKey: {
        if (caret == 0) return true;
        const std::size_t from = byteOffset(q, before);
        setEditingContent(content.substr(0, from) + content.substr(caret), from);
        return true;
    }
    case AnnotationKey::forwardDeleteKey: {
        if (caret >= content.size()) return true;
        const std::size_t to = byteOffset(q, after);
        setEditingContent(content.substr(0, caret) + content.substr(to), caret);
        return true;
    }
    case AnnotationKey::escapeKey:
        cancelTextEditing();
        host_.setNeedsDisplay();
        return true;
    default: break;
    }
    if (key.command) {
        if (key.charactersIgnoringModifiers != "z") return false;
        if (key.shift && (!a_.redoStack.empty() || !a_.textRedoStack.empty())) redo();
        else if (!key.shift && (!a_.undoStack.empty() || !a_.textUndoStack.empty())) undo();
        else return false;
        return true;
    }
    // Function keys and, with Super held, control characters type nothing.
    if (key.function || key.control) return true;
    if (const std::string text = typeable(key.characters); !text.empty()) insertAtCaret(text);
    return true;
}

bool AnnotationEditor::nudgeSelectedElement(double dx, double dy) {
    if (a_.selectedTextAnnotationId) {
        if (TextAnnotation* text = findById(a_.textAnnotations, *a_.selectedTextAnnotationId)) {
            pushPairedUndoSnapshot();
            text = findById(a_.textAnnotations, *a_.selectedTextAnnotationId);
            text->position = clampTextPosition({text->position.x + dx, text->position.y + dy}, text->text, text->fontSize);
            return true;
        }
    }
    if (a_.selectedNumberAnnotationId) {
        if (NumberAnnotation* badge = findById(a_.numberAnnotations, *a_.selectedNumberAnnotationId)) {
            pushPairedUndoSnapshot();
            badge = findById(a_.numberAnnotations, *a_.selectedNumberAnnotationId);
            badge->position = clampPoint({badge->position.x + dx, badge->position.y + dy}, innerFrame());
            return true;
        }
    }
    if (const auto index = a_.selectedDrawingPathIndex()) {
        pushPairedUndoSnapshot();
        translatePath(*index, dx, dy);
        return true;
    }
    return false;
}

// ---- Right click ----

void AnnotationEditor::showAnnotationInToolbar(const AnnotationHit& hit) {
    DrawingManager& dm = toolbar_.drawingManager;
    switch (hit.kind) {
    case AnnotationHit::Kind::number:
        dm.currentColor = hit.number.color;
        toolbar_.currentTextFontSizeIndex = Toolbar::indexForTextSize(hit.number.size);
        break;
    case AnnotationHit::Kind::drawingPath:
        toolbar_.currentStrokeWidthIndex = Toolbar::indexForStrokeWidth(a_.drawingPaths[hit.index].strokeWidth);
        dm.currentColor = a_.drawingPaths[hit.index].color;
        break;
    case AnnotationHit::Kind::text:
        toolbar_.currentTextFontSizeIndex = Toolbar::indexForTextSize(hit.text.fontSize);
        dm.currentColor = hit.text.color;
        break;
    }
}

AnnotationEditor::RightClick AnnotationEditor::rightMouseDown(PointD point) {
    if (!toolbar_.isDrawToolActive() || !innerFrame().contains(point)) return {true, std::nullopt};
    cancelTextEditing();
    const auto hit = annotationUnderPoint(point);
    a_.selectedTextAnnotationId.reset();
    a_.selectedDrawingPathId.reset();
    a_.selectedNumberAnnotationId.reset();
    if (!hit) {
        restoreToolbarChoices();
        syncSelectionFlags();
        host_.setNeedsDisplay();
        return {false, std::nullopt};
    }
    AnnotationElement element;
    switch (hit->kind) {
    case AnnotationHit::Kind::number:
        a_.selectedNumberAnnotationId = hit->number.id;
        element = {Kind::number, hit->number.id};
        break;
    case AnnotationHit::Kind::drawingPath:
        a_.selectedDrawingPathId = a_.drawingPaths[hit->index].id;
        element = {Kind::drawingPath, a_.drawingPaths[hit->index].id};
        break;
    case AnnotationHit::Kind::text:
        a_.selectedTextAnnotationId = hit->text.id;
        element = {Kind::text, hit->text.id};
        break;
    }
    showAnnotationInToolbar(*hit);
    ContextMenu menu;
    const auto found = std::find(a_.zOrder.begin(), a_.zOrder.end(), element);
    if (found != a_.zOrder.end()) {
        const auto position = static_cast<std::size_t>(found - a_.zOrder.begin());
        menu.bringToFront = position + 1 < a_.zOrder.size();
        menu.sendToBack = position > 0;
    }
    syncSelectionFlags();
    host_.setNeedsDisplay();
    return {false, menu};
}

} // namespace orvessa
