#pragma once
// The one-time hints' common form: a plain, non-modal notice with a title, the hint's lines and a
// "Got it!" button, shown at most once per store (its flag is set before it shows).
#include <string>

namespace orvessa {

class DefaultsStore;

// Whether the notice of `shownKey` was not shown yet.
bool oneTimeNoticeNeedsToShow(DefaultsStore& store, const char* shownKey);
// Sets `shownKey` and shows the notice (its object name `name`) without waiting for it, unless it
// was shown before. `lines` are shown as plain text, one paragraph each.
void showOneTimeNotice(DefaultsStore& store, const char* shownKey, const char* name, const std::string& title,
                       const std::string& lines, const std::string& button);

} // namespace orvessa
