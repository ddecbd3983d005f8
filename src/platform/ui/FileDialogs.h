#pragma once
// The dialogs that ask the user for a settings file: where to save one, and which one to open.
// Each is window-modal over its parent, the desktop's own dialog where the platform theme offers
// one, starts in the folder of the last file chosen in this run (else the Documents folder) and
// reports the chosen path once; a cancelled dialog reports nothing. Main thread.
#include <QString>

#include <functional>

class QWidget;

namespace orvessa {

class FileDialogs {
public:
    struct Request {
        QWidget* parent = nullptr;
        QString title;
        QString fileName; // the suggested name (saving only)
    };
    using Chosen = std::function<void(const QString& path)>;

    // Qt's file dialogs.
    static FileDialogs& shared();

    virtual ~FileDialogs() = default;
    // A JSON file to write: ".json" is added to a name without a suffix, and an existing file is
    // replaced only after the user confirms it.
    virtual void saveJsonFile(const Request& request, Chosen chosen) = 0;
    // One existing JSON file ("*.json") to read.
    virtual void openJsonFile(const Request& request, Chosen chosen) = 0;
};

} // namespace orvessa
