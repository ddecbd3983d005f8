#include "MessageBoxPresenter.h"

#include "services/HelpPage.h"

#include <QApplication>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QString>

#include <vector>

namespace orvessa {

int MessageBoxPresenter::runModal(const AlertContent& alert) {
    QMessageBox box(QMessageBox::Warning, QApplication::applicationName(), QString::fromStdString(alert.messageText));
    box.setInformativeText(QString::fromStdString(alert.informativeText));
    // The box's own setting leaves the informative text's label guessing; each label is told.
    box.setTextFormat(Qt::PlainText);
    for (QLabel* label : box.findChildren<QLabel*>()) label->setTextFormat(Qt::PlainText);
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
    box.exec();
    for (std::size_t i = 0; i < buttons.size(); ++i)
        if (box.clickedButton() == buttons[i]) return static_cast<int>(i);
    return -1;
}

void MessageBoxPresenter::openHelpPage(const std::string& section) { orvessa::openHelpPage(section); }

} // namespace orvessa
