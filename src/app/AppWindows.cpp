#include "AppWindows.h"

#include "state/AppState.h"

#include "models/Localization.h"
#include "platform/foundation/DefaultsStore.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/Scheduler.h"
#include "services/windows/WindowManager.h"
#include "ui/settings/SettingsWindow.h"

#include <QApplication>
#include <QGuiApplication>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QVBoxLayout>

namespace orvessa {
namespace {

QString text(const char* key, const char* defaultValue) {
    return QString::fromStdString(localizedString(key, defaultValue));
}

QLabel* centredLabel(const QString& text, int pixelSize, QFont::Weight weight) {
    auto* label = new QLabel(text);
    label->setTextFormat(Qt::PlainText);
    label->setAlignment(Qt::AlignCenter);
    label->setWordWrap(true);
    QFont font = label->font();
    font.setPixelSize(pixelSize);
    font.setWeight(weight);
    label->setFont(font);
    return label;
}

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

QWidget* createIntroductionWindow(AppState&, DefaultsStore& store, NotificationCenter& center,
                                  std::function<void()> onComplete) {
    auto* window = new QWidget(nullptr, Qt::Window | Qt::WindowTitleHint | Qt::WindowCloseButtonHint | Qt::CustomizeWindowHint);
    window->setWindowTitle(QStringLiteral("Welcome to Orvessa"));
    window->setFixedSize(600, 700);

    auto* layout = new QVBoxLayout(window);
    layout->setContentsMargins(48, 48, 48, 48);
    layout->setSpacing(20);
    layout->addStretch(2);
    layout->addWidget(centredLabel(text("welcome_to_orvessa", "Welcome to Orvessa"), 28, QFont::Bold));
    layout->addWidget(centredLabel(
        text("orvessa_ready_menu_bar", "Orvessa is ready to use. You can find it in the system tray."), 15, QFont::Normal));
    layout->addStretch(3);
    auto* start = new QPushButton(text("get_started", "Get Started"));
    start->setObjectName(QStringLiteral("get_started"));
    start->setDefault(true);
    start->setMinimumSize(220, 40);
    layout->addWidget(start, 0, Qt::AlignHCenter);
    QObject::connect(start, &QPushButton::clicked, window, [&store, &center, onComplete = std::move(onComplete)] {
        store.setBool("IntroductionCompleted", true);
        center.post("IntroductionCompleted");
        if (onComplete) onComplete();
    });
    centre(window);
    return window;
}

} // namespace orvessa
