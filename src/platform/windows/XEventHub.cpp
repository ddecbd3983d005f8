#include "XEventHub.h"

#include "XProperties.h"

#include "platform/display/CoordinateSpaces.h"
#include "platform/display/DisplayList.h"
#include "platform/display/XConnection.h"

#include <QAbstractNativeEventFilter>
#include <QGuiApplication>

#include <xcb/xcb.h>

#include <algorithm>
#include <cstdlib>

namespace orvessa {

namespace {
constexpr std::uint32_t rootSelection = XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY | XCB_EVENT_MASK_PROPERTY_CHANGE;
constexpr std::uint32_t clientSelection = XCB_EVENT_MASK_STRUCTURE_NOTIFY | XCB_EVENT_MASK_PROPERTY_CHANGE;
// Window-manager frames nest the client at most a few levels down.
constexpr int maxFrameDepth = 8;

bool sameApplication(const RunningApplication& a, const RunningApplication& b) {
    return a.bundleIdentifier == b.bundleIdentifier && a.processID == b.processID;
}

bool containsApplication(const std::vector<RunningApplication>& list, const RunningApplication& app) {
    return std::any_of(list.begin(), list.end(), [&](const RunningApplication& other) { return sameApplication(app, other); });
}
} // namespace

class XEventHub::Filter final : public QAbstractNativeEventFilter {
public:
    explicit Filter(XEventHub& hub) : hub_(hub) {}
    bool nativeEventFilter(const QByteArray& eventType, void* message, qintptr*) override {
        if (eventType == "xcb_generic_event_t") hub_.handle(message);
        return false; // Qt still sees every event
    }

private:
    XEventHub& hub_;
};

std::unique_ptr<XEventHub> XEventHub::create(DisplayList& displays, const AppIdentity& identity, std::string* error) {
    auto* x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    if (!x11 || !x11->connection()) {
        if (error) *error = "the application does not run on an X11 connection";
        return nullptr;
    }
    auto reads = XConnection::open(error);
    if (!reads) return nullptr;
    xcb_connection_t* events = x11->connection();
    const std::uint32_t root = xcb_setup_roots_iterator(xcb_get_setup(events)).data->root;
    return std::unique_ptr<XEventHub>(new XEventHub(events, root, std::move(reads), displays, identity));
}

XEventHub::XEventHub(xcb_connection_t* events, std::uint32_t root, std::unique_ptr<XConnection> reads,
                     DisplayList& displays, const AppIdentity& identity)
    : events_(events), root_(root), reads_(std::move(reads)), atoms_(std::make_unique<XAtoms>(reads_->get())),
      displays_(displays), identity_(identity), filter_(std::make_unique<Filter>(*this)) {
    atoms_->prefetch({"_NET_CLIENT_LIST", "_NET_CLIENT_LIST_STACKING", "_NET_ACTIVE_WINDOW", "_NET_WM_NAME",
                      "_NET_WM_STATE", "_NET_WM_STATE_HIDDEN", "UTF8_STRING", "_NET_WM_PID", "_GTK_APPLICATION_ID",
                      "_KDE_NET_WM_DESKTOP_FILE"});
    QCoreApplication::instance()->installNativeEventFilter(filter_.get());
}

XEventHub::~XEventHub() {
    // Subscribers normally leave first; whatever is left gives its selections back now.
    while (!subscribers_.empty()) unsubscribe(subscribers_.back());
    if (QCoreApplication::instance()) QCoreApplication::instance()->removeNativeEventFilter(filter_.get());
}

// MARK: - Reading

std::optional<std::vector<WindowInfo>> XEventHub::onScreenWindows() {
    auto windows = WindowList::current(reads_->get(), reads_->root(), *atoms_, identity_,
                                       CoordinateSpaces(displays_.snapshot()), true);
    if (reads_->hasError()) return std::nullopt;
    return windows;
}

std::vector<RunningApplication> XEventHub::runningApplications() {
    return applicationsOf(subscribers_.empty() ? readClients({}) : clients_);
}

std::vector<RunningApplication> XEventHub::applicationsOf(const std::map<std::uint32_t, Client>& clients) {
    std::vector<RunningApplication> applications;
    for (const auto& [window, client] : clients)
        if (!containsApplication(applications, client.application)) applications.push_back(client.application);
    return applications;
}

std::map<std::uint32_t, XEventHub::Client> XEventHub::readClients(const std::map<std::uint32_t, Client>& known) {
    xcb_connection_t* c = reads_->get();
    const auto list = PropertyRequest(c, reads_->root(), (*atoms_)["_NET_CLIENT_LIST"], XCB_ATOM_WINDOW).cardinals();
    std::map<std::uint32_t, Client> clients;
    std::vector<std::uint32_t> unknown;
    for (std::uint32_t window : list.value_or(std::vector<std::uint32_t>{})) {
        if (auto it = known.find(window); it != known.end()) clients.emplace(window, it->second);
        else if (!clients.contains(window)) unknown.push_back(window);
    }
    const auto applications = identity_.resolve(c, *atoms_, unknown);
    for (std::size_t i = 0; i < unknown.size(); ++i) {
        Client client;
        const auto& resolved = applications[i];
        client.application = {resolved.id, resolved.pid, resolved.ownerName, resolved.isOwn};
        // The frame: the ancestor that is a child of the root.
        std::uint32_t window = unknown[i];
        client.frame = window;
        for (int depth = 0; depth < maxFrameDepth; ++depth) {
            auto* tree = xcb_query_tree_reply(c, xcb_query_tree(c, window), nullptr);
            const std::uint32_t parent = tree ? tree->parent : 0;
            std::free(tree);
            if (!parent) break;
            if (parent == reads_->root()) {
                client.frame = window;
                break;
            }
            window = parent;
        }
        client.hidden = readHidden(unknown[i]);
        clients.emplace(unknown[i], client);
    }
    return clients;
}

bool XEventHub::readHidden(std::uint32_t window) {
    const auto states = PropertyRequest(reads_->get(), window, (*atoms_)["_NET_WM_STATE"], XCB_ATOM_ATOM).cardinals();
    const std::uint32_t hidden = (*atoms_)["_NET_WM_STATE_HIDDEN"];
    return states && std::find(states->begin(), states->end(), hidden) != states->end();
}

std::uint32_t XEventHub::readActiveWindow() {
    const auto active = PropertyRequest(reads_->get(), reads_->root(), (*atoms_)["_NET_ACTIVE_WINDOW"], XCB_ATOM_WINDOW).cardinals();
    return active && !active->empty() ? (*active)[0] : 0;
}

std::map<std::uint32_t, XEventHub::Client>::iterator XEventHub::clientAt(std::uint32_t window) {
    if (auto it = clients_.find(window); it != clients_.end()) return it;
    return std::find_if(clients_.begin(), clients_.end(), [window](const auto& entry) { return entry.second.frame == window; });
}

// MARK: - Subscriptions and selections

Cancellable XEventHub::subscribe(Listener& listener) {
    if (subscribers_.empty()) {
        auto* attributes = xcb_get_window_attributes_reply(events_, xcb_get_window_attributes(events_, root_), nullptr);
        savedRootMask_ = attributes ? attributes->your_event_mask : 0;
        std::free(attributes);
        const std::uint32_t mask = savedRootMask_ | rootSelection;
        xcb_change_window_attributes(events_, root_, XCB_CW_EVENT_MASK, &mask);
        xcb_flush(events_);
        // Read after the selection, so that no change falls between the two.
        clients_ = readClients({});
        activeWindow_ = readActiveWindow();
    }
    auto subscriber = std::make_shared<Subscriber>(Subscriber{&listener, {}});
    subscribers_.push_back(subscriber);
    std::weak_ptr<Subscriber> weak = subscriber;
    std::weak_ptr<bool> alive = alive_;
    return Cancellable([this, weak, alive] {
        if (!alive.lock()) return;
        if (auto entry = weak.lock()) unsubscribe(entry);
    });
}

void XEventHub::unsubscribe(const std::shared_ptr<Subscriber>& subscriber) {
    auto it = std::find(subscribers_.begin(), subscribers_.end(), subscriber);
    if (it == subscribers_.end()) return;
    for (pid_t pid : std::exchange(subscriber->followed, {})) adjustFollowers(pid, -1);
    subscriber->active = false;
    subscribers_.erase(it);
    if (!subscribers_.empty()) return;
    xcb_change_window_attributes(events_, root_, XCB_CW_EVENT_MASK, &savedRootMask_);
    xcb_flush(events_);
    clients_.clear();
    activeWindow_ = 0;
}

bool XEventHub::followProcess(Listener& listener, pid_t pid) {
    auto it = std::find_if(subscribers_.begin(), subscribers_.end(),
                           [&](const auto& subscriber) { return subscriber->listener == &listener; });
    if (it == subscribers_.end()) return false;
    if ((*it)->followed.insert(pid).second) adjustFollowers(pid, +1);
    return true;
}

void XEventHub::unfollowProcess(Listener& listener, pid_t pid) {
    for (const auto& subscriber : subscribers_)
        if (subscriber->listener == &listener && subscriber->followed.erase(pid)) adjustFollowers(pid, -1);
}

void XEventHub::adjustFollowers(pid_t pid, int by) {
    for (auto& [window, client] : clients_) {
        if (client.application.processID != pid || client.application.isOwn) continue;
        const bool wasSelected = client.followers > 0;
        client.followers = std::max(0, client.followers + by);
        if (wasSelected != (client.followers > 0)) select(window, client.followers > 0);
    }
}

bool XEventHub::select(std::uint32_t window, bool on) {
    const std::uint32_t mask = on ? clientSelection : 0;
    // Checked: a window that went away meanwhile is no error worth reporting.
    auto* error = xcb_request_check(events_, xcb_change_window_attributes_checked(events_, window, XCB_CW_EVENT_MASK, &mask));
    std::free(error);
    return error == nullptr;
}

// MARK: - Events

template <class Call>
void XEventHub::tell(Call call) {
    const auto snapshot = subscribers_;
    for (const auto& subscriber : snapshot)
        if (subscriber->active) call(*subscriber->listener);
}

void XEventHub::tellFollowers(pid_t pid, WindowEvent event) {
    const auto snapshot = subscribers_;
    for (const auto& subscriber : snapshot)
        if (subscriber->active && subscriber->followed.contains(pid)) subscriber->listener->windowEvent(pid, event);
}

void XEventHub::clientListChanged() {
    const auto before = clients_;
    auto after = readClients(clients_);
    std::vector<std::pair<pid_t, bool>> windowChanges; // (process, created)
    for (const auto& [window, client] : before)
        if (!after.contains(window) && client.followers > 0) windowChanges.emplace_back(client.application.processID, false);
    for (auto& [window, client] : after) {
        if (before.contains(window) || client.application.isOwn) continue;
        for (const auto& subscriber : subscribers_)
            if (subscriber->followed.contains(client.application.processID)) ++client.followers;
        if (client.followers > 0) {
            select(window, true);
            windowChanges.emplace_back(client.application.processID, true);
        }
    }
    const auto oldApplications = applicationsOf(before), newApplications = applicationsOf(after);
    clients_ = std::move(after);
    for (const auto& app : oldApplications)
        if (!containsApplication(newApplications, app)) tell([&](Listener& l) { l.applicationTerminated(app); });
    for (const auto& app : newApplications)
        if (!containsApplication(oldApplications, app)) tell([&](Listener& l) { l.applicationLaunched(app); });
    for (const auto& [pid, created] : windowChanges) tellFollowers(pid, created ? WindowEvent::created : WindowEvent::destroyed);
}

void XEventHub::activeWindowChanged() {
    const std::uint32_t window = readActiveWindow();
    if (window == activeWindow_) return;
    const auto previous = clients_.find(activeWindow_), next = clients_.find(window);
    activeWindow_ = window;
    const bool hadPrevious = previous != clients_.end(), hasNext = next != clients_.end();
    const RunningApplication oldApp = hadPrevious ? previous->second.application : RunningApplication{};
    const RunningApplication newApp = hasNext ? next->second.application : RunningApplication{};
    if (!(hadPrevious && hasNext && sameApplication(oldApp, newApp))) {
        if (hadPrevious) tell([&](Listener& l) { l.applicationDeactivated(oldApp); });
        if (hasNext) tell([&](Listener& l) { l.applicationActivated(newApp); });
    }
    if (hadPrevious) tellFollowers(oldApp.processID, WindowEvent::focused);
    if (hasNext && !(hadPrevious && oldApp.processID == newApp.processID)) tellFollowers(newApp.processID, WindowEvent::focused);
}

void XEventHub::handle(const void* message) {
    if (subscribers_.empty()) return;
    const auto* event = static_cast<const xcb_generic_event_t*>(message);
    switch (event->response_type & 0x7F) {
    case XCB_PROPERTY_NOTIFY: {
        const auto* e = reinterpret_cast<const xcb_property_notify_event_t*>(event);
        auto& atoms = *atoms_;
        if (e->window == root_) {
            if (e->atom == atoms["_NET_CLIENT_LIST"]) clientListChanged();
            else if (e->atom == atoms["_NET_ACTIVE_WINDOW"]) activeWindowChanged();
            else if (e->atom == atoms["_NET_CLIENT_LIST_STACKING"]) tell([](Listener& l) { l.windowsRearranged(0, 0); });
            return;
        }
        auto it = clients_.find(e->window);
        if (it == clients_.end() || it->second.followers == 0) return;
        const pid_t pid = it->second.application.processID;
        if (e->atom == atoms["_NET_WM_NAME"] || e->atom == XCB_ATOM_WM_NAME) {
            tellFollowers(pid, WindowEvent::titleChanged);
        } else if (e->atom == atoms["_NET_WM_STATE"]) {
            const bool hidden = readHidden(e->window);
            if (hidden == it->second.hidden) return;
            it->second.hidden = hidden;
            const RunningApplication app = it->second.application;
            tell([&](Listener& l) { hidden ? l.applicationHidden(app) : l.applicationUnhidden(app); });
            tellFollowers(pid, hidden ? WindowEvent::unmapped : WindowEvent::mapped);
        }
        return;
    }
    case XCB_CONFIGURE_NOTIFY: {
        const auto* e = reinterpret_cast<const xcb_configure_notify_event_t*>(event);
        auto it = clientAt(e->window);
        const bool known = it != clients_.end();
        const pid_t pid = known ? it->second.application.processID : 0;
        if (e->event != root_) {
            if (known) tellFollowers(pid, WindowEvent::configured);
            return;
        }
        const std::uint32_t child = e->window;
        const auto snapshot = subscribers_;
        for (const auto& subscriber : snapshot) {
            if (!subscriber->active) continue;
            if (known && subscriber->followed.contains(pid)) subscriber->listener->windowEvent(pid, WindowEvent::configured);
            else subscriber->listener->windowsRearranged(child, e->above_sibling);
        }
        return;
    }
    case XCB_MAP_NOTIFY:
    case XCB_UNMAP_NOTIFY: {
        const bool mapped = (event->response_type & 0x7F) == XCB_MAP_NOTIFY;
        const std::uint32_t eventWindow = mapped ? reinterpret_cast<const xcb_map_notify_event_t*>(event)->event
                                                 : reinterpret_cast<const xcb_unmap_notify_event_t*>(event)->event;
        const std::uint32_t window = mapped ? reinterpret_cast<const xcb_map_notify_event_t*>(event)->window
                                            : reinterpret_cast<const xcb_unmap_notify_event_t*>(event)->window;
        auto it = clientAt(window);
        if (it == clients_.end()) return;
        const RunningApplication app = it->second.application;
        if (eventWindow == root_) tell([&](Listener& l) { mapped ? l.applicationUnhidden(app) : l.applicationHidden(app); });
        tellFollowers(app.processID, mapped ? WindowEvent::mapped : WindowEvent::unmapped);
        return;
    }
    case XCB_DESTROY_NOTIFY: {
        const auto* e = reinterpret_cast<const xcb_destroy_notify_event_t*>(event);
        auto it = clientAt(e->window);
        if (it != clients_.end()) tellFollowers(it->second.application.processID, WindowEvent::destroyed);
        return;
    }
    default:
        return;
    }
}

} // namespace orvessa
