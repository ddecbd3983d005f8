#include "AppIdentity.h"

#include "ApplicationScanner.h"
#include "XProperties.h"

#include <xcb/res.h>
#include <xcb/xcb.h>

#include <unistd.h>

#include <cctype>
#include <cstdlib>
#include <mutex>

namespace orvessa {
namespace {
std::mutex ownCheckMutex;
std::function<bool(std::uint32_t)> ownCheck;

std::string withoutDesktopSuffix(std::string name) {
    constexpr std::string_view suffix = ".desktop";
    if (name.size() > suffix.size() && name.ends_with(suffix)) name.resize(name.size() - suffix.size());
    return name;
}
} // namespace

AppIdentity::AppIdentity(ApplicationScanner& scanner) : scanner_(scanner) {}

AppIdentity& AppIdentity::shared() {
    static AppIdentity identity(ApplicationScanner::shared());
    return identity;
}

std::string AppIdentity::applicationID(const WindowHints& hints) const {
    return applicationID(*scanner_.latestIndex(), hints);
}

std::string AppIdentity::ownerName(const std::string& id, const WindowHints& hints) const {
    return ownerName(*scanner_.latestIndex(), id, hints);
}

std::string AppIdentity::applicationID(const DesktopIndex& index, const WindowHints& hints) {
    if (hints.gtkApplicationID && index.find(*hints.gtkApplicationID)) return *hints.gtkApplicationID;
    if (hints.kdeDesktopFile) {
        const std::string id = withoutDesktopSuffix(*hints.kdeDesktopFile);
        if (index.find(id)) return id;
    }
    if (!hints.wmClass) return {};
    const auto& [instance, cls] = *hints.wmClass;
    for (const std::string* name : {&cls, &instance})
        if (auto id = index.idForWindowClass(*name)) return *id;
    std::string id = cls;
    for (auto& ch : id) ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
    return id;
}

std::string AppIdentity::ownerName(const DesktopIndex& index, const std::string& id, const WindowHints& hints) {
    if (const auto* entry = index.find(id); entry && !entry->name.empty()) return entry->name;
    return hints.wmClass ? hints.wmClass->second : std::string();
}

void AppIdentity::setOwnWindowCheck(std::function<bool(std::uint32_t)> check) {
    std::lock_guard lock(ownCheckMutex);
    ownCheck = std::move(check);
}

std::vector<ApplicationOfWindow> AppIdentity::resolve(xcb_connection_t* c, XAtoms& atoms,
                                                      const std::vector<std::uint32_t>& windows) const {
    const std::uint32_t utf8 = atoms["UTF8_STRING"], gtkId = atoms["_GTK_APPLICATION_ID"],
                        kdeFile = atoms["_KDE_NET_WM_DESKTOP_FILE"], netPid = atoms["_NET_WM_PID"];
    const bool hasRes = [&] {
        const auto* ext = xcb_get_extension_data(c, &xcb_res_id);
        return ext && ext->present;
    }();
    struct Pending {
        PropertyRequest gtk, kde, wmClass, pid;
        xcb_res_query_client_ids_cookie_t res;
    };
    std::vector<Pending> pending;
    pending.reserve(windows.size());
    for (auto window : windows) {
        xcb_res_client_id_spec_t clientId{window, XCB_RES_CLIENT_ID_MASK_LOCAL_CLIENT_PID};
        pending.push_back(Pending{PropertyRequest(c, window, gtkId, utf8), PropertyRequest(c, window, kdeFile, utf8),
                                  PropertyRequest(c, window, XCB_ATOM_WM_CLASS, XCB_ATOM_STRING),
                                  PropertyRequest(c, window, netPid, XCB_ATOM_CARDINAL),
                                  hasRes ? xcb_res_query_client_ids(c, 1, &clientId) : xcb_res_query_client_ids_cookie_t{0}});
    }
    std::function<bool(std::uint32_t)> check;
    {
        std::lock_guard lock(ownCheckMutex);
        check = ownCheck;
    }
    const auto index = scanner_.latestIndex();
    std::vector<ApplicationOfWindow> out;
    out.reserve(windows.size());
    for (std::size_t i = 0; i < windows.size(); ++i) {
        auto& p = pending[i];
        WindowHints hints{p.gtk.text(), p.kde.text(), p.wmClass.textPair()};
        pid_t pid = 0;
        if (hasRes) {
            if (auto* reply = xcb_res_query_client_ids_reply(c, p.res, nullptr)) {
                for (auto it = xcb_res_query_client_ids_ids_iterator(reply); it.rem; xcb_res_client_id_value_next(&it)) {
                    if ((it.data->spec.mask & XCB_RES_CLIENT_ID_MASK_LOCAL_CLIENT_PID) && it.data->length >= 4)
                        pid = static_cast<pid_t>(*xcb_res_client_id_value_value(it.data));
                }
                std::free(reply);
            }
        }
        const auto netWmPid = p.pid.cardinals();
        if (pid <= 0 && netWmPid && !netWmPid->empty()) pid = static_cast<pid_t>((*netWmPid)[0]);
        if (pid < 0) pid = 0;
        ApplicationOfWindow app;
        app.pid = pid;
        app.isOwn = pid != 0 && pid == ::getpid() && (!check || check(windows[i]));
        if (app.isOwn) {
            app.id = ownApplicationID;
            app.ownerName = ownApplicationName;
        } else {
            app.id = applicationID(*index, hints);
            app.ownerName = ownerName(*index, app.id, hints);
        }
        out.push_back(std::move(app));
    }
    return out;
}

} // namespace orvessa
