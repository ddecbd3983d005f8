#include "ToolboxHintDialog.h"

#include "OneTimeNotice.h"

namespace orvessa {

bool ToolboxHintDialog::needsToShow(DefaultsStore& store) { return oneTimeNoticeNeedsToShow(store, kShownKey); }

void ToolboxHintDialog::showIfNeeded(DefaultsStore& store) {
    showOneTimeNotice(store, kShownKey, "ToolboxHintDialog", "Drawing Tips",
                      "With the Hand tool, select any shape or text to drag, nudge with arrow keys, change "
                      "color/stroke/font from the toolbar, or press Backspace to delete\n\n"
                      "Hold Shift while drawing shapes to lock aspect ratio\n\n"
                      "Use Ctrl+Z to undo and Ctrl+Shift+Z to redo your drawings",
                      "Got it!");
}

} // namespace orvessa
