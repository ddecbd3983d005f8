// The alert after an installation: the new version is in place, restart now. Its texts follow the
// system's language, not the one chosen in the application.
#include "AutoUpdateManager.h"

#include "models/Localization.h"
#include "platform/ui/PlainMessageBox.h"

#include <QApplication>
#include <QMessageBox>
#include <QPushButton>

namespace orvessa {

void AutoUpdateManager::showRestartAlert() {
    if (!qobject_cast<QApplication*>(QCoreApplication::instance())) return;
    auto text = [](const char* key, const char* english) {
        return QString::fromStdString(LocalizationManager::systemLocalizedString(key, english));
    };
    auto* alert = new QMessageBox();
    alert->setObjectName(QStringLiteral("restart_alert"));
    alert->setIcon(QMessageBox::Information);
    alert->setWindowTitle(QApplication::applicationName());
    alert->setText(text("update_complete", "Update Complete"));
    alert->setInformativeText(text("update_complete_message", "The update has been installed successfully. The app will now restart."));
    usePlainText(*alert);
    alert->setAttribute(Qt::WA_DeleteOnClose);
    QPushButton* restart = alert->addButton(text("restart_now", "Restart Now"), QMessageBox::AcceptRole);
    restart->setObjectName(QStringLiteral("restart_now"));
    // Closing the alert any other way leaves the new version waiting for the next start: a lone
    // button would otherwise count as the answer to Escape and to the window's close button.
    QPushButton* close = alert->addButton(QMessageBox::Close);
    close->hide();
    alert->setEscapeButton(close);
    alert->setDefaultButton(restart);
    QObject::connect(alert, &QMessageBox::buttonClicked, alert,
                     [alive = std::weak_ptr<bool>(alive_), this, restart](QAbstractButton* button) {
                         if (auto living = alive.lock(); living && *living && button == restart) restartApp();
                     });
    alert->open();
}

} // namespace orvessa
