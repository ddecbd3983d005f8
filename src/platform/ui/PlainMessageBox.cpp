#include "PlainMessageBox.h"

#include <QLabel>
#include <QMessageBox>

namespace orvessa {

void usePlainText(QMessageBox& box) {
    box.setTextFormat(Qt::PlainText);
    for (QLabel* label : box.findChildren<QLabel*>()) label->setTextFormat(Qt::PlainText);
}

} // namespace orvessa
