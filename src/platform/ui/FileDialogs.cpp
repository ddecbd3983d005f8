#include "FileDialogs.h"

#include <QFileDialog>
#include <QFileInfo>
#include <QStandardPaths>

namespace orvessa {
namespace {

class QtFileDialogs final : public FileDialogs {
public:
    void saveJsonFile(const Request& request, Chosen chosen) override {
        QFileDialog* dialog = make(request);
        dialog->setAcceptMode(QFileDialog::AcceptSave);
        dialog->setFileMode(QFileDialog::AnyFile);
        dialog->setDefaultSuffix(QStringLiteral("json"));
        if (!request.fileName.isEmpty()) dialog->selectFile(request.fileName);
        start(dialog, std::move(chosen));
    }

    void openJsonFile(const Request& request, Chosen chosen) override {
        QFileDialog* dialog = make(request);
        dialog->setAcceptMode(QFileDialog::AcceptOpen);
        dialog->setFileMode(QFileDialog::ExistingFile);
        start(dialog, std::move(chosen));
    }

private:
    QFileDialog* make(const Request& request) const {
        const QString folder = lastFolder_.isEmpty()
                                   ? QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation)
                                   : lastFolder_;
        auto* dialog = new QFileDialog(request.parent, request.title, folder);
        dialog->setAttribute(Qt::WA_DeleteOnClose);
        dialog->setWindowModality(Qt::WindowModal);
        dialog->setNameFilter(QStringLiteral("JSON (*.json)"));
        return dialog;
    }

    void start(QFileDialog* dialog, Chosen chosen) {
        QObject::connect(dialog, &QFileDialog::fileSelected, dialog, [this, chosen = std::move(chosen)](const QString& path) {
            if (path.isEmpty()) return;
            lastFolder_ = QFileInfo(path).absolutePath();
            if (chosen) chosen(path);
        });
        dialog->open();
    }

    QString lastFolder_;
};

} // namespace

FileDialogs& FileDialogs::shared() {
    static QtFileDialogs dialogs;
    return dialogs;
}

} // namespace orvessa
