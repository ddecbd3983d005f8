#include "NoAppsSelectedDialog.h"

#include "models/Localization.h"

#include <QMessageBox>

namespace orvessa {

void NoAppsSelectedDialog::showIfNeeded(DefaultsStore& store) {
    if (store.boolForKey(kShownKey)) return;
    store.setBool(kShownKey, true);
    auto* box = new QMessageBox(QMessageBox::Information,
                                QString::fromStdString(localizedString("no_apps_to_blur_title", "No Apps Selected")),
                                QString::fromStdString(localizedString(
                                    "no_apps_to_blur_message",
                                    "No apps selected for blurring. You can add apps in General Settings.")),
                                QMessageBox::NoButton);
    box->setTextFormat(Qt::PlainText);
    box->addButton(QString::fromStdString(localizedString("got_it", "Got it!")), QMessageBox::AcceptRole);
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->open();
}

} // namespace orvessa
