#include "ScreenLockWatch.h"

#include "platform/foundation/Scheduler.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QDBusVariant>

#include <cstdlib>
#include <filesystem>

namespace orvessa {
namespace {
// A session bus that exists: asked for one that does not, libdbus may start a bus of its own.
bool hasSessionBus() {
    const char* address = std::getenv("DBUS_SESSION_BUS_ADDRESS");
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    std::error_code error;
    return (address && *address) || (runtime && *runtime && std::filesystem::is_socket(std::filesystem::path(runtime) / "bus", error));
}
} // namespace

ScreenLockWatch::ScreenLockWatch(std::function<void(bool)> changed) : changed_(std::move(changed)) {
    ask();
    timer_ = Timer::scheduled(1.0, true, [this, alive = std::weak_ptr<bool>(alive_)](Timer&) {
        if (alive.lock()) ask();
    });
}

ScreenLockWatch::~ScreenLockWatch() {
    *alive_ = false;
    if (timer_) timer_->invalidate();
}

void ScreenLockWatch::update(bool* field, bool value) {
    const bool before = isLocked();
    *field = value;
    if (isLocked() != before && changed_) changed_(isLocked());
}

void ScreenLockWatch::ask() {
    auto watch = [this](const QDBusConnection& bus, const QDBusMessage& message, bool* field, bool variant) {
        if (!bus.isConnected()) return;
        auto* watcher = new QDBusPendingCallWatcher(bus.asyncCall(message, 900));
        QObject::connect(watcher, &QDBusPendingCallWatcher::finished,
                         [this, field, variant, alive = std::weak_ptr<bool>(alive_)](QDBusPendingCallWatcher* call) {
                             call->deleteLater();
                             if (!alive.lock()) return;
                             // No such service or session: nothing is locked as far as it knows.
                             bool value = false;
                             if (variant) {
                                 QDBusPendingReply<QDBusVariant> reply = *call;
                                 value = !reply.isError() && reply.value().variant().toBool();
                             } else {
                                 QDBusPendingReply<bool> reply = *call;
                                 value = !reply.isError() && reply.value();
                             }
                             update(field, value);
                         });
    };
    if (hasSessionBus())
        watch(QDBusConnection::sessionBus(),
              QDBusMessage::createMethodCall("org.freedesktop.ScreenSaver", "/org/freedesktop/ScreenSaver",
                                             "org.freedesktop.ScreenSaver", "GetActive"),
              &screenSaverActive_, false);
    QDBusMessage locked = QDBusMessage::createMethodCall("org.freedesktop.login1", "/org/freedesktop/login1/session/auto",
                                                         "org.freedesktop.DBus.Properties", "Get");
    locked << QStringLiteral("org.freedesktop.login1.Session") << QStringLiteral("LockedHint");
    watch(QDBusConnection::systemBus(), locked, &sessionLocked_, true);
}

} // namespace orvessa
