#pragma once
// An application state over a private defaults file, a fake display list, the manual clock and its
// own localisation, permission service and appearance (the desktop's colour scheme and the
// permission probe are stand-ins: tests must not depend on this machine's desktop).
#include "models/Localization.h"
#include "platform/foundation/DefaultsStore.h"
#include "platform/foundation/ManualScheduler.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/system/PermissionProbe.h"
#include "services/appearance/Theme.h"
#include "services/permissions/PermissionManager.h"
#include "state/AppState.h"
#include "support/TempDir.h"

#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <sstream>
#include <string>

namespace orvessa::test {

// A title rule of the stand-in chat application.
inline CustomExcludeRule excludeRule(const std::string& pattern, bool enabled = true) {
    return CustomExcludeRule{Uuid::random(), "org.example.Chat", pattern, false, enabled};
}

inline const AspectRatio& preset(const std::string& id) { return *AspectRatio::preset(id); }

// Display 1 (the main display, 1440 x 900) and display 3 (1920 x 1080) to its right.
inline DisplaySnapshot twoDisplays() {
    Display main{1, "LEFT", RectR(0, 0, 1440, 900), RectG(0, 0, 1440, 900), {1440, 900}};
    Display right{3, "RIGHT", RectR(1440, 0, 1920, 1080), RectG(1440, 0, 1920, 1080), {1920, 1080}};
    return {{main, right}, 1, 1.0};
}

// One display whose outputs have no mode (size 0 x 0).
inline DisplaySnapshot modelessDisplay() {
    Display display{1, "LEFT", RectR(0, 0, 1440, 900), RectG(0, 0, 1440, 900), {0, 0}};
    return {{display}, 1, 1.0};
}

inline std::string readText(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// Counts the file writes of a store (the seam runs once per write, before the rename).
struct WriteCounter {
    explicit WriteCounter(DefaultsStore& store) : store_(store) {
        store.setFailBeforeRename([this] {
            ++writes;
            return false;
        });
    }
    ~WriteCounter() { store_.setFailBeforeRename({}); }
    WriteCounter(const WriteCounter&) = delete;
    WriteCounter& operator=(const WriteCounter&) = delete;

    int writes = 0;

private:
    DefaultsStore& store_;
};

// The desktop's colour scheme as a test sets it.
class FakeColorScheme final : public ColorSchemeSource {
public:
    std::optional<bool> prefersDark() const override { return dark; }
    void set(std::optional<bool> value) {
        dark = value;
        if (changed) changed();
    }
    std::optional<bool> dark;
};

// Both permissions as a test sets them.
class FakePermissionProbe final : public PermissionProbe {
public:
    explicit FakePermissionProbe(std::shared_ptr<std::pair<bool, bool>> granted) : granted_(std::move(granted)) {}
    bool accessibilityGranted() override { return granted_->first; }
    bool screenCaptureGranted() override { return granted_->second; }

private:
    std::shared_ptr<std::pair<bool, bool>> granted_;
};

class AppStateHarness {
public:
    explicit AppStateHarness(DisplaySnapshot displays = twoDisplays()) : displays(std::move(displays)) {}

    std::filesystem::path file() const { return dir / "orvessa" / "defaults.json"; }

    // Puts the fixture (a file below tests/state/fixtures) in place, or nothing for a fresh store, and
    // builds the state over it.
    AppState& launch(const std::string& fixture = {}) {
        prepare(fixture);
        state = make(*store, displays, center);
        return *state;
    }

    // The next start: the store read again from its file, new services over it, a new state.
    AppState& relaunch() { return launch(); }

    // What a start needs before the state is made: the fixture in place, the store read from its
    // file and the services over it.
    void prepare(const std::string& fixture = {}) {
        if (!fixture.empty()) {
            std::filesystem::create_directories(file().parent_path());
            std::filesystem::copy_file(std::filesystem::path(ORVESSA_STATE_FIXTURES) / fixture, file(),
                                       std::filesystem::copy_options::overwrite_existing);
        }
        state.reset();
        permissions.reset();
        localization.reset();
        store = std::make_unique<DefaultsStore>(file());
        localization = std::make_unique<LocalizationManager>(*store, center, &LocalizationManager::bundledTable,
                                                             std::vector<std::string>{"en"});
        permissions = std::make_unique<PermissionManager>(std::make_unique<FakePermissionProbe>(granted), *store, center,
                                                          PermissionManager::Presenter{});
    }

    // The services every state of the harness is built with.
    AppStateServices startupServices() {
        AppStateServices services;
        services.localization = localization.get();
        services.permissions = permissions.get();
        services.theme = &theme;
        return services;
    }

    ManualScheduler scheduler; // first in, last out: the state's timers cancel on it
    TempDir dir;
    NotificationCenter center;
    FakeDisplayList displays;
    std::unique_ptr<DefaultsStore> store;
    FakeColorScheme* colorScheme = new FakeColorScheme; // owned by the theme
    Theme theme{std::unique_ptr<ColorSchemeSource>(colorScheme), false};
    // Accessibility and screen capture as the probe answers them.
    std::shared_ptr<std::pair<bool, bool>> granted = std::make_shared<std::pair<bool, bool>>(true, true);
    std::unique_ptr<LocalizationManager> localization;
    std::unique_ptr<PermissionManager> permissions;
    // Makes each state; session tests make one with their doubles.
    std::function<std::unique_ptr<AppState>(DefaultsStore&, DisplayList&, NotificationCenter&)> make =
        [this](DefaultsStore& store, DisplayList& displays, NotificationCenter& center) {
            return std::make_unique<AppState>(store, displays, center, startupServices());
        };
    std::unique_ptr<AppState> state;
};

} // namespace orvessa::test
