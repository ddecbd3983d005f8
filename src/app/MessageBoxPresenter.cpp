#include "MessageBoxPresenter.h"

#include "platform/ui/PlainMessageBox.h"
#include "services/permissions/HelpPage.h"

#include <QApplication>
#include <QGridLayout>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QString>

#include <algorithm>
#include <vector>

namespace orvessa {
namespace {

constexpr int kMinimumWidth = 420;

// The texts in plain text and the buttons in their order; the buttons as added.
std::vector<QPushButton*> fill(QMessageBox& box, const AlertContent& alert) {
    box.setIcon(QMessageBox::Warning);
    box.setWindowTitle(QApplication::applicationName());
    box.setText(QString::fromStdString(alert.messageText));
    box.setInformativeText(QString::fromStdString(alert.informativeText));
    usePlainText(box);
    // The message stands out as a title, and long explanations (paths) wrap at a readable width.
    if (auto* message = box.findChild<QLabel*>(QStringLiteral("qt_msgbox_label"))) {
        QFont bold = message->font();
        bold.setBold(true);
        message->setFont(bold);
    }
    if (auto* grid = qobject_cast<QGridLayout*>(box.layout()))
        grid->addItem(new QSpacerItem(kMinimumWidth, 0, QSizePolicy::Minimum, QSizePolicy::Expanding), grid->rowCount(), 0, 1,
                      grid->columnCount());
    std::vector<QPushButton*> buttons;
    for (std::size_t i = 0; i < alert.buttons.size(); ++i) {
        const bool last = i + 1 == alert.buttons.size();
        // The last button cancels (Escape); the first is the default, as on the system's alerts.
        buttons.push_back(box.addButton(QString::fromStdString(alert.buttons[i]),
                                        last ? QMessageBox::RejectRole : QMessageBox::AcceptRole));
    }
    if (!buttons.empty()) {
        box.setDefaultButton(buttons.front());
        box.setEscapeButton(buttons.back());
    }
    return buttons;
}

} // namespace

MessageBoxPresenter::~MessageBoxPresenter() {
    for (auto& box : shown_) delete box.data();
}

int MessageBoxPresenter::runModal(const AlertContent& alert) {
    QMessageBox box;
    const std::vector<QPushButton*> buttons = fill(box, alert);
    box.exec();
    for (std::size_t i = 0; i < buttons.size(); ++i)
        if (box.clickedButton() == buttons[i]) return static_cast<int>(i);
    return -1;
}

void MessageBoxPresenter::show(const AlertContent& alert) {
    shown_.erase(std::remove(shown_.begin(), shown_.end(), nullptr), shown_.end());
    auto* box = new QMessageBox;
    fill(*box, alert);
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->setWindowModality(Qt::ApplicationModal);
    shown_.emplace_back(box);
    box->show();
}

void MessageBoxPresenter::openHelpPage(const std::string& section) { orvessa::openHelpPage(section); }

} // namespace orvessa
