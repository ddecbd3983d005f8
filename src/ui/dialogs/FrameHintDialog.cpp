#include "FrameHintDialog.h"

#include "platform/foundation/DefaultsStore.h"
#include "services/Localization.h"

#include <QApplication>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>

namespace orvessa {

bool FrameHintDialog::needsToShow(DefaultsStore& store) { return !store.boolForKey(kShownKey); }

void FrameHintDialog::showIfNeeded(DefaultsStore& store) {
    if (!needsToShow(store)) return;
    store.setBool(kShownKey, true);
    auto* box = new QMessageBox(QMessageBox::Information, QApplication::applicationName(), QStringLiteral("Frame Controls"));
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->setObjectName(QStringLiteral("FrameHintDialog"));
    box->setInformativeText(QStringLiteral("Hold Alt while dragging a corner to resize width and height together\n\n"
                                           "Drag corners without Alt to move the frame around\n\n"
                                           "Drag edges to resize width or height independently"));
    box->setTextFormat(Qt::PlainText);
    for (QLabel* label : box->findChildren<QLabel*>()) label->setTextFormat(Qt::PlainText);
    box->addButton(QString::fromStdString(localizedString("got_it", "Got it!")), QMessageBox::AcceptRole);
    box->setModal(false);
    box->show();
}

} // namespace orvessa
