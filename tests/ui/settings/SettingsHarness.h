#pragma once
// The settings window over the settings harness: its own update manager, file dialogs that record
// what they are asked and answer when the test says, the harness's alerts and camera manager, and
// the shared localisation (the texts are looked up there).
#include "state_services/settings/SettingsHarness.h"

#include "platform/ui/FileDialogs.h"
#include "services/updates/AutoUpdateManager.h"
#include "support/QtApplication.h"
#include "ui/settings/SettingsServices.h"

#include <QCoreApplication>

#include <vector>

namespace orvessa::test {

class RecordingFileDialogs final : public FileDialogs {
public:
    struct Asked {
        bool save = false;
        Request request;
        Chosen chosen;
    };
    void saveJsonFile(const Request& request, Chosen chosen) override { asked.push_back({true, request, std::move(chosen)}); }
    void openJsonFile(const Request& request, Chosen chosen) override { asked.push_back({false, request, std::move(chosen)}); }

    std::vector<Asked> asked;
};

class SettingsWindowHarness : public SettingsHarness {
public:
    SettingsWindowHarness() {
        qtApplication();
        start();
    }
    ~SettingsWindowHarness() {
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        LocalizationManager::shared().setCurrentLanguage(SupportedLanguage::english);
    }

    SettingsServices services() {
        return SettingsServices{theme, *accentColors, LocalizationManager::shared(), camera, updates, *settings, dialogs,
                                &alerts};
    }

    // The update manager's dismissal flags, apart from the state's store (made before it).
    DefaultsStore updateFlags{dir / "update-flags.json"};
    // A build without an update service: a check ends at once, without the network.
    AutoUpdateManager updates{[this] {
        UpdateConfig config;
        config.runningVersion = "1.0.0";
        config.ownPath = "/usr/bin/orvessa";
        config.scheduler = &scheduler;
        config.store = &updateFlags;
        return config;
    }()};
    RecordingFileDialogs dialogs;
};

} // namespace orvessa::test
