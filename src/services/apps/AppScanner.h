#pragma once
// The installed applications as lists offer them: `AppInfo` records from a scan of the XDG
// application folders, and the lookup of one application by its id (its desktop-file id, which
// stands where other systems have a bundle identifier). Icons travel as names; the interface
// turns them into pictures on its own thread.
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace orvessa {

class ApplicationScanner;

struct AppInfo {
    std::string id;               // identity in lists: the bundle identifier
    std::string bundleIdentifier; // the desktop-file id, compared exactly
    std::string displayName;      // the entry's unlocalised Name
    std::string iconName;         // its Icon: a theme name or an absolute file

    // Equal by bundle identifier alone.
    bool operator==(const AppInfo& other) const { return bundleIdentifier == other.bundleIdentifier; }
};

// A scan's applications and whether the scan read every folder that exists: only a complete,
// non-empty list may tell that an application is gone.
struct AvailableApps {
    std::vector<AppInfo> apps;
    bool complete = false;

    bool operator==(const AvailableApps&) const = default;
};

class AppScanner {
public:
    static AppScanner& shared();
    explicit AppScanner(ApplicationScanner& scanner);

    // Every offered application, in scan order (the user's copy of an id first); the scan's index
    // becomes the one lookups read. Any thread; blocks on the disk.
    AvailableApps scanAvailableApps() const;

    // One application by id: from `cache`, else from `availableApps` (then cached), else from the
    // latest scan's index, entries hidden from lists included (then cached). Nothing found caches
    // nothing, so a later call asks again. Never reads the disk; main thread (the cache is the
    // caller's).
    std::optional<AppInfo> getAppInfo(const std::string& bundleIdentifier, std::map<std::string, AppInfo>& cache,
                                      const std::vector<AppInfo>& availableApps) const;
    // The index's answer alone.
    std::optional<AppInfo> installedApp(const std::string& bundleIdentifier) const;

private:
    ApplicationScanner& scanner_;
};

// The order of every application list shown: stable, ascending by display name compared as the
// Unicode scalar values of its composed (NFC) form; no locale, no case folding.
void sortByDisplayName(std::vector<AppInfo>& apps);

} // namespace orvessa
