#pragma once
// The session harness with the settings service over its own accent colours, and what a test
// needs around an export or import: the settings as the file would hold them, the "UpdateHotkeys"
// posts, the export and import run to their end on the manual clock.
#include "state/SessionHarness.h"

#include "services/appearance/AccentColorManager.h"
#include "state_services/settings/SettingsManager.h"

#include <nlohmann/json.hpp>

#include <fstream>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace orvessa::test {

class SettingsHarness : public SessionHarness {
public:
    using Letters = std::map<std::string, std::string>;

    // A fresh state with the settings service and the accent colours over its store.
    AppState& start() {
        launch();
        accentColors = std::make_unique<AccentColorManager>(*store, center, [] {
            return SystemAppearance{Color::fromHex("#3D8A5F"), false};
        });
        settings = std::make_unique<SettingsManager>(SettingsManagerServices{accentColors.get(), nullptr, failBeforeRename});
        hotkeysObserver = center.addObserver("UpdateHotkeys", nullptr, [this](const Notification& notification) {
            if (const auto* letters = notification.value<Letters>("object")) postedHotkeys.push_back(*letters);
        });
        return *state;
    }

    // What a file exported now would hold, its list texts parsed, and the interface language.
    nlohmann::json snapshot() const {
        nlohmann::json settingsNow = settingsfile::toJson(settings->createExportableSettings(*state));
        for (auto& [key, value] : settingsNow.items())
            if (key.size() > 4 && key.compare(key.size() - 4, 4, "JSON") == 0) value = nlohmann::json::parse(value.get<std::string>());
        settingsNow["interfaceLanguage"] = std::string(rawValue(localization->currentLanguage()));
        return settingsNow;
    }

    // Runs an import or export and what it queued (not the 0.5 s save); its completion's answer.
    using Report = SettingsManager::FailureReport;
    std::optional<std::string> importFile(const std::filesystem::path& path, Report report = Report::alert) {
        return run([&](SettingsManager::Completion done) { settings->importSettings(*state, path.string(), std::move(done), report); });
    }
    std::optional<std::string> exportFile(const std::filesystem::path& path, Report report = Report::alert) {
        return run([&](SettingsManager::Completion done) { settings->exportSettings(*state, path.string(), std::move(done), report); });
    }

    std::string storeText() const { return readText(file()); }

    std::function<bool()> failBeforeRename;
    std::unique_ptr<AccentColorManager> accentColors;
    std::unique_ptr<SettingsManager> settings;
    std::vector<Letters> postedHotkeys;
    ObserverToken hotkeysObserver;
    // The toast as it was when the completion ran.
    std::string toastAtCompletion;

private:
    std::optional<std::string> run(const std::function<void(SettingsManager::Completion)>& start) {
        std::optional<std::optional<std::string>> answer;
        start([&](const std::optional<std::string>& failure) {
            answer = failure;
            toastAtCompletion = toast();
        });
        scheduler.runPending();
        if (!answer) return "(no answer)";
        return *answer;
    }
};

inline void writeText(const std::filesystem::path& path, const std::string& text) {
    std::ofstream(path, std::ios::binary) << text;
}

} // namespace orvessa::test
