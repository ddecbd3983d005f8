#pragma once
// The desktop's window events on X11, read on Qt's own connection (a native event filter), and the
// only code that changes the event selections of that connection on the root window and on other
// clients' windows. While anyone subscribes, SubstructureNotify and PropertyChange are added to the
// root's selection (and the earlier selection put back after the last one leaves); the client
// windows of followed processes get StructureNotify and PropertyChange, counted per subscriber. The
// window list and the running applications are read on a connection of its own. Main thread.
#include "DesktopWindows.h"

#include <map>
#include <memory>
#include <set>
#include <string>

namespace orvessa {

class AppIdentity;
class DisplayList;
class XAtoms;
class XConnection;

class XEventHub final : public DesktopWindows {
public:
    // On the running Qt application's X connection; nothing (with `error` set) when Qt does not run
    // on xcb or the server cannot be reached.
    static std::unique_ptr<XEventHub> create(DisplayList& displays, const AppIdentity& identity, std::string* error);
    ~XEventHub() override;
    XEventHub(const XEventHub&) = delete;
    XEventHub& operator=(const XEventHub&) = delete;

    std::optional<std::vector<WindowInfo>> onScreenWindows() override;
    std::vector<RunningApplication> runningApplications() override;
    Cancellable subscribe(Listener& listener) override;
    bool followProcess(Listener& listener, pid_t pid) override;
    void unfollowProcess(Listener& listener, pid_t pid) override;

private:
    struct Client {
        std::uint32_t frame = 0; // the root child that holds it
        RunningApplication application;
        bool hidden = false;     // _NET_WM_STATE_HIDDEN
        int followers = 0;       // subscribers following its process: selected while above 0
    };
    struct Subscriber {
        Listener* listener;
        std::set<pid_t> followed;
        bool active = true;
    };

    class Filter; // Qt's native event filter, calling handle()

    XEventHub(xcb_connection_t* events, std::uint32_t root, std::unique_ptr<XConnection> reads, DisplayList& displays,
              const AppIdentity& identity);

    void handle(const void* xcbEvent);
    void unsubscribe(const std::shared_ptr<Subscriber>& subscriber);

    // The managed clients now, resolved; `known` are not asked again.
    std::map<std::uint32_t, Client> readClients(const std::map<std::uint32_t, Client>& known);
    static std::vector<RunningApplication> applicationsOf(const std::map<std::uint32_t, Client>& clients);
    void clientListChanged();
    void activeWindowChanged();
    std::uint32_t readActiveWindow();
    bool readHidden(std::uint32_t window);
    // Sets the selection of a client window from its followers; false when the window is gone.
    bool select(std::uint32_t window, bool on);
    void adjustFollowers(pid_t pid, int by);
    // The client whose window or frame is `window`.
    std::map<std::uint32_t, Client>::iterator clientAt(std::uint32_t window);

    // Tells every subscriber still subscribed; the followers of a process.
    template <class Call>
    void tell(Call call);
    void tellFollowers(pid_t pid, WindowEvent event);

    xcb_connection_t* events_;
    std::uint32_t root_;
    std::unique_ptr<XConnection> reads_;
    std::unique_ptr<XAtoms> atoms_;
    DisplayList& displays_;
    const AppIdentity& identity_;

    std::unique_ptr<Filter> filter_;
    std::vector<std::shared_ptr<Subscriber>> subscribers_;
    std::uint32_t savedRootMask_ = 0;
    // Kept while anyone subscribes.
    std::map<std::uint32_t, Client> clients_;
    std::uint32_t activeWindow_ = 0;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true); // for subscriptions that outlive the hub
};

} // namespace orvessa
