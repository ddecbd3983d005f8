#pragma once
// An application state over a private defaults file, a fake display list and the manual clock.
#include "app/AppState.h"
#include "platform/foundation/DefaultsStore.h"
#include "platform/foundation/ManualScheduler.h"
#include "platform/foundation/NotificationCenter.h"
#include "support/TempDir.h"

#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <sstream>
#include <string>

namespace orvessa::test {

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

class AppStateHarness {
public:
    explicit AppStateHarness(DisplaySnapshot displays = twoDisplays()) : displays(std::move(displays)) {}

    std::filesystem::path file() const { return dir / "orvessa" / "defaults.json"; }

    // Puts the fixture (a file below tests/app/fixtures) in place, or nothing for a fresh store, and
    // builds the state over it.
    AppState& launch(const std::string& fixture = {}) {
        if (!fixture.empty()) {
            std::filesystem::create_directories(file().parent_path());
            std::filesystem::copy_file(std::filesystem::path(ORVESSA_APP_FIXTURES) / fixture, file(),
                                       std::filesystem::copy_options::overwrite_existing);
        }
        return relaunch();
    }

    // The next start: the store read again from its file, a new state.
    AppState& relaunch() {
        state.reset();
        store = std::make_unique<DefaultsStore>(file());
        state = make(*store, displays, center);
        return *state;
    }

    ManualScheduler scheduler; // first in, last out: the state's timers cancel on it
    TempDir dir;
    NotificationCenter center;
    FakeDisplayList displays;
    std::unique_ptr<DefaultsStore> store;
    // Makes each state; session tests make one with their doubles.
    std::function<std::unique_ptr<AppState>(DefaultsStore&, DisplayList&, NotificationCenter&)> make =
        [](DefaultsStore& store, DisplayList& displays, NotificationCenter& center) {
            return std::make_unique<AppState>(store, displays, center);
        };
    std::unique_ptr<AppState> state;
};

} // namespace orvessa::test
