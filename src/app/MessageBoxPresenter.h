#pragma once
// The session's alerts as the desktop's warning message boxes, and our help page in its browser.
#include "AlertPresenter.h"

namespace orvessa {

class MessageBoxPresenter final : public AlertPresenter {
public:
    // Every text is shown as plain text, in a box with no parent window.
    int runModal(const AlertContent& alert) override;
    void openHelpPage(const std::string& section) override;
};

} // namespace orvessa
