#include "HintDialog.h"

#include "OneTimeNotice.h"
#include "models/Localization.h"
#include "ui/components/ModernDialogManager.h"

namespace orvessa {
namespace {

// Each hint keeps its own manager, so both can be open at once.
ModernDialogManager& hintManager(Hint hint) {
    static ModernDialogManager frame;
    static ModernDialogManager toolbox;
    return hint == Hint::frame ? frame : toolbox;
}

OneTimeNotice hintNotice(Hint hint) {
    const QString gotIt = QString::fromStdString(localizedString("got_it", "Got it!"));
    if (hint == Hint::frame)
        return {"FrameHintDialog",
                HintDialog::kFrameShownKey,
                "arrow.up.left.and.arrow.down.right",
                QStringLiteral("Frame Controls"),
                {{"option", "#FF6B9D", QStringLiteral("Hold Alt while dragging a corner to resize width and height together")},
                 {"hand.point.up", "#FF9500", QStringLiteral("Drag corners without Alt to move the frame around")},
                 {"arrow.left.and.right", "#4CD964", QStringLiteral("Drag edges to resize width or height independently")}},
                {},
                gotIt};
    return {"ToolboxHintDialog",
            HintDialog::kToolboxShownKey,
            "lightbulb",
            QStringLiteral("Drawing Tips"),
            {{"hand.tap.fill", "#FF9500",
              QStringLiteral("With the Hand tool, select any shape or text to drag, nudge with arrow keys, change "
                             "color/stroke/font from the toolbar, or press Backspace to delete")},
             {"shift", "#4CD964", QStringLiteral("Hold Shift while drawing shapes to lock aspect ratio")},
             {"arrow.uturn.backward", "#007AFF", QStringLiteral("Use Ctrl+Z to undo and Ctrl+Shift+Z to redo your drawings")}},
            {},
            gotIt};
}

const char* shownKey(Hint hint) { return hint == Hint::frame ? HintDialog::kFrameShownKey : HintDialog::kToolboxShownKey; }

} // namespace

bool HintDialog::needsToShow(Hint hint, DefaultsStore& store) { return oneTimeNoticeNeedsToShow(store, shownKey(hint)); }

void HintDialog::showIfNeeded(Hint hint, DefaultsStore& store) {
    if (!needsToShow(hint, store)) return;
    showOneTimeNotice(hintManager(hint), store, hintNotice(hint));
}

ModernDialogWindow* HintDialog::window(Hint hint) { return hintManager(hint).window(); }

} // namespace orvessa
