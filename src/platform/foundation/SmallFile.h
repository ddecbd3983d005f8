#pragma once
// Reading a small file whose name comes from outside (a desktop entry, an icon path, a settings
// file to import) without ever opening what is not a file: the name is looked at without opening
// it, and only a regular file is opened (the very one looked at) and read, up to its limit. A FIFO
// or a device behind the name is never opened.
#include <cstddef>
#include <string>

namespace orvessa {

struct SmallFile {
    enum class Status {
        read,       // `bytes` holds the whole file
        cannotOpen, // missing, a dangling or looping symlink, no access
        notRegular, // a folder, FIFO, socket or device
        tooLarge,   // a regular file above the limit (also one that grew while it was read)
        readFailed,
    };
    Status status = Status::cannotOpen;
    std::string bytes;
    // The system's error number when the status is cannotOpen or readFailed.
    int error = 0;

    // `name` relative to the open folder `directoryFd` (AT_FDCWD: the working folder, or an
    // absolute path). A symlink is followed; a loop counts as cannotOpen.
    static SmallFile read(int directoryFd, const char* name, std::size_t limit);
    static SmallFile read(const std::string& path, std::size_t limit);
};

} // namespace orvessa
