#include "ToolboxHintDialog.h"

#include "OneTimeNotice.h"
#include "models/Localization.h"
#include "ui/components/ModernDialogManager.h"

namespace orvessa {
namespace {

ModernDialogManager& toolboxHintManager() {
    static ModernDialogManager manager;
    return manager;
}

} // namespace

bool ToolboxHintDialog::needsToShow(DefaultsStore& store) { return oneTimeNoticeNeedsToShow(store, kShownKey); }

void ToolboxHintDialog::showIfNeeded(DefaultsStore& store) {
    if (!needsToShow(store)) return;
    showOneTimeNotice(toolboxHintManager(), store,
                      {"ToolboxHintDialog",
                       kShownKey,
                       "lightbulb",
                       QStringLiteral("Drawing Tips"),
                       {{"hand.tap.fill", "#FF9500",
                         QStringLiteral("With the Hand tool, select any shape or text to drag, nudge with arrow keys, change "
                                        "color/stroke/font from the toolbar, or press Backspace to delete")},
                        {"shift", "#4CD964", QStringLiteral("Hold Shift while drawing shapes to lock aspect ratio")},
                        {"arrow.uturn.backward", "#007AFF",
                         QStringLiteral("Use Ctrl+Z to undo and Ctrl+Shift+Z to redo your drawings")}},
                       {},
                       QString::fromStdString(localizedString("got_it", "Got it!"))});
}

ModernDialogWindow* ToolboxHintDialog::window() { return toolboxHintManager().window(); }

} // namespace orvessa
