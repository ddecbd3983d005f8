#pragma once
// The session's alerts as the desktop's warning message boxes, and our help page in its browser.
#include "state/AlertPresenter.h"

#include <QPointer>

#include <vector>

class QMessageBox;

namespace orvessa {

class MessageBoxPresenter final : public AlertPresenter {
public:
    MessageBoxPresenter() = default;
    // Closes the boxes still shown.
    ~MessageBoxPresenter() override;
    MessageBoxPresenter(const MessageBoxPresenter&) = delete;
    MessageBoxPresenter& operator=(const MessageBoxPresenter&) = delete;

    // Every text is shown as plain text, in a box with no parent window.
    int runModal(const AlertContent& alert) override;
    // Application-modal, without a nested event loop.
    void show(const AlertContent& alert) override;
    void openHelpPage(const std::string& section) override;

private:
    std::vector<QPointer<QMessageBox>> shown_;
};

} // namespace orvessa
