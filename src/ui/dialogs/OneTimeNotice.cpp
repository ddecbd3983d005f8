#include "OneTimeNotice.h"

#include "platform/foundation/DefaultsStore.h"

#include <QApplication>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>

namespace orvessa {

bool oneTimeNoticeNeedsToShow(DefaultsStore& store, const char* shownKey) { return !store.boolForKey(shownKey); }

void showOneTimeNotice(DefaultsStore& store, const char* shownKey, const char* name, const std::string& title,
                       const std::string& lines, const std::string& button) {
    if (!oneTimeNoticeNeedsToShow(store, shownKey)) return;
    store.setBool(shownKey, true);
    auto* box = new QMessageBox(QMessageBox::Information, QApplication::applicationName(), QString::fromStdString(title));
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->setObjectName(QString::fromLatin1(name));
    box->setInformativeText(QString::fromStdString(lines));
    box->setTextFormat(Qt::PlainText);
    for (QLabel* label : box->findChildren<QLabel*>()) label->setTextFormat(Qt::PlainText);
    box->addButton(QString::fromStdString(button), QMessageBox::AcceptRole);
    box->setModal(false);
    box->show();
}

} // namespace orvessa
