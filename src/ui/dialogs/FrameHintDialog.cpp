#include "FrameHintDialog.h"

#include "OneTimeNotice.h"
#include "models/Localization.h"

namespace orvessa {

bool FrameHintDialog::needsToShow(DefaultsStore& store) { return oneTimeNoticeNeedsToShow(store, kShownKey); }

void FrameHintDialog::showIfNeeded(DefaultsStore& store) {
    showOneTimeNotice(store, kShownKey, "FrameHintDialog", "Frame Controls",
                      "Hold Alt while dragging a corner to resize width and height together\n\n"
                      "Drag corners without Alt to move the frame around\n\n"
                      "Drag edges to resize width or height independently",
                      localizedString("got_it", "Got it!"));
}

} // namespace orvessa
