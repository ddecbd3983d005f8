// The frame view's side of the annotation tools: the editor and what it asks of the view, the key
// monitor on the overlay window (typed text, input methods, the selection's keys), and the right
// click's context menu.
#include "FrameView.h"

#include "models/Localization.h"
#include "platform/input/LiveKeymap.h"
#include "services/toolbar/Toolbar.h"
#include "state/AppState.h"

#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QMenu>
#include <QCursor>
#include <QMouseEvent>

namespace orvessa {

class FrameView::EditorHost final : public AnnotationHost {
public:
    explicit EditorHost(FrameView& view) : view_(view) {}

    RectL frameRect() const override { return view_.calculateFrameRect(); }
    Color drawingColor() const override { return view_.appState_.drawingColor.get(); }
    int strokeWidthIndex() const override { return view_.appState_.strokeWidth.get(); }
    int textFontSizeIndex() const override { return view_.appState_.textFontSize.get(); }
    CaptureFPS captureFPS() const override { return view_.appState_.captureFPS.get(); }
    void setNeedsDisplay() override { view_.setNeedsDisplay(); }
    void setCursor(Cursor cursor) override {
        switch (cursor) {
        case Cursor::arrow: view_.setCursor(Qt::ArrowCursor); break;
        case Cursor::crosshair: view_.setCursor(Qt::CrossCursor); break;
        case Cursor::closedHand: view_.setCursor(Qt::ClosedHandCursor); break;
        case Cursor::drawingDot: view_.setCursor(view_.drawingDotCursor(false)); break;
        case Cursor::highlightDot: view_.setCursor(view_.drawingDotCursor(true)); break;
        case Cursor::number: view_.setCursor(view_.numberCursor()); break;
        }
    }
    void showHiddenCursor() override { view_.showHiddenCursor(); }
    void activate() override { view_.window()->activateWindow(); }
    void updateInteractivity(PointD point) override { view_.updateInteractivity(point); }
    void invalidateNumberCursorCache() override { view_.invalidateNumberCursorCache(); }

private:
    FrameView& view_;
};

namespace {

// The keyboard's virtual codes of the keys the annotations handle.
int annotationKeyCode(int qtKey) {
    switch (qtKey) {
    case Qt::Key_Return: return AnnotationKey::returnKey;
    case Qt::Key_Backspace: return AnnotationKey::deleteKey;
    case Qt::Key_Escape: return AnnotationKey::escapeKey;
    case Qt::Key_Delete: return AnnotationKey::forwardDeleteKey;
    case Qt::Key_Left: return AnnotationKey::leftArrow;
    case Qt::Key_Right: return AnnotationKey::rightArrow;
    case Qt::Key_Down: return AnnotationKey::downArrow;
    case Qt::Key_Up: return AnnotationKey::upArrow;
    default: return -1;
    }
}

AnnotationKey annotationKey(const QKeyEvent& event, const LiveKeymap& keymap) {
    AnnotationKey key;
    key.keyCode = annotationKeyCode(event.key());
    key.characters = event.text().toStdString();
    const Qt::KeyboardModifiers modifiers = event.modifiers();
    key.shift = modifiers.testFlag(Qt::ShiftModifier);
    key.command = modifiers.testFlag(Qt::ControlModifier);
    key.control = modifiers.testFlag(Qt::MetaModifier);
    key.function = event.key() >= 0x01000000 && event.text().isEmpty();
    // Ctrl+Z undoes on every layout: on a Russian one with the key at Z's place.
    if (const std::optional<char> letter = keymap.shortcutLetter(event)) key.charactersIgnoringModifiers = std::string(1, *letter);
    return key;
}

} // namespace

// Takes the overlay window's keys while installed; keys of our other windows never pass here. The
// keymap is read at each install.
class FrameView::KeyFilter final : public QObject {
public:
    KeyFilter(FrameView& view) : QObject(&view), view_(view) {}

protected:
    bool eventFilter(QObject*, QEvent* event) override {
        switch (event->type()) {
        case QEvent::KeyPress:
            return view_.annotationEditor().handleKeyDown(annotationKey(*static_cast<QKeyEvent*>(event), keymap_));
        case QEvent::InputMethod: {
            auto* input = static_cast<QInputMethodEvent*>(event);
            // The preedit text is not shown; what the input method commits is typed text.
            if (!input->commitString().isEmpty()) view_.annotationEditor().insertTypedText(input->commitString().toStdString());
            event->accept();
            return true;
        }
        default: return false;
        }
    }

private:
    FrameView& view_;
    const LiveKeymap keymap_;
};

AnnotationEditor& FrameView::annotationEditor() const {
    if (!editor_) {
        auto* self = const_cast<FrameView*>(this);
        self->editorHost_ = std::make_shared<EditorHost>(*self);
        editor_ = std::make_unique<AnnotationEditor>(self->annotations_, *toolbar_, QtTextMeasurer::shared(), *editorHost_);
    }
    return *editor_;
}

void FrameView::commitTextEditing() { annotationEditor().commitTextEditing(); }

void FrameView::cancelTextEditing() { annotationEditor().cancelTextEditing(); }

void FrameView::setupKeyboardMonitor() {
    removeKeyboardMonitor();
    keyEventMonitor_ = new KeyFilter(*this);
    QWidget* overlay = window();
    overlay->installEventFilter(keyEventMonitor_);
    // Typed text may come from an input method (dead keys, compose) while a text is edited.
    overlay->setAttribute(Qt::WA_InputMethodEnabled, true);
    overlay->activateWindow();
}

void FrameView::removeKeyboardMonitor() {
    if (keyEventMonitor_) {
        window()->removeEventFilter(keyEventMonitor_);
        window()->setAttribute(Qt::WA_InputMethodEnabled, false);
        delete keyEventMonitor_;
        keyEventMonitor_ = nullptr;
    }
    annotationEditor().stopCaretTimer();
}

void FrameView::updateKeyboardMonitor() {
    if (toolbar_->isDrawToolActive()) setupKeyboardMonitor();
    else removeKeyboardMonitor();
}

void FrameView::rightMouseDown(QMouseEvent* event) {
    const PointD point = fromWidget(event->position(), displayBounds_.height);
    const AnnotationEditor::RightClick click = annotationEditor().rightMouseDown(point);
    if (click.passOn) {
        event->ignore();
        return;
    }
    event->accept();
    if (!click.menu) return;
    QMenu menu(this);
    auto item = [&](const char* key, const char* english) {
        return menu.addAction(QString::fromStdString(localizedString(key, english)));
    };
    QAction* bring = item("bring_to_front", "Bring to Front");
    bring->setEnabled(click.menu->bringToFront);
    QAction* send = item("send_to_back", "Send to Back");
    send->setEnabled(click.menu->sendToBack);
    menu.addSeparator();
    QAction* remove = item("delete", "Delete");
    QAction* chosen = menu.exec(event->globalPosition().toPoint());
    // The choice acts on the selection as it is once the menu has closed.
    if (chosen == bring) contextMenuBringToFront();
    else if (chosen == send) contextMenuSendToBack();
    else if (chosen == remove) contextMenuDelete();
}

void FrameView::contextMenuBringToFront() { annotationEditor().bringSelectedAnnotationToFront(); }

void FrameView::contextMenuSendToBack() { annotationEditor().sendSelectedAnnotationToBack(); }

void FrameView::contextMenuDelete() { annotationEditor().deleteSelectedAnnotation(); }

bool FrameView::handleAnnotationAction(const ToolbarAction& action) {
    AnnotationEditor& editor = annotationEditor();
    DrawingManager& drawing = toolbar_->drawingManager;
    switch (action.kind()) {
    case ToolbarAction::Kind::undo: editor.undo(); return true;
    case ToolbarAction::Kind::redo: editor.redo(); return true;
    case ToolbarAction::Kind::clear: editor.clearAnnotations(); return true;
    case ToolbarAction::Kind::selectTool: {
        const DrawMode mode = action.drawMode();
        editor.commitTextEditing();
        if (toolbar_->currentDrawMode() == DrawMode::hand() && mode != DrawMode::hand()) editor.clearHandToolSelection();
        drawing.currentDrawMode = mode;
        if (mode != DrawMode::hand()) {
            drawing.lastDrawMode = mode;
            appState_.lastDrawModeIndex = mode.index();
            appState_.saveSettings();
        }
        return true;
    }
    case ToolbarAction::Kind::toggleToolbox: {
        if (toolbar_->isExpanded()) editor.commitTextEditing();
        std::weak_ptr<bool> alive = alive_;
        toolbar_->toggleExpansion([this, alive] {
            if (auto living = alive.lock(); !living || !*living) return;
            FrameAnnotations& a = annotations_;
            const bool closed = !toolbar_->isExpanded();
            if (closed) {
                annotationEditor().clearHandToolSelection();
                a.isDrawing = a.isDraggingText = a.isDraggingNumber = a.isAutoHandActive = false;
                a.currentDrawingPath.reset();
                a.shapeStartPoint.reset();
                const auto last = toolbar_->drawingManager.lastDrawMode;
                appState_.lastDrawModeIndex = last ? last->index() : std::nullopt;
                appState_.saveSettings();
            }
            updateKeyboardMonitor();
            setNeedsDisplay();
            updateInteractivity(fromWidget(mapFromGlobal(QCursor::pos()), displayBounds_.height));
            if (closed) setCursor(Qt::ArrowCursor);
        });
        return true;
    }
    default: return false;
    }
}

} // namespace orvessa
