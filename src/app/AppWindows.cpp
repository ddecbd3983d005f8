#include "AppWindows.h"

#include "AppState.h"

#include "platform/foundation/DefaultsStore.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/Scheduler.h"
#include "services/Localization.h"
#include "services/WindowManager.h"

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

QWidget* createSettingsWindow(AppState&) {
    auto* window = new QWidget(nullptr, Qt::Window | Qt::WindowTitleHint | Qt::WindowCloseButtonHint |
                                            Qt::WindowMinimizeButtonHint | Qt::CustomizeWindowHint);
    window->setWindowTitle(text("settings", "Settings"));
    window->resize(650, 600);
    centre(window);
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

QWidget* createMenuBarStandIn(AppState& appState) {
    auto* view = new QWidget();
    auto* layout = new QVBoxLayout(view);
    layout->setContentsMargins(16, 16, 16, 16);
    layout->setSpacing(10);
    auto* mirror = new QPushButton();
    mirror->setObjectName(QStringLiteral("start_stop"));
    mirror->setMinimumHeight(36);
    auto* quit = new QPushButton(text("quit_orvessa", "Quit Orvessa"));
    quit->setObjectName(QStringLiteral("quit"));
    quit->setMinimumHeight(36);
    layout->addWidget(mirror);
    layout->addWidget(quit);

    auto label = [mirror](bool mirroring) {
        mirror->setText(mirroring ? text("stop_screen_mirror", "Stop Screen Mirror")
                                  : text("start_screen_mirror", "Start Screen Mirror"));
    };
    // The subscription lives as long as the button.
    auto* subscription = new Cancellable(appState.isMirroring.subscribe(label));
    QObject::connect(mirror, &QObject::destroyed, [subscription] { delete subscription; });
    QObject::connect(mirror, &QPushButton::clicked, mirror, [&appState] {
        if (appState.isMirroring.get()) appState.stopCapture();
        else appState.startCapture();
    });
    QObject::connect(quit, &QPushButton::clicked, quit, [] { MainQueue::after(0.1, [] { QCoreApplication::quit(); }); });
    return view;
}

} // namespace orvessa
