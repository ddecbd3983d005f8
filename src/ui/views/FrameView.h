#pragma once
// The drawing surface of the frame: the content of the frame overlay window, as large as the whole
// display. It dims everything outside the frame and draws inside it, cut off at its edges, the
// annotations while a tool is selected, the presenter pointers, the keystrokes and the countdown;
// it decides which presses the frame takes, sets the frame's and the tools' cursors, and owns the
// annotations with their history. The frame overlay builds one each time it builds its window. Its
// models keep display-local points (y up); painting converts them to the widget's coordinates.
// Main thread.
#include "models/AspectRatio.h"
#include "models/Color.h"
#include "models/FrameAnnotations.h"
#include "models/FrameEdges.h"
#include "models/ToolbarTypes.h"
#include "platform/display/DisplayList.h"
#include "platform/foundation/Clock.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/Published.h"
#include "services/annotations/AnnotationEditor.h"
#include "services/toolbar/Toolbar.h"
#include "ui/views/FrameGesture.h"
#include "ui/views/FramePainting.h"
#include "ui/views/FrameViewParts.h"

#include <QCursor>
#include <QImage>
#include <QPointer>
#include <QRegion>
#include <QWidget>

#include <array>
#include <functional>
#include <initializer_list>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace orvessa {

class AppState;
class Toolbar;

class FrameView final : public QWidget {
public:
    using Edge = FrameEdge;
    using DrawingState = FrameAnnotations::DrawingState;

    static constexpr const char* frameInteractivityChanged = "FrameInteractivityChanged";
    static constexpr const char* toolbarActionTriggered = "ToolbarActionTriggered";

    // `displayBounds` is (0, 0, W, H) in points of the display's mode. The frame rectangle of the
    // state becomes `customFrameRect` pulled inside the display (none stays none). Without
    // `toolbarWindow` the view makes one for `toolbar` (a new toolbar when none is given) through
    // `parts`, which also makes the pointers; `parts` outlives the view.
    FrameView(Color frameColor, RectL displayBounds, AspectRatio targetAspectRatio, Color overlayColor, AppState& appState,
              DisplayID displayID, std::optional<RectL> customFrameRect, FrameToolbarWindow* toolbarWindow,
              std::shared_ptr<Toolbar> toolbar, FrameViewParts& parts, QWidget* parent = nullptr);
    ~FrameView() override;
    // Ends what the view takes part in, before its window goes: its observation of the toolbar's
    // actions and the callbacks it handed out. Also done when it is destroyed.
    void tearDown();

    // The frame: the state's rectangle when placed, else the ratio's default on the display.
    RectL calculateFrameRect() const;
    // The state's frame rectangle (none: not placed yet).
    std::optional<RectL> customFrameRect() const;
    void setCustomFrameRect(std::optional<RectL> rect);
    // Whether a press at `point` belongs to the frame (else it goes to the window below).
    bool hitTest(PointD point) const;
    // The part of the view that takes the mouse now, in its own coordinates: the frame inside its
    // drawing inset while a tool is selected or a gesture runs, else nothing.
    QRegion inputRegion() const;

    // Redraws the view and, once per burst of requests, hands the frame and the undo and redo
    // availability to the toolbar (on the main queue, never from the painting itself).
    void setNeedsDisplay();

    // The cursor of a frame edge or corner (the arrow for none); with the frame locked, the lock.
    void updateCursorForEdge(Edge edge, bool dragging);
    // The drawing tools' dot in the drawing colour and stroke width, and the badge tool's next
    // number; each rebuilt only when what it shows changed.
    QCursor drawingDotCursor(bool highlight);
    QCursor numberCursor();
    void invalidateFreehandCursorCache() { cachedFreehandCursor.reset(); }
    void invalidateNumberCursorCache() { cachedNumberCursor.reset(); }
    // Shared by every frame view, made on first use.
    static const QCursor& lockCursor();
    static const QCursor& editCursor();

    // The pointers, each made on first use and kept for the view's life.
    SpotlightPointer& spotlightPointer();
    LaserPointer& laserPointer();
    ZoomPointer& zoomPointer();
    MouseClickPointer& mouseClickPointer() { return *mouseClickPointer_; }
    KeystrokeOverlay* keystrokeOverlay() { return keystrokeOverlay_.get(); }

    FrameAnnotations& annotations() { return annotations_; }
    const FrameAnnotations& annotations() const { return annotations_; }
    DrawingState getDrawingState() const { return annotations_.getDrawingState(); }
    // Installs the state, its points placed for this view's frame.
    void setDrawingState(DrawingState state);
    // Discards every annotation and its history (cannot be undone).
    void clearAllDrawing();
    // Forgets the placed frame, so that it takes the ratio's default, and discards the paths.
    void resetFramePosition();
    // Closes the toolbox and the pointer size menus, stops the magnifier and discards every
    // annotation.
    void closeAllToolbarMenus();
    // What a toolbar button or hotkey asks of the view (FrameViewToolbarActions.cpp).
    void handleToolbarAction(const ToolbarAction& action);
    // The spotlight's radii and the laser's sizes of the size menus' five entries.
    static constexpr std::array<double, 5> spotlightRadii{50, 100, 150, 200, 250};
    static constexpr std::array<double, 5> laserSizes{5, 10, 15, 20, 25};

    // The annotation tools (FrameViewAnnotations.cpp): what the mouse, the keys and the toolbar do
    // to the annotations goes through the editor, in display-local points.
    AnnotationEditor& annotationEditor() const;
    void commitTextEditing();
    void cancelTextEditing();
    // Keys reach the annotations while the monitor is installed: a filter on the overlay window,
    // which then takes the keyboard.
    void setupKeyboardMonitor();
    void removeKeyboardMonitor();
    // Installed exactly while a drawing tool is active: after the toolbox opens or closes, and for
    // a view built while drawing is on (the overlay rebuilt for a display change).
    void updateKeyboardMonitor();
    bool isKeyboardMonitorInstalled() const { return keyEventMonitor_ != nullptr; }
    // A right press: selects the annotation under it and opens the context menu at the pointer.
    void rightMouseDown(QMouseEvent* event);
    void contextMenuBringToFront();
    void contextMenuSendToBack();
    void contextMenuDelete();
    // The toolbar's actions on the annotations: a tool chosen, the toolbox opened or closed (the
    // key monitor follows), undo, redo and clear. False for the others.
    bool handleAnnotationAction(const ToolbarAction& action);

    // Presses, drags and releases of this view and those the border window passes on unchanged.
    void mouseDown(QMouseEvent* event);
    void mouseDragged(QMouseEvent* event);
    void mouseUp(QMouseEvent* event);

    // Without a compositing manager the windows show what they paint and nothing else: the view
    // then skips the dimming, shows its pixels opaque or not at all (showOpaque) with the spotlight
    // as its ring alone, and reports the rectangles it shows after every paint. Null: blended
    // painting (and no picture handler).
    void setUnblendedShapeHandler(std::function<void(const std::vector<QRect>&)> handler);
    bool isUnblended() const { return static_cast<bool>(unblendedShapeHandler_); }
    // Unblended, hands `handler` the frame as it is meant to look over what lies beneath it (as
    // painted for a compositing manager) whenever it changes: a picture that holds all the frame
    // shows, valid during the call, and its top-left corner in the view's pixels.
    void setUnblendedPictureHandler(std::function<void(const QImage& picture, QPoint at)> handler);

    // Paints the view (the dimming only when `dimming`), all but the dimming clipped to the frame;
    // not `blended`: for a window that shows each pixel as it is, where the spotlight shows its ring
    // alone.
    void paint(QPainter& painter, bool dimming, bool blended = true);

    const RectL& displayBounds() const { return displayBounds_; }
    const AspectRatio& targetAspectRatio() const { return targetAspectRatio_; }
    DisplayID displayID() const { return displayID_; }
    AppState& appState() const { return appState_; }
    const std::shared_ptr<Toolbar>& toolbar() const { return toolbar_; }
    FrameToolbarWindow* toolbarWindow() const { return toolbarWindow_; }

    // The frame's move and resize (its state: isDragging, isResizing, resizeEdge, ...).
    FrameGesture& frameGesture() { return *frameGesture_; }
    const FrameGesture& frameGesture() const { return *frameGesture_; }

    // Hover (FrameViewMouse.cpp): the pointer at `point` with Alt as given, from the overlay's own
    // motion, the border's over the bands or the pointer tracker; and the pointer off the display.
    void mouseMoved(PointD point, bool optionPressed);
    void mouseExited();
    // Alt changed while the pointer is at `point`.
    void flagsChanged(bool optionPressed, PointD point);
    // Posts "FrameInteractivityChanged": whether the frame's windows take the mouse at `point`.
    void updateInteractivity(PointD point);
    // The border's view, which shows the frame's cursors over the bands as the view does elsewhere.
    void setBorderView(QWidget* border);

    // The fields hover keeps (see FrameEdges.h for the bands).
    Color frameColor;
    Color overlayColor;
    PointD lastMousePoint;
    bool isHoveringBorder = false;
    Edge hoveredEdge = Edge::none;
    bool isOptionKeyPressed = false;
    bool isCursorHidden = false;
    // Shows the pointer again if the presenter pointers hid it; hides it for them (once).
    void showHiddenCursor();
    void hideCursor();
    // Whether `point` lies on the toolbar's window beside `frame`.
    bool isOverToolbar(PointD point, const RectL& frame) const;
    bool hoveredEditIcon = false;
    std::optional<Clock::time_point> lastDisplayUpdateTime;

    // Annotation input, the tool branches of the dispatch (FrameViewAnnotationInput.cpp): the
    // front-most annotation under a point, the press of a tool or the hand, the drags of a text, a
    // badge, a path and a stroke, the end of such a drag and the commit of a drawn path.
    struct AnnotationHit {
        enum class Kind { text, number, drawingPath };
        Kind kind = Kind::drawingPath;
        std::optional<TextAnnotation> text;
        std::optional<NumberAnnotation> number;
        std::size_t drawingPathIndex = 0;
    };
    std::optional<AnnotationHit> annotationUnderPoint(PointD point) const;
    void toolPress(PointD point, QMouseEvent* event);
    void textDrag(PointD point);
    void badgeDrag(PointD point);
    void pathDrag(PointD point);
    void drawingUpdate(PointD point);
    void endOfDrag(PointD point);
    void commitDrawing(PointD point);

    std::optional<QCursor> cachedFreehandCursor;
    Color cachedFreehandCursorColor;
    double cachedFreehandCursorSize = 0;
    bool cachedFreehandCursorIsHighlight = false;
    std::optional<QCursor> cachedNumberCursor;
    Color cachedNumberCursorColor;
    int cachedNumberCursorNumber = 0;

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    class GestureHost;
    // The cursor on this view and on the border's.
    void applyCursor(const QCursor& cursor);
    QCursor toolHoverCursor(PointD point);
    PointD toModel(QPointF widgetPoint) const;

    std::function<void()> redrawCallback();
    // The annotations placed for `frame`, and redrawn, when they are placed for another.
    void placeAnnotationsInFrame(const RectL& frame);
    void togglePointer(Toolbar::SizeMenuType menu, Published<bool>& active, std::initializer_list<Published<bool>*> others);
    void drawAnnotations(QPainter& painter);
    void drawDrawingPath(QPainter& painter, std::size_t index);
    void drawCurrentDrawingPath(QPainter& painter, const AnnotationPath& path, const DrawMode& mode);
    // `stored`: the path is a stored one, whose stroke outline is kept between paints.
    void strokePath(QPainter& painter, const AnnotationPath& path, const DrawMode& mode, const Color& color, double width,
                    const std::shared_ptr<const AnnotationPath>* stored = nullptr);
    void drawArrowhead(QPainter& painter, const AnnotationPath& path, const Color& color, double width);
    void drawNumberAnnotation(QPainter& painter, const NumberAnnotation& badge);
    void drawTextAnnotation(QPainter& painter, const TextAnnotation& text);
    void drawEditingTextOverlay(QPainter& painter);
    void drawEditIcon(QPainter& painter, const RectL& rect, bool hovered);
    void drawSelectionOutline(QPainter& painter, const RectL& box, double dx, double dy, const Color& color);
    void drawTextLines(QPainter& painter, const TextMeasurement& measurement, const std::vector<RectL>& rects,
                       const TextAttributes& attributes);

    RectL displayBounds_;
    AspectRatio targetAspectRatio_;
    AppState& appState_;
    DisplayID displayID_;
    FrameViewParts& parts_;
    std::shared_ptr<Toolbar> toolbar_;
    FrameToolbarWindow* toolbarWindow_ = nullptr;
    std::unique_ptr<FrameToolbarWindow> ownToolbarWindow_;
    std::unique_ptr<SpotlightPointer> spotlightPointer_;
    std::unique_ptr<LaserPointer> laserPointer_;
    std::unique_ptr<ZoomPointer> zoomPointer_;
    std::unique_ptr<MouseClickPointer> mouseClickPointer_;
    std::unique_ptr<KeystrokeOverlay> keystrokeOverlay_;
    FrameAnnotations annotations_;
    std::unique_ptr<GestureHost> gestureHost_;
    std::unique_ptr<FrameGesture> frameGesture_;
    QPointer<QWidget> borderView_;
    ObserverToken toolbarActionObserver_;
    Cancellable frameRectWatch_;
    bool toolbarUpdateQueued_ = false;
    std::function<void(const std::vector<QRect>&)> unblendedShapeHandler_;
    std::function<void(const QImage&, QPoint)> unblendedPictureHandler_;
    QImage unblendedPicture_; // painted anew for the handler where the screen shows something else
    void handOnUnblendedPicture();
    // Unblended, a redraw is painted soon after it is asked for, and only what it changed is shown
    // anew (`unblendedShown_` holds what is asked to be shown as painted).
    UnblendedCanvas unblended_;
    bool unblendedRenderQueued_ = false;
    QRegion unblendedShown_;
    void renderUnblendedSoon();
    // Paints the canvas again; what changed, in the view's coordinates.
    QRegion renderUnblended();
    // The frame as last painted unblended, and the count of shapes handed on while it moved: the
    // exact one follows once the frame rested `kExactShapeDelay`.
    static constexpr int kMovingShapeBandRows = 4;
    static constexpr double kExactShapeDelay = 0.15;
    std::optional<RectL> unblendedFrame_;
    int unblendedRest_ = 0;
    StrokeOutlines strokeOutlines_;
    // The stored annotations between the stroke in progress and the edited text, each run painted
    // once into an image and shown from it until anything it shows changes (a stroke or a typed
    // text then redraws only itself). A run whose elements all moved by the same whole number of
    // pixels (the frame dragged) is shown from its image moved along.
    struct AnnotationLayer {
        std::string signature; // all but where the elements stand
        std::vector<std::shared_ptr<const AnnotationPath>> paths; // as painted, held so that their addresses name only them
        std::vector<PointD> positions; // of the texts and badges, as painted
        QRectF extent; // what the elements may cover, in the view's coordinates
        QImage image;
    };
    std::vector<AnnotationLayer> annotationLayers_;
    void drawAnnotationRun(QPainter& painter, const std::vector<FrameAnnotations::DrawStep>& run, std::size_t layer);
    void drawLayer(QPainter& painter, const AnnotationLayer& layer, QPointF offset);
    bool canvasBlank_ = false; // nothing painted yet into a transparent image
    void drawStoredElement(QPainter& painter, const FrameAnnotations::DrawStep& step);
    // All that painting a stored element may cover, in the view's coordinates (generously).
    QRectF storedElementExtent(const FrameAnnotations::DrawStep& step) const;
    class EditorHost;
    class KeyFilter;
    std::shared_ptr<EditorHost> editorHost_; // defined with the editor's wiring
    mutable std::unique_ptr<AnnotationEditor> editor_; // made on first use
    KeyFilter* keyEventMonitor_ = nullptr; // owned by the view (a child)
    // Whether the view still exists, for the callbacks it hands out.
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

} // namespace orvessa
