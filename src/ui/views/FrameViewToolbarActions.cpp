// What the toolbar's buttons and the hotkeys ask of the frame view: tools, colours and sizes, the
// toolbox with its one-time hint, undo, redo and clear, the presenter pointers with their size menus,
// the countdown, pausing, and the bar's side; and the two operations that reset the view's tools or
// its frame.
#include "FrameView.h"

#include "platform/foundation/DefaultsStore.h"
#include "services/capture/PartialScreenCaptureController.h"
#include "services/pointers/PointerMath.h"
#include "services/toolbar/Toolbar.h"
#include "services/toolbar/ToolbarLayout.h"
#include "services/toolbar/ToolbarTimer.h"
#include "state/AppState.h"
#include "ui/dialogs/HintDialog.h"

namespace orvessa {
namespace {

// The menus send 0 to 4; any other index changes nothing.
bool isSizeIndex(int index) { return index >= 0 && index < 5; }

template <class List>
auto* findById(List& list, const std::optional<Uuid>& id) {
    using Item = typename List::value_type;
    Item* found = nullptr;
    if (id)
        for (Item& item : list)
            if (item.id == *id) found = &item;
    return found;
}

} // namespace

void FrameViewParts::showToolboxHintIfNeeded(DefaultsStore& store) { store.setBool(HintDialog::kToolboxShownKey, true); }

void FrameView::handleToolbarAction(const ToolbarAction& action) {
    using Kind = ToolbarAction::Kind;
    using Menu = Toolbar::SizeMenuType;
    Toolbar& toolbar = *toolbar_;
    DrawingManager& drawing = toolbar.drawingManager;
    FrameAnnotations& a = annotations_;
    const bool hand = toolbar.currentDrawMode() == DrawMode::hand();
    const int index = action.sizeIndex();

    switch (action.kind()) {
    case Kind::toggleToolbox:
        // The first press shows the drawing tips instead; the next one opens the toolbox.
        if (!toolbar.isExpanded() && !appState_.defaults().boolForKey(HintDialog::kToolboxShownKey)) {
            parts_.showToolboxHintIfNeeded(appState_.defaults());
            return;
        }
        handleAnnotationAction(action);
        break;
    case Kind::selectTool:
    case Kind::undo:
    case Kind::redo:
    case Kind::clear: handleAnnotationAction(action); break;
    case Kind::selectColor: {
        const Color color = action.swatchColor();
        appState_.drawingColor = color;
        drawing.currentColor = color;
        appState_.saveSettings();
        drawing.isColorMode = false;
        invalidateFreehandCursorCache();
        invalidateNumberCursorCache();
        AnnotationEditor& editor = annotationEditor();
        // Each recoloured annotation is its own undo step.
        if (hand)
            if (const auto path = a.selectedDrawingPathIndex()) {
                editor.pushPairedUndoSnapshot();
                a.drawingPaths[*path].color = color;
            }
        if (hand)
            if (TextAnnotation* text = findById(a.textAnnotations, a.selectedTextAnnotationId)) {
                editor.pushPairedUndoSnapshot();
                text->color = color;
            }
        if (a.isEditingText) {
            editor.pushPairedUndoSnapshot();
            a.editingTextColor = color;
        }
        if (hand)
            if (NumberAnnotation* badge = findById(a.numberAnnotations, a.selectedNumberAnnotationId)) {
                editor.pushPairedUndoSnapshot();
                badge->color = color;
            }
        break;
    }
    case Kind::selectSpotlightSize:
        if (!isSizeIndex(index)) return;
        spotlightPointer().setSpotlightRadius(spotlightRadii[std::size_t(index)]);
        toolbar.currentSpotlightSizeIndex = index;
        break;
    case Kind::selectLaserSize:
        if (!isSizeIndex(index)) return;
        laserPointer().setLaserSize(laserSizes[std::size_t(index)]);
        toolbar.currentLaserSizeIndex = index;
        break;
    case Kind::selectZoomSize:
        if (!isSizeIndex(index)) return;
        zoomPointer().setZoomLevel(zoomLevelForIndex(index));
        toolbar.currentZoomSizeIndex = index;
        break;
    case Kind::selectStrokeWidth:
        if (!isSizeIndex(index)) return;
        toolbar.currentStrokeWidthIndex = index;
        appState_.strokeWidth = index;
        appState_.saveSettings();
        invalidateFreehandCursorCache();
        if (hand)
            if (const auto path = a.selectedDrawingPathIndex()) {
                annotationEditor().pushPairedUndoSnapshot();
                a.drawingPaths[*path].strokeWidth = Toolbar::strokeWidthForIndex(index);
            }
        toolbar.isStrokeWidthMenuExpanded = false;
        break;
    case Kind::selectTextSize:
        if (!isSizeIndex(index)) return;
        toolbar.currentTextFontSizeIndex = index;
        appState_.textFontSize = index;
        appState_.saveSettings();
        if (a.selectedTextAnnotationId) annotationEditor().changeTextFontSize(*a.selectedTextAnnotationId, index);
        if (NumberAnnotation* badge = findById(a.numberAnnotations, a.selectedNumberAnnotationId)) {
            annotationEditor().pushPairedUndoSnapshot();
            badge->size = Toolbar::textSizeForIndex(index);
        }
        toolbar.isTextSizeMenuExpanded = false;
        break;
    case Kind::colorPicker: toolbar.toggleColorMode([] {}); break;
    case Kind::toggleSpotlight:
        togglePointer(Menu::spotlight, appState_.isSpotlightActive, {&appState_.isLaserPointerActive});
        break;
    case Kind::toggleLaserPointer:
        togglePointer(Menu::laser, appState_.isLaserPointerActive, {&appState_.isSpotlightActive});
        break;
    case Kind::toggleZoomPointer:
        togglePointer(Menu::zoom, appState_.isZoomPointerActive, {&appState_.isSpotlightActive, &appState_.isLaserPointerActive});
        break;
    case Kind::toggleStrokeWidthMenu: toolbar.toggleSizeMenu(Menu::strokeWidth, redrawCallback()); break;
    case Kind::toggleTextSizeMenu: toolbar.toggleSizeMenu(Menu::textSize, redrawCallback()); break;
    case Kind::toggleTimer:
        if (appState_.toolbarTimer) {
            if (appState_.isCountdownTimerActive.get()) appState_.toolbarTimer->stopTimer();
            else appState_.toolbarTimer->showTimerIntervalDialog();
        }
        break;
    case Kind::togglePausePlay:
        if (!appState_.isMirroring.get()) return;
        appState_.isMirroringPaused = !appState_.isMirroringPaused.get();
        if (appState_.captureController) appState_.captureController->togglePause();
        break;
    case Kind::rotatePosition:
        appState_.toolbarPosition = next(appState_.toolbarPosition.get());
        appState_.saveSettings();
        appState_.notificationCenter().post(FrameGesture::framePositionChanged);
        break;
    }
    setNeedsDisplay();
}

// A pointer goes on with its size menu, switching `others` off and hiding the cursor, and off with
// it, showing the cursor again; the menu's state decides which.
void FrameView::togglePointer(Toolbar::SizeMenuType menu, Published<bool>& active, std::initializer_list<Published<bool>*> others) {
    const bool zoom = menu == Toolbar::SizeMenuType::zoom;
    if (toolbar_->isSizeMenuExpanded(menu)) {
        toolbar_->toggleSizeMenu(menu, redrawCallback());
        active = false;
        if (zoom) zoomPointer().stopScreenshotCapture();
        showHiddenCursor();
        return;
    }
    active = true;
    for (Published<bool>* other : others) *other = false;
    if (zoom) zoomPointer().startScreenshotCapture();
    hideCursor();
    toolbar_->toggleSizeMenu(menu, redrawCallback());
}

bool FrameView::isOverToolbar(PointD point, const RectL& frame) const {
    if (!appState_.showToolbar.get()) return false;
    const auto window = toolbarWindowFrame(toolbar_->calculateButtonRects(frame, displayBounds_));
    return window && window->contains(point);
}

void FrameView::closeAllToolbarMenus() {
    if (toolbar_->isExpanded()) {
        toolbar_->toggleExpansion(redrawCallback());
        toolbar_->drawingManager.currentDrawMode.reset();
    }
    using Menu = Toolbar::SizeMenuType;
    for (Menu menu : {Menu::spotlight, Menu::laser, Menu::zoom})
        if (toolbar_->isSizeMenuExpanded(menu)) toolbar_->toggleSizeMenu(menu, redrawCallback());
    zoomPointer().stopScreenshotCapture();
    clearAllDrawing();
    showHiddenCursor();
    setNeedsDisplay();
}

void FrameView::resetFramePosition() {
    setCustomFrameRect(std::nullopt);
    annotations_.removeDrawingPaths();
    setNeedsDisplay();
}

} // namespace orvessa
