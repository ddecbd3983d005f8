#pragma once
// The modal alerts of the session and of the settings file, and the help page they point to. The application shows them
// with the desktop's message boxes (MessageBoxPresenter); tests answer them.
#include <string>
#include <vector>

namespace orvessa {

// A warning alert: a message, an explanation shown as plain text, and buttons from left to right
// in the order the system asks for them (the last one is the cancel button).
struct AlertContent {
    std::string messageText;
    std::string informativeText;
    std::vector<std::string> buttons;
    bool operator==(const AlertContent&) const = default;
};

class AlertPresenter {
public:
    virtual ~AlertPresenter() = default;
    // Runs the alert until the user answers: the index of the chosen button, or -1 when it was
    // closed without one. Main thread.
    virtual int runModal(const AlertContent& alert) = 0;
    // Shows an alert that only informs and returns at once; it stays until the user closes it.
    // Main thread.
    virtual void show(const AlertContent& alert) { runModal(alert); }
    // Opens our help page at a section ("virtual-camera"); failures are only logged.
    virtual void openHelpPage(const std::string& section) = 0;
};

} // namespace orvessa
