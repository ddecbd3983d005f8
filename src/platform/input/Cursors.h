#pragma once
// The pointer hidden over every application, as the presenter pointers and text editing want it:
// hide() and show() nest through one count, so only the first hide and the matching last show reach
// the X server (XFixes on the root window, over Qt's connection), and a show without a hide is
// dropped. The X server ends our hides when our connection closes, so a crash never leaves the
// pointer hidden. The cursor shapes themselves are Qt's (standard shapes, pixmap cursors) on the
// window under the pointer. Main thread.
namespace orvessa {

class Cursors {
public:
    // Where the hides and shows go; each answers whether the server took the request.
    class Backend {
    public:
        virtual ~Backend() = default;
        virtual bool hideCursor() = 0;
        virtual bool showCursor() = 0;
    };

    static void hide();
    static void show();
    static bool isHidden();

    // XFixes 4 over Qt's connection; requests are checked, a refused one is logged. Does nothing off
    // X11 or without XFixes 4.
    static Backend& x11Backend();
    // A replacement backend (nullptr: the X11 one), with the count back at 0. Not for production code.
    static void setBackendForTesting(Backend* backend);
};

} // namespace orvessa
