#pragma once
// Message boxes show their texts as plain text: they often carry names, paths or messages from
// outside. Main thread.
class QMessageBox;

namespace orvessa {

// Shows the box's texts as plain text. After the texts are set: QMessageBox::setTextFormat reaches
// only the main text, the informative one keeps guessing at markup (and links), so each label is
// told.
void usePlainText(QMessageBox& box);

} // namespace orvessa
