// The desktop portal's colour scheme over the session bus.
#include "Theme.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QDBusVariant>
#include <QObject>

#include <cstdlib>
#include <filesystem>

namespace orvessa {
namespace {

const QString kService = QStringLiteral("org.freedesktop.portal.Desktop");
const QString kPath = QStringLiteral("/org/freedesktop/portal/desktop");
const QString kInterface = QStringLiteral("org.freedesktop.portal.Settings");
const QString kNamespace = QStringLiteral("org.freedesktop.appearance");
const QString kKey = QStringLiteral("color-scheme");

// Only a bus that exists: without one, libdbus may try to start a bus of its own.
bool sessionBusConfigured() {
    if (const char* address = std::getenv("DBUS_SESSION_BUS_ADDRESS"); address && *address) return true;
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    std::error_code error;
    return runtime && *runtime && std::filesystem::is_socket(std::filesystem::path(runtime) / "bus", error);
}

// The portal wraps the value in one variant more than its signature says; unwrap them all.
QVariant unwrapped(QVariant value) {
    for (int depth = 0; depth < 4 && value.metaType() == QMetaType::fromType<QDBusVariant>(); ++depth)
        value = qvariant_cast<QDBusVariant>(value).variant();
    return value;
}

class PortalColorScheme final : public QObject, public ColorSchemeSource {
    Q_OBJECT

public:
    PortalColorScheme() {
        if (!sessionBusConfigured()) return;
        QDBusConnection bus = QDBusConnection::sessionBus();
        if (!bus.isConnected()) return;
        bus.connect(kService, kPath, kInterface, QStringLiteral("SettingChanged"), this,
                    SLOT(settingChanged(QString, QString, QDBusVariant)));
        QDBusMessage read = QDBusMessage::createMethodCall(kService, kPath, kInterface, QStringLiteral("Read"));
        read << kNamespace << kKey;
        // Not waited for: a portal that hangs must not hold up the start.
        auto* watcher = new QDBusPendingCallWatcher(bus.asyncCall(read, 2000), this);
        QObject::connect(watcher, &QDBusPendingCallWatcher::finished, this, [this](QDBusPendingCallWatcher* call) {
            call->deleteLater();
            const QDBusMessage reply = call->reply();
            // A newer SettingChanged has already told the scheme.
            if (received_ || reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty()) return;
            take(reply.arguments().first());
        });
    }

    std::optional<bool> prefersDark() const override { return value_; }

private Q_SLOTS:
    void settingChanged(const QString& settingNamespace, const QString& key, const QDBusVariant& value) {
        if (settingNamespace != kNamespace || key != kKey) return;
        take(QVariant::fromValue(value));
    }

private:
    void take(const QVariant& wrapped) {
        const QVariant value = unwrapped(wrapped);
        bool ok = false;
        const uint scheme = value.toUInt(&ok);
        if (!ok || scheme > 2) return;
        received_ = true;
        value_ = scheme == 1;
        if (changed) changed();
    }

    std::optional<bool> value_;
    bool received_ = false;
};

} // namespace

std::unique_ptr<ColorSchemeSource> portalColorScheme() { return std::make_unique<PortalColorScheme>(); }

} // namespace orvessa

#include "PortalColorScheme.moc"
