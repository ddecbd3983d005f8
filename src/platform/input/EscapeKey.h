#pragma once
// Escape for a window that acts as a menu without taking the keyboard focus (the popup): while an
// EscapeKey lives, Escape pressed anywhere, with no modifier but the locks, comes to us and not to
// the focused window, as it would to an open menu. A press that `passOn` gives back (a dialog of
// ours that Escape should close has the focus) reaches the focused window as if nothing had taken
// it. A passive key grab on the root window over Qt's X connection; main thread. Inert off X11,
// or where another program holds Escape already.
#include <functional>
#include <memory>

namespace orvessa {

class EscapeKey {
public:
    EscapeKey(std::function<void()> pressed, std::function<bool()> passOn);
    ~EscapeKey();
    EscapeKey(const EscapeKey&) = delete;
    EscapeKey& operator=(const EscapeKey&) = delete;

    // Whether Escape is ours now.
    bool isGrabbed() const;

private:
    class Grab;
    std::unique_ptr<Grab> grab_;
};

} // namespace orvessa
