#include "AppWindows.h"

#include "state/AppState.h"

#include "services/appearance/AccentColorManager.h"
#include "services/permissions/HelpPage.h"
#include "services/windows/WindowManager.h"
#include "ui/dialogs/IntroductionView.h"
#include "ui/settings/SettingsWindow.h"

#include <QGuiApplication>
#include <QScreen>
#include <QVBoxLayout>

namespace orvessa {
namespace {

void centre(QWidget* window) {
    if (QScreen* screen = QGuiApplication::primaryScreen()) {
        const QRect available = screen->availableGeometry();
        window->move(available.center() - QPoint(window->width() / 2, window->height() / 2));
    }
}

} // namespace

QWidget* createSettingsWindow(AppState& appState, SettingsServices services) {
    auto* window = new SettingsWindow(appState, std::move(services));
    setupWindowKeyboardShortcuts(window);
    return window;
}

QWidget* createIntroductionWindow(AppState& appState, const IntroductionWindowServices& services,
                                  std::function<void()> onComplete) {
    auto* window = new QWidget(nullptr, Qt::Window | Qt::WindowTitleHint | Qt::WindowCloseButtonHint | Qt::CustomizeWindowHint);
    // The desktop's window lists show it in English, whatever the interface language.
    window->setWindowTitle(QStringLiteral("Welcome to Orvessa"));
    window->setFixedSize(IntroductionView::kWidth, IntroductionView::kHeight);
    auto* layout = new QVBoxLayout(window);
    layout->setContentsMargins(0, 0, 0, 0);
    VirtualCameraAccessView::Services camera{services.camera, AccentColorManager::shared(), services.windows,
                                             [](const std::string& section) { openHelpPage(section); }};
    layout->addWidget(new IntroductionView(std::move(onComplete), appState,
                                           IntroductionView::Services{services.store, services.center, services.permissions,
                                                                      appState.localization(), std::move(camera),
                                                                      services.systemTrayAvailable}));
    centre(window);
    return window;
}

} // namespace orvessa
