#include "UpdateConfig.h"

#include "platform/foundation/Base64.h"
#include "platform/foundation/UserFolders.h"
#include "platform/system/InstallLayout.h"
#include "platform/update/UpdateTransport.h"

#include <QCoreApplication>
#include <QDesktopServices>
#include <QProcess>
#include <QStringList>
#include <QUrl>

#include <unistd.h>

#include <cstdio>
#include <cstdlib>

#ifndef ORVESSA_UPDATE_URL
#define ORVESSA_UPDATE_URL ""
#endif
#ifndef ORVESSA_UPDATE_PUBKEY
#define ORVESSA_UPDATE_PUBKEY ""
#endif
#ifndef ORVESSA_VERSION
#define ORVESSA_VERSION ""
#endif

namespace orvessa {
namespace {

std::vector<std::uint8_t> decodeKey(const char* text) {
    auto key = base64::decode(text ? text : "");
    if (!key || key->size() != 32) return {};
    return *key;
}

} // namespace

std::optional<std::string> UpdateConfig::acceptedBaseURL(const std::string& url) {
    std::string base = url;
    while (!base.empty() && base.back() == '/') base.pop_back();
    const QUrl parsed(QString::fromStdString(base), QUrl::StrictMode);
    if (base.empty() || !UpdateTransport::isAllowedAddress(base) || parsed.hasQuery() || parsed.hasFragment()) return std::nullopt;
    return base;
}

bool UpdateConfig::isSafeWebAddress(const std::string& url) { return UpdateTransport::isAllowedAddress(url); }

bool UpdateConfig::isLoopbackAddress(const std::string& url) { return UpdateTransport::isLoopbackAddress(url); }

UpdateConfig UpdateConfig::fromBuild() {
    UpdateConfig config;
    config.baseURL = acceptedBaseURL(ORVESSA_UPDATE_URL).value_or("");
    config.publicKey = decodeKey(ORVESSA_UPDATE_PUBKEY);
    bool testSite = false;
    if (const char* site = std::getenv("ORVESSA_UPDATE_BASE_URL"); site && *site) {
        if (auto accepted = acceptedBaseURL(site)) {
            config.baseURL = *accepted;
            testSite = isLoopbackAddress(*accepted);
        } else {
            std::fprintf(stderr, "orvessa: ORVESSA_UPDATE_BASE_URL is ignored: it is neither https nor http on this machine\n");
        }
    }
    if (const char* key = std::getenv("ORVESSA_TEST_UPDATE_PUBKEY"); key && *key) {
        if (testSite && decodeKey(key).size() == 32) {
            config.publicKey = decodeKey(key);
            std::fprintf(stderr, "orvessa: test update key in use\n");
        } else {
            std::fprintf(stderr, "orvessa: ORVESSA_TEST_UPDATE_PUBKEY is ignored: it counts only beside a loopback "
                                 "ORVESSA_UPDATE_BASE_URL and must be 32 bytes in base64\n");
        }
    }
    config.ownPath = runningProgramPath();
    config.runningVersion = ORVESSA_VERSION;
    config.downloadFolder = userCacheHome() / "orvessa" / "update";
    config.launcher = [](const std::filesystem::path& program, const std::vector<std::string>& arguments,
                         std::string* error) -> std::optional<std::int64_t> {
        QStringList list;
        for (const std::string& argument : arguments) list << QString::fromStdString(argument);
        QProcess process;
        process.setProgram(QString::fromStdString(program.string()));
        process.setArguments(list);
        qint64 pid = 0;
        if (!process.startDetached(&pid)) {
            if (error) *error = process.errorString().toStdString();
            return std::nullopt;
        }
        return pid;
    };
    config.openURL = [](const std::string& url) {
        return QDesktopServices::openUrl(QUrl(QString::fromStdString(url), QUrl::StrictMode));
    };
    config.pidToWaitFor = ::getpid();
    config.terminate = [] { QCoreApplication::exit(0); };
    return config;
}

} // namespace orvessa
