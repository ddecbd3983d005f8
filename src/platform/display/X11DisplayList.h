#pragma once
// The displays as RandR 1.5 monitors: id = the XID of the monitor's first output, or its name atom
// when it has none; main = the monitor of the primary output, else the first. RandR change events
// are coalesced into one notification 150 ms after the last of a burst, given only when the
// displays then differ from before.
#include "DisplayList.h"

#include <atomic>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>

struct xcb_connection_t;

namespace orvessa {

class XConnection;

class X11DisplayList final : public DisplayList {
public:
    // Nothing, with `error` set, when the X server or RandR 1.5 is missing.
    static std::unique_ptr<X11DisplayList> open(std::string* error);
    ~X11DisplayList() override; // main thread
    DisplaySnapshot snapshot() const override;

    // Reads the monitors on any connection (RandR's version is negotiated on first use).
    static std::optional<DisplaySnapshot> query(xcb_connection_t* c, std::uint32_t root, std::string* error);

private:
    explicit X11DisplayList(std::unique_ptr<XConnection> connection);
    void watch();
    void refresh(std::uint64_t generation);

    std::unique_ptr<XConnection> connection_;
    mutable std::mutex mutex_;
    DisplaySnapshot snapshot_;
    std::uint64_t pendingRefresh_ = 0;
    std::uint64_t refreshGeneration_ = 0;
    int stopFd_ = -1;
    std::thread watcher_;
};

} // namespace orvessa
