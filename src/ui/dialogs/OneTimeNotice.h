#pragma once
// The one-time hints' common form: a dialog card 370 wide with a symbol and a title, either a few
// feature rows or one message, and one button. Each shows at most once per store: its flag is set
// as it opens, and again when its window closes, whichever way it closes.
#include <QString>

#include <functional>
#include <string>
#include <string_view>
#include <vector>

class QWidget;

namespace orvessa {

class DefaultsStore;
class ModernDialogManager;

struct OneTimeNotice {
    struct Row {
        std::string symbol;
        std::string_view color; // "#FF9500"
        QString text;
    };

    const char* name;     // the window's object name ("FrameHintDialog", a hint)
    const char* shownKey; // the flag ("FrameHintShown")
    std::string icon;
    QString title;
    std::vector<Row> rows; // when empty, `message` instead
    QString message;
    QString button;
};

// Whether the notice of `shownKey` was not shown yet.
bool oneTimeNoticeNeedsToShow(DefaultsStore& store, const char* shownKey);
// What the card of `notice` holds: its rows or message, and its button, which calls `onDismiss`.
QWidget* makeOneTimeNoticeView(const OneTimeNotice& notice, std::function<void()> onDismiss);
// Stores the flag, then opens the card through `manager` (or brings its open window forward) with
// a delegate that stores the flag again when the window closes. The button closes it.
void showOneTimeNotice(ModernDialogManager& manager, DefaultsStore& store, const OneTimeNotice& notice);

} // namespace orvessa
