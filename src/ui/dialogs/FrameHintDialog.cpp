#include "FrameHintDialog.h"

#include "OneTimeNotice.h"
#include "models/Localization.h"
#include "ui/components/ModernDialogManager.h"

namespace orvessa {
namespace {

ModernDialogManager& frameHintManager() {
    static ModernDialogManager manager;
    return manager;
}

} // namespace

bool FrameHintDialog::needsToShow(DefaultsStore& store) { return oneTimeNoticeNeedsToShow(store, kShownKey); }

void FrameHintDialog::showIfNeeded(DefaultsStore& store) {
    if (!needsToShow(store)) return;
    showOneTimeNotice(frameHintManager(), store,
                      {"FrameHintDialog",
                       kShownKey,
                       "arrow.up.left.and.arrow.down.right",
                       QStringLiteral("Frame Controls"),
                       {{"option", "#FF6B9D", QStringLiteral("Hold Alt while dragging a corner to resize width and height together")},
                        {"hand.point.up", "#FF9500", QStringLiteral("Drag corners without Alt to move the frame around")},
                        {"arrow.left.and.right", "#4CD964", QStringLiteral("Drag edges to resize width or height independently")}},
                       {},
                       QString::fromStdString(localizedString("got_it", "Got it!"))});
}

ModernDialogWindow* FrameHintDialog::window() { return frameHintManager().window(); }

} // namespace orvessa
