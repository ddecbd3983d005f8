#include "AppIdentity.h"

#include "XProperties.h"

#include <xcb/res.h>
#include <xcb/xcb.h>

#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <mutex>

namespace orvessa {
namespace {
std::mutex ownCheckMutex;
std::function<bool(std::uint32_t)> ownCheck;

std::string lower(std::string s) {
    std::transform(s.begin(), s.end(), s.begin(), [](unsigned char ch) { return static_cast<char>(std::tolower(ch)); });
    return s;
}

std::string lastDotPart(const std::string& id) {
    const auto dot = id.rfind('.');
    return dot == std::string::npos ? id : id.substr(dot + 1);
}

std::string withoutDesktopSuffix(std::string name) {
    constexpr std::string_view suffix = ".desktop";
    if (name.size() > suffix.size() && name.ends_with(suffix)) name.resize(name.size() - suffix.size());
    return name;
}
} // namespace

AppIdentity::AppIdentity(std::shared_ptr<const DesktopFileIndex> index) : index_(std::move(index)) {}

AppIdentity& AppIdentity::shared() {
    static AppIdentity identity(
        std::make_shared<const DesktopFileIndex>(DesktopFileIndex::scan(DesktopFileIndex::xdgDataDirs())));
    return identity;
}

std::string AppIdentity::applicationID(const WindowHints& hints) const {
    if (hints.gtkApplicationID && index_->find(*hints.gtkApplicationID)) return *hints.gtkApplicationID;
    if (hints.kdeDesktopFile) {
        const std::string id = withoutDesktopSuffix(*hints.kdeDesktopFile);
        if (index_->find(id)) return id;
    }
    if (!hints.wmClass) return {};
    const auto& [instance, cls] = *hints.wmClass;
    for (const std::string* name : {&cls, &instance}) {
        if (name->empty()) continue;
        const std::string wanted = lower(*name);
        for (const auto& [id, entry] : index_->entries())
            if (!entry.startupWMClass.empty() && lower(entry.startupWMClass) == wanted) return id;
        for (const auto& [id, entry] : index_->entries())
            if (lower(id) == wanted) return id;
        for (const auto& [id, entry] : index_->entries())
            if (lower(lastDotPart(id)) == wanted) return id;
    }
    return lower(cls);
}

std::string AppIdentity::ownerName(const std::string& id, const WindowHints& hints) const {
    if (const auto* entry = index_->find(id); entry && !entry->name.empty()) return entry->name;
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
            app.id = applicationID(hints);
            app.ownerName = ownerName(app.id, hints);
        }
        out.push_back(std::move(app));
    }
    return out;
}

} // namespace orvessa
