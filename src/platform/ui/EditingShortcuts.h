#pragma once
// The editing keys of text fields (copy, paste, cut, select all, undo) in our own windows, with
// Command (Ctrl here) and no other modifier: one application event filter, for the windows that
// ask for it while they are the active window. The letter of a key is the one the live keymap
// gives it for shortcuts (LiveKeymap::shortcutLetter), so that the keys work on layouts of other
// scripts too. Every other key goes on to the widget as usual.
#include "platform/foundation/Cancellable.h"

class QKeyEvent;
class QWidget;

namespace orvessa {

class LiveKeymap;

class EditingShortcuts {
public:
    // The handling in `window` until the handle is dropped (or the window is destroyed).
    static Cancellable install(QWidget* window);
    // The same for the window's whole life.
    static void keep(QWidget* window);

    // What the filter does with a key press in `window`, its letter told by `keymap`: true when it
    // performed an edit on the focused text field (the event is then swallowed).
    static bool handle(QWidget* window, const QKeyEvent& event, const LiveKeymap& keymap);
};

} // namespace orvessa
