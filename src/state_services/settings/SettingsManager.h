#pragma once
// The settings service: writes the user's settings to a settings file and reads one back into the
// application state, the accent colours and the interface language. The caller (the settings
// window's panels, or a script through the instance socket) has chosen the path. Main thread only.
#include "SettingsFile.h"

#include <nlohmann/json_fwd.hpp>

#include <functional>
#include <optional>
#include <string>

namespace orvessa {

class AccentColorManager;
class AppState;
class NotificationManager;

// Empty fields take the application's own.
struct SettingsManagerServices {
    AccentColorManager* accentColors = nullptr;   // AccentColorManager::shared()
    NotificationManager* notifications = nullptr; // NotificationManager::shared()
    // Test seam: returning true fails an export's write after the data is on disk, before the
    // file is replaced.
    std::function<bool()> failBeforeRename;
};

class SettingsManager {
public:
    // Nothing when the export or import succeeded, else the description its alert shows.
    using Completion = std::function<void(const std::optional<std::string>& failure)>;
    // Who hears of a failure: the user, through the alert (the settings window), or only the
    // caller, through its completion (a script asking from the command line, which must not leave
    // a modal dialog on the desktop).
    enum class FailureReport { alert, callerOnly };

    static SettingsManager& shared();

    explicit SettingsManager(SettingsManagerServices services = {});
    SettingsManager(const SettingsManager&) = delete;
    SettingsManager& operator=(const SettingsManager&) = delete;

    // Writes the settings to `path`, replacing a file there as a whole (mode 0600), then queues the
    // toast "Settings exported successfully" or the alert "Export Failed". `done` runs as soon as
    // the file is written or has failed, before the toast or alert shows.
    void exportSettings(AppState& state, const std::string& path, Completion done = {},
                        FailureReport report = FailureReport::alert);
    // Reads `path`. A file that is no regular file, is above 4 MiB, cannot be read or is no JSON
    // object or array changes nothing and queues the alert "Import Failed"; otherwise the document
    // is applied on the main queue, and `done` runs after that.
    void importSettings(AppState& state, const std::string& path, Completion done = {},
                        FailureReport report = FailureReport::alert);

    // Applies every recognised key of a parsed document in one block, each only when its value has
    // the expected form; then saves, refreshes the frame overlay when it is shown, shows the toast
    // "Settings imported successfully" and re-registers the hotkeys.
    void applyImportedSettingsFromDictionary(const nlohmann::json& settings, AppState& state);
    // The record of the current in-memory settings.
    ExportableSettings createExportableSettings(const AppState& state) const;

    static constexpr std::size_t kMaxImportSize = 4 * 1024 * 1024;

private:
    AccentColorManager& accentColors() const;
    NotificationManager& notifications() const;
    // Queues the warning alert `titleKey` with `description` on the main queue.
    void showFailure(AppState& state, const char* titleKey, const char* titleDefault, const std::string& description);

    SettingsManagerServices services_;
};

} // namespace orvessa
