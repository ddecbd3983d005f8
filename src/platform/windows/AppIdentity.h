#pragma once
// The one resolver from an X11 window to its application: the desktop-file id (the "bundle
// identifier" of other applications), the owner's process id and whether the window is our own.
#include <sys/types.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

struct xcb_connection_t;

namespace orvessa {

class ApplicationScanner;
class DesktopIndex;
class XAtoms;

// The properties of a window that name its application.
struct WindowHints {
    std::optional<std::string> gtkApplicationID;      // _GTK_APPLICATION_ID
    std::optional<std::string> kdeDesktopFile;        // _KDE_NET_WM_DESKTOP_FILE
    std::optional<std::pair<std::string, std::string>> wmClass; // WM_CLASS (instance, class)
};

struct ApplicationOfWindow {
    std::string id;        // empty: the window belongs to no application
    pid_t pid = 0;         // 0: unknown (never our own)
    bool isOwn = false;
    std::string ownerName; // the desktop entry's Name, else the WM_CLASS class; "Orvessa" for ours
};

class AppIdentity {
public:
    static constexpr const char* ownApplicationID = "com.tevandel.Orvessa";
    static constexpr const char* ownApplicationName = "Orvessa";

    // Over the latest index of `scanner`, read at each resolution: an application installed
    // during the run resolves once a scan has seen it.
    explicit AppIdentity(ApplicationScanner& scanner);
    // The resolver over the shared scanner of the XDG application folders.
    static AppIdentity& shared();

    // Steps 1 to 4 of the resolution, on hints already read.
    std::string applicationID(const WindowHints& hints) const;
    std::string ownerName(const std::string& id, const WindowHints& hints) const;

    // Reads each window's hints and owner process on `c` (one round trip for all) and resolves them.
    std::vector<ApplicationOfWindow> resolve(xcb_connection_t* c, XAtoms& atoms,
                                             const std::vector<std::uint32_t>& windows) const;

    // Our own top-level windows: a window of our process counts as ours only when this confirms it.
    // Without a check every window of our process is ours. Any thread.
    static void setOwnWindowCheck(std::function<bool(std::uint32_t window)> check);

private:
    static std::string applicationID(const DesktopIndex& index, const WindowHints& hints);
    static std::string ownerName(const DesktopIndex& index, const std::string& id, const WindowHints& hints);

    ApplicationScanner& scanner_;
};

} // namespace orvessa
